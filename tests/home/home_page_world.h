#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

#include "fake_history_store.h"

class FakeRemoteConfigService;
class HomePage;
class TestEnvironment;
struct ViewHarness;

// A home page as the app builds it, in a shown window, over a fake history store holding
// `folders` and `records`, with fake remote config and home repository. Ready once the page's
// history holds every record (read as a history view's first showing reads it), or, with
// `unread`, as soon as the page is shown, its history not yet read.
struct HomePageWorld {
    enum class History { read, unread };
    HomePageWorld(QSize size, QList<DownloadFolderModel> folders, QList<DownloadHistoryModel> records,
                  std::optional<bool> dark = std::nullopt, History history = History::read);
    ~HomePageWorld();

    // Two folders, the first named `firstFolder`, and four records: completed in the first
    // folder, downloading, a completed song in the second folder, failed.
    static QList<DownloadFolderModel> sampleFolders(const QString& firstFolder);
    static QList<DownloadHistoryModel> sampleRecords();
    // The sample folders ("Travel" first) and records in `language`, the window laid out in its
    // direction, the sidebar asked to be compact or expanded, the views settled.
    static std::unique_ptr<HomePageWorld> sampleIn(const QString& language, QSize size, bool dark,
                                                   bool compact);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<FakeHistoryStore> store;
    std::shared_ptr<FakeRemoteConfigService> remote;
    std::unique_ptr<ViewHarness> harness;
    HomePage* page = nullptr;
};
