#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/gallery/domain/gallery_editor_tool.h"
#include "features/gallery/presentation/pages/gallery_tool_services.h"
#include "features/home/presentation/pages/home_navigation.h"
#include "features/home/presentation/pages/home_tab_pages.h"
#include "infrastructure/di/app_services.h"

class DesktopLinkHistory;
class GalleryToolFlow;
class DesktopSidebar;
class DesktopSidebarArea;
class HistoryCubit;
class HomeContent;
class HomeCubit;
class NeoContainer;
class SidebarController;
class QVBoxLayout;
class TextEditingController;
struct HistoryState;
struct OpenFolderResult;

// The home screen, the page of the routes "/" and "/home", and the frame of the whole desktop
// interface: the collapsible sidebar on the left, and beside it the header card and the
// content panel that shows one of seven tabs (home content, history, folder list, a folder's
// downloads, the editor, all gallery tools). It is handed the application's services, makes
// one HomeCubit from them, owns one HistoryCubit (read when a history view is first shown,
// following the download engine from then on, closed when the page goes) and provides both,
// and the services, to every view inside it.
//
// A tab's content is made when the tab is entered and dropped when it is left; the header and
// the selection bar follow the tab and every history state.
class HomePage : public QWidget {
    Q_OBJECT
public:
    // `tabs` makes the history, folder and editor pages of the content panel; `galleryTools`
    // are the services the gallery tool flow uses (without them the tools only show the page
    // of all tools).
    HomePage(const AppServices& services, HomeTabPages tabs, GalleryToolServices galleryTools = {},
             QWidget* parent = nullptr);
    ~HomePage() override;

    static constexpr int kSidebarExpandedWidth = 288;
    static constexpr int kSidebarCollapsedWidth = 104;
    static constexpr int kSidebarAnimationMs = 260;
    static constexpr int kContentMaxWidth = 1180;

    HomeNavigation* navigation() const { return m_navigation; }
    HistoryCubit* historyCubit() const { return m_historyCubit; }
    HomeCubit* homeCubit() const { return m_homeCubit.get(); }
    TextEditingController* urlController() const { return m_urlController; }
    int tab() const;
    bool isSidebarCollapsed() const { return m_macosSidebarCollapsed; }
    // Whether the sidebar is drawn in its compact form now.
    bool isSidebarCompact() const { return m_sidebarCompact; }

    // The views the frame shows now (for tests and the screenshots).
    QWidget* header() const { return m_header; }
    QWidget* tabContent() const { return m_tabContent; }
    QWidget* selectionBar() const { return m_selectionBar; }
    QWidget* contentPanel() const;
    DesktopSidebarArea* sidebarArea() const { return m_sidebarArea; }
    // The header's title and subtitle as shown.
    QString headerTitle() const;
    QString headerSubtitle() const;

    // The media-kind tests the editor road and the tools use.
    static bool isVideoPath(const QString& path);
    static bool isAudioPath(const QString& path);

    // --- navigation (the frame) ---
    QCoro::Task<> requestDesktopNavigation(int tab, std::optional<DownloadFolderModel> folder = std::nullopt);
    // Shows the history tab directly (no editor guard) and reloads it visibly.
    void openHistoryTab();
    void openDesktopEditor(const DownloadHistoryModel& record);
    QCoro::Task<> handleDesktopEditorClose(std::optional<EditorOutput> output);

    // --- header and selection actions ---
    QCoro::Task<> showBulkDeleteConfirmation();
    QCoro::Task<> showBulkMoveToFolderSheet();
    QCoro::Task<> showDesktopCreateFolderDialog();

    // --- sidebar ---
    // The user's collapsed choice: the box animates, the choice is stored (not awaited).
    void setMacosSidebarCollapsed(bool collapsed);
    // The sidebar on screen now.
    DesktopSidebar* desktopSidebar() const;
    bool isGeneralSectionExpanded() const { return m_generalSectionExpanded; }
    bool isStorageSectionExpanded() const { return m_storageSectionExpanded; }
    const std::optional<QString>& desktopStoragePath() const { return m_desktopStoragePath; }
    // The kind of storage in use: always "app", the application's own folder.
    static QCoro::Task<QString> resolveStorageLocation();
    // The download folder: the application's documents folder.
    static QCoro::Task<QString> resolveStoragePath();
    // Opens the download folder in the file browser (made first when missing); a refusal is
    // shown in a snack bar.
    QCoro::Task<> openStorageLocation();
    // The snack-bar text for a refused open.
    QString describeOpenFileResult(const OpenFolderResult& result) const;
    // The language sheet; completes when it closes.
    QCoro::Task<> showLanguageBottomSheet();
    // Applies a language chosen in the sheet; `context` is the chosen row.
    QCoro::Task<> switchLanguage(QWidget* context, QString code);
    static QString getLanguageFlag(const QString& code);
    static QString getLanguageName(const QString& code);
    QCoro::Task<> rateApp();
    QCoro::Task<> contactUs();
    QCoro::Task<> openOtherAppsStore();

    // --- link history ---
    // Adds a link (trimmed, when it is an http(s) link with a host) at the top, newest form
    // winning over older ones that differ in case or surrounding spaces; keeps 12.
    QCoro::Task<> captureLinkHistoryEntry(QString link);
    const QStringList& desktopLinkHistory() const;
    // Opens the side sheet of remembered links; completes when it closes.
    QCoro::Task<> showDesktopLinkHistorySheet();
    // Puts the link on the clipboard and into the link field, moves it to the top, shows the
    // home tab, closes the sheet that holds `entry` and says so in a snack bar.
    QCoro::Task<> useLinkHistoryEntry(QPointer<QWidget> entry, QString link);
    QCoro::Task<> removeLinkHistoryEntry(QString link);
    QCoro::Task<> clearLinkHistory();

    // A plain snack bar at the bottom of the window.
    void showSnackbar(const QString& message);

    // --- gallery tools ---
    QCoro::Task<> handleGalleryToolSelected(GalleryEditorTool tool);
    GalleryToolFlow* galleryToolFlow() const { return m_galleryToolFlow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Frame (home_page.cpp).
    void buildFrame();
    void onNavigationChanged();
    void onHistoryStateChanged();
    void rebuildChrome();
    void rebuildTabContent();
    QString tabContentKey() const;
    QWidget* buildBody(int contentIndex);
    // The history tab, the folder list and a folder's downloads: the views of the history.
    static bool isHistoryView(int contentIndex);
    // A history view is being made: the first one reads the history (once, visibly); a later
    // one only when no read has delivered it yet (the last one failed).
    void loadHistoryOnFirstShow();
    // A sidebar entry: the guarded tab change; a return to the history from elsewhere reads
    // it again, the entry of a history view already shown does not (unless its read failed),
    // nor does an editor that stays.
    QCoro::Task<> navigateFromSidebar(int tab);
    // A visible read; a failure is said in a snack bar.
    void readHistory();
    QCoro::Task<> readHistoryShowingFailure();
    QWidget* buildHomeContent();
    // Rebuilds the sidebar when its highlight or form changed (always when forced).
    void rebuildSidebar(bool force = false);
    void retranslate();

    // Header and selection bar (home_page_header.cpp).
    QWidget* buildDesktopHeader(int contentIndex, const HistoryState& state);
    QWidget* buildSelectionBar(const HistoryState& state);
    QString desktopEditorTitle() const;

    // Sidebar (home_page_sidebar.cpp).
    QWidget* buildDesktopSidebar(int selectedIndex, bool compact);
    QCoro::Task<> loadMacosSidebarPreference();
    QCoro::Task<> loadDesktopStoragePath();
    void applyMacosSidebarCollapsed(bool collapsed);
    QCoro::Task<> saveMacosSidebarPreference(bool collapsed);
    void setDesktopStoragePath(const QString& path);

    // Link history (home_page_link_history.cpp).
    QWidget* buildDesktopLinkHistoryButton();
    QCoro::Task<> loadDesktopLinkHistory();

    AppServices m_services;
    HomeTabPages m_tabs;
    std::shared_ptr<SidebarController> m_sidebar;
    bool m_generalSectionExpanded = true;
    bool m_storageSectionExpanded = false;
    TextEditingController* m_urlController = nullptr;
    bool m_macosSidebarCollapsed = false;
    DesktopLinkHistory* m_desktopLinkHistory = nullptr;
    std::optional<QString> m_desktopStoragePath;
    std::shared_ptr<HomeCubit> m_homeCubit;
    HistoryCubit* m_historyCubit = nullptr;
    HomeNavigation* m_navigation = nullptr;
    GalleryToolFlow* m_galleryToolFlow = nullptr;

    DesktopSidebarArea* m_sidebarArea = nullptr;
    QVBoxLayout* m_headerSlot = nullptr;
    QPointer<QWidget> m_header;
    NeoContainer* m_contentPanel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QPointer<QWidget> m_tabContent;
    QPointer<QWidget> m_selectionBar;
    QString m_tabContentKey;
    int m_contentGeneration = 0;
    int m_sidebarSelected = -1;
    // Whether a history view has been shown, and how many reads the page has started.
    bool m_historyShown = false;
    quint64 m_historyReads = 0;
    bool m_sidebarCompact = false;
};
