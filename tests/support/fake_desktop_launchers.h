#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "platform/desktop/folder_opener.h"
#include "platform/desktop/url_launcher.h"

// A launcher that opens nothing: it records the links it was asked about and answers as told.
class FakeUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;

    bool launchable = true;
    QList<QUrl> checked;
    QList<QUrl> launched;
    // Called at every launch, before it is recorded (to see what happened first).
    std::function<void(const QUrl&)> onLaunch;
};

// An opener that opens nothing: it records the paths and answers with `result`, or throws
// `throwMessage` as an AppException when that is set.
class FakeFolderOpener : public FolderOpener {
public:
    QCoro::Task<OpenFolderResult> open(QString path) override;

    OpenFolderResult result;
    QString throwMessage;
    QStringList opened;
};
