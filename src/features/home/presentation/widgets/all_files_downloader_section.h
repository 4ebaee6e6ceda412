#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "features/home/domain/entities/data_downloader_entity.h"
#include "infrastructure/shared/views/overlay_host.h"

class AppText;
class HomeCubit;
class IconView;
class NeoContainer;
class QLineEdit;
class RemoteConfigService;
class TextEditingController;

// The link card of the home tab: title, subtitle, the link field with its clear button, and
// the Paste and Download buttons. Download (or Enter in the field) checks the link and hands
// it to the HomeCubit provided above the card; the card then follows that holder's states:
// the loading overlay while a link resolves, a toast when it fails, the format sheet when it
// resolved. It reacts only to states emitted while it exists, never to the one it finds.
class AllFilesDownloaderSection : public QWidget {
    Q_OBJECT
public:
    using LinkCallback = std::function<void(const QString& link)>;

    // `flags` (the remote configuration) outlives the section.
    AllFilesDownloaderSection(RemoteConfigService& flags, std::function<void()> onOpenHistory,
                              TextEditingController* urlController, LinkCallback onLinkCaptured,
                              QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    NeoContainer* pasteButton() const { return m_pasteButton; }
    NeoContainer* downloadButton() const { return m_downloadButton; }
    QWidget* clearButton() const { return m_clearButton; }
    bool isDownloadEnabled() const;
    // The loading overlay this card shows, while it shows one.
    RouteHandle loadingOverlay() const { return m_loadingOverlay; }

    // The Download action (also Enter in the field).
    QCoro::Task<> handleDownloadPressed();
    // Puts the clipboard's text, trimmed, into the field; an empty clipboard changes nothing.
    void pasteFromClipboard();

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void retranslate();
    void styleField();
    void bindCubit();
    void onStateChanged();
    void syncFromController();
    void refreshDownloadButton();
    // Opens the format sheet for the resolved item.
    void showDownloadBottomSheet(const DataDownloaderEntity& data);

    RemoteConfigService& m_flags;
    std::function<void()> m_onOpenHistory;
    QPointer<TextEditingController> m_urlController;
    LinkCallback m_onLinkCaptured;
    QPointer<HomeCubit> m_cubit;
    QMetaObject::Connection m_cubitConnection;
    RouteHandle m_loadingOverlay;

    AppText* m_title = nullptr;
    AppText* m_subtitle = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_clearButton = nullptr;
    NeoContainer* m_pasteButton = nullptr;
    NeoContainer* m_downloadButton = nullptr;
    AppText* m_pasteLabel = nullptr;
    AppText* m_downloadLabel = nullptr;
    IconView* m_downloadIcon = nullptr;
    bool m_syncing = false;
};
