/*
 * Builds the desktop home screen: a collapsible sidebar on the left, and on the right a header
 * above a rounded content panel. The panel holds the current tab's content and, in history
 * selection mode, a selection bar. HomeNavigation owns the tab, and each changed signal rebuilds
 * the sidebar, the header and, when its key differs, the tab content; each replaced widget is
 * hidden and deleted later. The page owns the home and history cubits and reads the history lazily
 * on the first history view. It hands HomeNavigation a function that stores edited files through
 * the history cubit.
 */
#include "features/home/presentation/pages/home_page.h"

#include "features/gallery/presentation/pages/gallery_tool_flow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "features/gallery/presentation/pages/gallery_tools_page.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "features/home/presentation/cubit/sidebar_controller.h"
#include "features/home/presentation/widgets/all_files_downloader_section.h"
#include "features/home/presentation/widgets/desktop_link_history.h"
#include "features/home/presentation/widgets/desktop_sidebar.h"
#include "features/home/presentation/widgets/desktop_sidebar_area.h"
#include "features/home/presentation/widgets/home_content.h"
#include "features/home/presentation/widgets/home_gallery_tools_section.h"
#include "features/home/presentation/widgets/max_width_box.h"
#include "infrastructure/shared/media/media_kind.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/focus_order.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/services_scope.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// Outer margin around the frame and the gap between the sidebar and the main column, in pixels.
constexpr int kFrameMargin = 20;
constexpr int kFrameGap = 20;
// Corner radius of the content panel; the clip inside it uses this radius less the border width.
constexpr int kPanelRadius = 24;

// The content panel's inside, clipped to the panel's rounded corners.
class RoundedClip : public QWidget {
public:
    explicit RoundedClip(qreal radius) : m_radius(radius) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        // The mask is rebuilt on each resize, so children are cut to the rounded shape at every
        // size. A widget mask is a region, so the rounded path goes through a polygon.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    qreal m_radius;
};

// Returns false when the history cubit is already gone, so HomeNavigation keeps the old file.
QCoro::Task<bool> updateRecordFile(QPointer<HistoryCubit> cubit, QString id, EditorOutput output,
                                   QString format) {
    if (!cubit) {
        co_return false;
    }
    std::optional<qint64> duration;
    // A duration of zero or below is passed as no duration rather than as a length.
    if (output.durationMs > 0) {
        duration = output.durationMs;
    }
    co_return co_await cubit->updateDownloadFile(std::move(id), std::move(output.path), std::move(format),
                                                 duration);
}

// The QPointer lets a late close from an editor do nothing once the page has been deleted.
QCoro::Task<> closeEditorOf(QPointer<HomePage> page, std::optional<EditorOutput> output) {
    if (page) {
        co_await page->handleDesktopEditorClose(std::move(output));
    }
}

QCoro::Task<> runGalleryTool(QPointer<HomePage> page, GalleryEditorTool tool) {
    if (page) {
        co_await page->handleGalleryToolSelected(tool);
    }
}

// A tool chosen on the all-tools page: back to the home tab first, then the tool.
QCoro::Task<> runGalleryToolFromPage(QPointer<HomePage> page, GalleryEditorTool tool) {
    // The all entry names no single tool and is ignored here.
    if (!page || tool == GalleryEditorTool::all) {
        co_return;
    }
    // setTab emits changed on a direct connection, so the page has rebuilt for the home tab before
    // the tool starts.
    page->navigation()->setTab(HomeTab::home);
    co_await page->handleGalleryToolSelected(tool);
}
}  // namespace

HomePage::HomePage(const AppServices& services, HomeTabPages tabs, GalleryToolServices galleryTools,
                   QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_tabs(std::move(tabs)),
      m_sidebar(std::make_shared<SidebarController>(services)) {
    setObjectName(QStringLiteral("HomePage"));
    ServicesScope::provide(this, m_services);
    m_urlController = new TextEditingController(this);
    m_desktopLinkHistory = new DesktopLinkHistory(*m_services.preferences, this);
    m_homeCubit = m_services.makeHomeCubit();
    m_historyCubit = new HistoryCubit(this);
    // The home tab needs no record: the history is read when a history view is first shown,
    // so a long history costs no memory until then.
    m_historyCubit->listenToProgress(HistoryCubit::ProgressReloads::onceLoaded);
    QPointer<HistoryCubit> cubit(m_historyCubit);
    // The update function holds only a QPointer to the cubit, so a call after the cubit is gone
    // yields false instead of touching it.
    m_navigation = new HomeNavigation(
        *m_services.fileSystem,
        [cubit](QString id, EditorOutput output, QString format) {
            return updateRecordFile(cubit, std::move(id), std::move(output), std::move(format));
        },
        this);
    QPointer<HomeNavigation> navigation(m_navigation);
    // The flow gets a way to show the all-tools page; the guarded pointer makes the call do
    // nothing once the navigation is gone.
    m_galleryToolFlow = new GalleryToolFlow(this, std::move(galleryTools), m_historyCubit, [navigation] {
        if (navigation) {
            navigation->setTab(HomeTab::galleryTools);
        }
    });

    CubitProvider::provide(this, m_homeCubit.get());
    CubitProvider::provide(this, m_historyCubit);

    // The frame is built before the signals are connected; buildFrame runs each rebuild once
    // itself.
    buildFrame();
    connect(m_navigation, &HomeNavigation::changed, this, &HomePage::onNavigationChanged);
    connect(m_historyCubit, &CubitBase::stateChanged, this, &HomePage::onHistoryStateChanged);
    // The header's link button shows how many links are remembered.
    connect(m_desktopLinkHistory, &DesktopLinkHistory::changed, this, &HomePage::rebuildChrome);
    ActiveTheme::onChanged(this, qOverload<>(&QWidget::update));

    // Started together; none waits for another.
    spawn(loadMacosSidebarPreference(), QStringLiteral("HomePage"));
    spawn(loadDesktopLinkHistory(), QStringLiteral("HomePage"));
    spawn(loadDesktopStoragePath(), QStringLiteral("HomePage"));
}

HomePage::~HomePage() {
    // The tab contents go first, a leaving one whose deferred delete has not run yet
    // included, so an editor's last call finds the page whole.
    QList<QPointer<QWidget>> contents;
    // findChildren searches recursively, so a nested tabContent is found too. Its QPointer turns
    // null if an earlier delete already took it along with its parent.
    for (QWidget* content : findChildren<QWidget*>(QStringLiteral("tabContent"))) {
        contents.append(content);
    }
    for (const QPointer<QWidget>& content : std::as_const(contents)) {
        delete content.data();
    }
    // The cubit is closed only after the contents are gone, since they may still call it while
    // they go.
    m_historyCubit->close();
}

int HomePage::tab() const {
    return m_navigation->tab();
}

QWidget* HomePage::contentPanel() const {
    return m_contentPanel;
}

bool HomePage::isVideoPath(const QString& path) {
    return MediaKind::isVideoPath(path);
}

bool HomePage::isAudioPath(const QString& path) {
    return MediaKind::isAudioPath(path);
}

void HomePage::buildFrame() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin);
    row->setSpacing(kFrameGap);
    m_sidebarArea =
        new DesktopSidebarArea(kSidebarExpandedWidth, kSidebarCollapsedWidth, kSidebarAnimationMs);
    row->addWidget(m_sidebarArea);
    connect(m_sidebarArea, &DesktopSidebarArea::widthChanged, this, [this] { rebuildSidebar(); });

    auto* main = new QVBoxLayout();
    main->setSpacing(16);
    m_headerSlot = new QVBoxLayout();
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    main->addLayout(m_headerSlot);

    // The radius is reduced by the border width so the clip sits inside the panel's border.
    auto* panelBody = new RoundedClip(kPanelRadius - NeoContainer::kBorderWidth);
    m_panelLayout = new QVBoxLayout(panelBody);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->setSpacing(0);
    m_contentPanel = new NeoContainer({QColor(), kPanelRadius, false, QMargins(), 4}, panelBody);
    m_contentPanel->setObjectName(QStringLiteral("contentPanel"));
    m_contentPanel->setSurfaceColor(&AppSurfaces::card);
    main->addWidget(m_contentPanel, 1);
    row->addLayout(main, 1);

    // Forced, so the first sidebar is built whatever the stored selection and compact values are.
    rebuildSidebar(true);
    rebuildChrome();
    rebuildTabContent();
}

void HomePage::onNavigationChanged() {
    rebuildSidebar();
    rebuildChrome();
    rebuildTabContent();
}

void HomePage::onHistoryStateChanged() {
    rebuildChrome();
}

void HomePage::rebuildChrome() {
    const int contentIndex = m_navigation->contentIndex();
    const HistoryState& state = m_historyCubit->state();

    // The focused widget's name is read before the old header goes, then used to focus its
    // counterpart in the new one.
    const QString focused = FocusOrder::focusedName(m_header);
    QWidget* header = buildDesktopHeader(contentIndex, state);
    if (m_header) {
        // Hidden at once so it leaves the view now. deleteLater defers the delete to the event
        // loop, so a header whose own signal led here is not deleted while still in use.
        m_header->hide();
        m_header->deleteLater();
    }
    m_header = header;
    m_headerSlot->addWidget(header);
    FocusOrder::refocus(header, focused);

    if (m_selectionBar) {
        m_selectionBar->hide();
        m_selectionBar->deleteLater();
        m_selectionBar = nullptr;
    }
    // Selection mode counts only in the history tab.
    if (contentIndex == HomeTab::history && state.isSelectionMode) {
        // Added after the tab content, which always goes in at index 0, so the bar sits below it.
        m_selectionBar = buildSelectionBar(state);
        m_panelLayout->addWidget(m_selectionBar);
    }
}

// Examples: the history tab gives "1"; a folder with id f7 gives "4|f7"; an editor on record r2
// gives "5|r2"; an out-of-range index gives "0".
QString HomePage::tabContentKey() const {
    int index = m_navigation->contentIndex();
    if (index < HomeTab::home || index > HomeTab::galleryTools) {
        index = HomeTab::home;
    }
    QString key = QString::number(index);
    if (index == HomeTab::folderDownloads && m_navigation->desktopFolder()) {
        key += QLatin1Char('|') + m_navigation->desktopFolder()->id;
    } else if (index == HomeTab::editor && m_navigation->desktopEditorDownload()) {
        key += QLatin1Char('|') + m_navigation->desktopEditorDownload()->id;
    }
    return key;
}

void HomePage::rebuildTabContent() {
    const QString key = tabContentKey();
    // Keeping the content when the key is unchanged means a changed signal that leaves the tab,
    // folder and record as they were preserves the content and its inner state.
    if (key == m_tabContentKey && m_tabContent) {
        return;
    }
    m_tabContentKey = key;
    if (m_tabContent) {
        m_tabContent->hide();
        m_tabContent->deleteLater();
    }
    // Raised before the body is built, so the editor built below captures the new value and
    // registrations from any earlier editor are ignored.
    ++m_contentGeneration;
    const int index = m_navigation->contentIndex();
    QWidget* body = buildBody(index);
    // Only the history uses the panel's whole width.
    QWidget* content = index == HomeTab::history ? body : new MaxWidthBox(body, kContentMaxWidth);
    content->setObjectName(QStringLiteral("tabContent"));
    m_tabContent = content;
    m_panelLayout->insertWidget(0, content, 1);
    if (index == HomeTab::home) {
        // The link field takes the focus, so a link can be pasted and sent at once; once the
        // layout has shown the new content.
        if (auto* field = content->findChild<QLineEdit*>(QStringLiteral("linkField"))) {
            // Deferred to the event loop with the field as context, so the focus call is dropped
            // if the field is deleted first. It is also skipped if the field ended up hidden or
            // disabled.
            QTimer::singleShot(0, field, [field] {
                if (field->isVisible() && field->isEnabled()) {
                    field->setFocus(Qt::OtherFocusReason);
                }
            });
        }
    }
}

QWidget* HomePage::buildBody(int contentIndex) {
    QPointer<HomePage> self(this);
    QPointer<HomeNavigation> navigation(m_navigation);
    const auto openEditor = [self](const DownloadHistoryModel& record) {
        if (self) {
            self->openDesktopEditor(record);
        }
    };
    // The history read is started before the history view is built.
    if (isHistoryView(contentIndex)) {
        loadHistoryOnFirstShow();
    }
    switch (contentIndex) {
        case HomeTab::history:
            return m_tabs.history(m_macosSidebarCollapsed, openEditor, [navigation] {
                if (navigation) {
                    spawn(navigation->openFolderManagement(), QStringLiteral("HomePage"));
                }
            });
        case HomeTab::folderList:
            return m_tabs.folderList([navigation](const DownloadFolderModel& folder) {
                if (navigation) {
                    navigation->openDesktopFolderDownloads(folder);
                }
            });
        case HomeTab::folderDownloads:
            // Without a folder, the tab shows an empty widget; the editor case does the same
            // without a record.
            if (!m_navigation->desktopFolder()) {
                return new QWidget();
            }
            return m_tabs.folderDownloads(*m_navigation->desktopFolder(), openEditor);
        case HomeTab::editor: {
            if (!m_navigation->desktopEditorDownload()) {
                return new QWidget();
            }
            const QString path = m_navigation->desktopEditorDownload()->savePath;
            EditorCloseCallback onClose = [self](std::optional<EditorOutput> output) {
                return closeEditorOf(self, std::move(output));
            };
            // Only the editor made now may register: a leaving one clears nothing of its
            // successor's.
            const int generation = m_contentGeneration;
            EditorBackHandlerRegistration onRegister = [self, navigation,
                                                        generation](EditorBackHandler handler) {
                if (self && navigation && self->m_contentGeneration == generation) {
                    navigation->registerEditorBackHandler(std::move(handler));
                }
            };
            return m_tabs.editor(path, std::move(onClose), std::move(onRegister));
        }
        case HomeTab::galleryTools:
            // false: inside the content panel the page draws no title bar of its own.
            return new GalleryToolsPage(
                [self](GalleryEditorTool tool) { return runGalleryToolFromPage(self, tool); }, false);
        default:
            return buildHomeContent();
    }
}

QWidget* HomePage::buildHomeContent() {
    QPointer<HomePage> self(this);
    auto* card = new AllFilesDownloaderSection(
        *m_services.remoteConfig,
        [self] {
            if (self) {
                self->openHistoryTab();
            }
        },
        m_urlController,
        [self](const QString& link) {
            if (self) {
                spawn(self->captureLinkHistoryEntry(link), QStringLiteral("HomePage"));
            }
        });
    auto* tools =
        new HomeGalleryToolsSection([self](GalleryEditorTool tool) { return runGalleryTool(self, tool); });
    return new HomeContent(card, tools, *m_services.remoteConfig);
}

void HomePage::rebuildSidebar(bool force) {
    const int selected = m_navigation->sidebarSelectedIndex();
    // Compact while collapsed, and while the box has not yet grown to its full width.
    const bool compact = DesktopSidebar::isCompactFor(m_macosSidebarCollapsed, m_sidebarArea->width());
    // Skipped when a sidebar exists and neither the highlighted entry nor compact mode changed,
    // such as width steps of the collapse animation that stay on one side of the compact
    // threshold.
    if (!force && m_sidebarArea->sidebar() && selected == m_sidebarSelected && compact == m_sidebarCompact) {
        return;
    }
    m_sidebarSelected = selected;
    m_sidebarCompact = compact;
    const QString focused = FocusOrder::focusedName(m_sidebarArea);
    m_sidebarArea->setSidebar(buildDesktopSidebar(selected, compact));
    FocusOrder::refocus(m_sidebarArea, focused);
}

QCoro::Task<> HomePage::requestDesktopNavigation(int tab, std::optional<DownloadFolderModel> folder) {
    QPointer<HomeNavigation> navigation(m_navigation);
    co_await navigation->requestDesktopNavigation(tab, std::move(folder));
}

void HomePage::openHistoryTab() {
    // m_historyReads counts the reads started by readHistory, and setTab can start one through the
    // rebuild and loadHistoryOnFirstShow. On a first visit from home, setTab reads, the count
    // rises and nothing more happens. On a later visit, or when the history tab is already shown,
    // the count stays the same and a read starts here.
    const quint64 readsBefore = m_historyReads;
    m_navigation->setTab(HomeTab::history);
    // Shown from elsewhere it reads the lists again, visibly; a show that has just read them
    // (its first, or one after a failed read) needs no second read.
    if (m_historyReads == readsBefore) {
        readHistory();
    }
}

bool HomePage::isHistoryView(int contentIndex) {
    return contentIndex == HomeTab::history || contentIndex == HomeTab::folderList ||
           contentIndex == HomeTab::folderDownloads;
}

void HomePage::loadHistoryOnFirstShow() {
    const bool first = !m_historyShown;
    m_historyShown = true;
    if (m_historyCubit->isReading()) {
        return;  // the read running now brings the lists
    }
    // A read before the first show (the gallery's picker) served its own need: the first show
    // reads the lists anew.
    if (first || !m_historyCubit->hasLoaded()) {
        readHistory();
    }
}

void HomePage::readHistory() {
    // Counted before the spawn, so openHistoryTab sees the read even though the read runs on in
    // the background.
    ++m_historyReads;
    spawn(readHistoryShowingFailure(), QStringLiteral("HistoryCubit"));
}

QCoro::Task<> HomePage::readHistoryShowingFailure() {
    QPointer<HomePage> self(this);
    QPointer<HistoryCubit> cubit(m_historyCubit);
    bool failed = false;
    try {
        co_await cubit->loadDownloads();
    } catch (...) {
        // Reported to the state observer already; the user is told here, and the next show
        // of a history view reads again.
        failed = true;
    }
    if (failed && self) {
        // Skipped if the page went away during the read; the message comes from the page's own
        // catalogue.
        self->showSnackbar(AppLocalizations::of(self.data()).historyDamagedTitle());
    }
}

void HomePage::showSnackbar(const QString& message) {
    // With no overlay host above the page, the message is dropped.
    if (OverlayHost* host = OverlayHost::of(this)) {
        host->showSnackBar(SnackBarRequest(message));
    }
}

void HomePage::openDesktopEditor(const DownloadHistoryModel& record) {
    m_navigation->openDesktopEditor(record);
}

QCoro::Task<> HomePage::handleDesktopEditorClose(std::optional<EditorOutput> output) {
    QPointer<HomeNavigation> navigation(m_navigation);
    co_await navigation->handleDesktopEditorClose(std::move(output));
}

void HomePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The background follows the theme; the constructor schedules a repaint on each theme change.
    painter.fillRect(rect(), AppThemeContextX::surfaces(this).background);
}

void HomePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void HomePage::keyPressEvent(QKeyEvent* event) {
    // Escape that no view below took goes back, as the header's back arrow does (the editor
    // then decides, and asks first while it exports). Overlays take their own Escape first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The first visible, enabled widget named headerBack gets a Space press and release, the
        // key that makes a Qt button emit its click.
        for (QWidget* back : findChildren<QWidget*>(QStringLiteral("headerBack"))) {
            if (back->isVisible() && back->isEnabled()) {
                event->accept();
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
                QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
                QCoreApplication::sendEvent(back, &down);
                QCoreApplication::sendEvent(back, &up);
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void HomePage::retranslate() {
    // The chrome is built from the catalogue; the tab's views retranslate themselves.
    rebuildSidebar(true);
    rebuildChrome();
}
