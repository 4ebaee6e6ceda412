#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "features/editor/domain/editor_page_callbacks.h"
#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"

class FileSystem;

// The home screen's tab, a plain integer.
namespace HomeTab {
inline constexpr int home = 0;
inline constexpr int history = 1;
inline constexpr int settings = 2;  // never set on the desktop; shown as home
inline constexpr int folderList = 3;
inline constexpr int folderDownloads = 4;
inline constexpr int editor = 5;
inline constexpr int galleryTools = 6;
}  // namespace HomeTab

// Which tab the home screen shows and how it gets there: the folder of the folder-downloads
// tab, the record open in the editor tab, and the handshake with that editor. While an editor
// is open, a guarded tab change stores the target and asks the editor's back handler; the
// editor then closes (or not) through handleDesktopEditorClose, which applies its result and
// goes to the stored target or back to the tab the editor came from.
class HomeNavigation : public QObject {
    Q_OBJECT
public:
    // Points a record at its edited file (the history holder's updateDownloadFile); true once
    // the record is stored so.
    using UpdateDownloadFile =
        std::function<QCoro::Task<bool>(QString id, EditorOutput output, QString format)>;

    // `fileSystem` (which outlives the navigation) deletes the file an edit replaced.
    HomeNavigation(FileSystem& fileSystem, UpdateDownloadFile updateDownloadFile, QObject* parent = nullptr);

    int tab() const { return m_tab; }
    // An unguarded tab change (callers that are never on the editor tab).
    void setTab(int tab);

    // The tab with settings shown as home: what the content panel and the header follow.
    int contentIndex() const { return contentIndexFor(m_tab); }
    // The sidebar entry to highlight: home for home, settings and tools, history for the rest.
    int sidebarSelectedIndex() const { return sidebarIndexFor(m_tab); }
    static int contentIndexFor(int tab);
    static int sidebarIndexFor(int tab);

    const std::optional<DownloadFolderModel>& desktopFolder() const { return m_desktopFolder; }
    const std::optional<DownloadHistoryModel>& desktopEditorDownload() const { return m_editorDownload; }
    bool hasEditorBackHandler() const { return bool(m_backHandler); }
    int editorReturnTab() const { return m_editorReturnTab; }
    std::optional<int> pendingTab() const { return m_pendingTab; }
    const std::optional<DownloadFolderModel>& pendingFolder() const { return m_pendingFolder; }

    // The one guarded tab change (sidebar entries, the header's back arrows).
    QCoro::Task<> requestDesktopNavigation(int tab, std::optional<DownloadFolderModel> folder = std::nullopt);
    QCoro::Task<> openFolderManagement();
    void openDesktopFolderDownloads(DownloadFolderModel folder);
    // Opens the editor for an audio or video record; any other record is ignored.
    void openDesktopEditor(DownloadHistoryModel record);
    // The editors' close callback; what the record update throws reaches the editor.
    QCoro::Task<> handleDesktopEditorClose(std::optional<EditorOutput> output);
    // Stores the open editor's back handler (an empty one clears it); no rebuild.
    void registerEditorBackHandler(EditorBackHandler handler);
    // The editor header's back arrow: the editor's handler without a target, else a close.
    QCoro::Task<> editorBack();

    // The format stored for an edited file: the text after the last "." in upper case, the
    // whole path when it has none; "M4A" is stored as "AAC".
    static QString editedFileFormat(const QString& outputPath);

Q_SIGNALS:
    // Any of the values above changed (the back handler excepted).
    void changed();

private:
    FileSystem* m_fileSystem;
    UpdateDownloadFile m_updateDownloadFile;
    int m_tab = HomeTab::home;
    std::optional<DownloadFolderModel> m_desktopFolder;
    std::optional<DownloadHistoryModel> m_editorDownload;
    EditorBackHandler m_backHandler;
    int m_editorReturnTab = HomeTab::history;
    std::optional<int> m_pendingTab;
    std::optional<DownloadFolderModel> m_pendingFolder;
};
