// The theme through the real window: the host's MainHostWindow with App started in it by the
// production start-up, in the light and the dark theme, switched while the window is up. The
// fields that views fill with the page background (behind both editors' options, History's
// folder chips, the folder pages) and the gallery sheets show the theme's colours, pixel by
// pixel, and the light page background appears nowhere in the dark theme.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include "app_engine.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_tool_card.h"
#include "features/gallery/presentation/widgets/gallery_tool_flow_views.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/home_gallery_tools_section.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/history_folder_repository.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/theme/motion.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "main_host_window.h"
#include "main_host_world.h"
#include "platform/logging/logger.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/completed_download.h"
#include "support/fake_local_notifications.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

namespace {
void click(QWidget* widget) {
    QVERIFY2(widget, "widget to click is missing");
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QCoreApplication::processEvents();
}

QString rgbText(QRgb rgb) {
    return QColor::fromRgb(rgb).name();
}
}  // namespace

class MainHostWindowThemeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MainHostWorld> m_host;
    MainHostWindow* m_window = nullptr;
    HomePage* m_page = nullptr;
    DownloadHistoryModel m_video;
    DownloadHistoryModel m_song;
    DownloadFolderModel m_folder;
    QStringList m_faults;
    // Read before App starts: its start-up takes the KLIPVANE_ variables out of the environment.
    QString m_shotDir;

    OverlayHost* host() const { return OverlayHost::of(m_page); }
    template <class T>
    T* top() const {
        OverlayRoute* route = host()->topRoute();
        return route && route->isShown() ? qobject_cast<T*>(route->content()) : nullptr;
    }

    void useTheme(bool dark) {
        m_host->useTheme(dark);
        QTRY_COMPARE(ActiveTheme::instance().isDark(), dark);
    }

    // The window as drawn now, saved as `name` when screenshots are asked for.
    QImage shot(const QString& name) const {
        settleViews(6);
        const QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (!m_shotDir.isEmpty()) {
            QDir().mkpath(m_shotDir);
            image.save(
                m_shotDir +
                QStringLiteral("/host-%1-%2.png").arg(QString::fromLatin1(QTest::currentDataTag()), name));
        }
        return image;
    }

    // Whether the window shows `field`'s own background at `at`: the topmost view there is
    // the field, or lies in it behind nothing but views that draw nothing of their own (plain
    // containers, scroll areas and their viewports). Masks (the panel's rounded corners),
    // clipping by scroll areas and views on top (cards, sheets, bars) all count.
    bool showsField(QWidget* field, QPoint at) const {
        for (QWidget* w = m_window->childAt(at); w; w = w->parentWidget()) {
            if (w == field) {
                return true;
            }
            const bool plain = w->metaObject() == &QWidget::staticMetaObject;
            if (!plain && !qobject_cast<QAbstractScrollArea*>(w)) {
                return false;
            }
        }
        return false;
    }

    // The same for the points around `at` too, so that no edge drawn beside the field (and
    // softened into it) is taken for its background.
    bool showsFieldAround(QWidget* field, QPoint at) const {
        for (int dy = -2; dy <= 2; dy += 2) {
            for (int dx = -2; dx <= 2; dx += 2) {
                if (!showsField(field, at + QPoint(dx, dy))) {
                    return false;
                }
            }
        }
        return true;
    }

    // Every point of `field` on a grid (`inset` in from its edges: a sheet's rounded corners)
    // where the window shows the field's background shows `expected` in `image` of the window;
    // what differs is noted as a fault.
    void checkField(const QImage& image, const QString& what, QWidget* field, QRgb expected, int inset = 0) {
        if (!field || !field->isVisible()) {
            m_faults << what + QStringLiteral(": not shown");
            return;
        }
        int checked = 0;
        QStringList wrong;
        for (int y = inset; y < field->height() - inset; y += 4) {
            for (int x = inset; x < field->width() - inset; x += 4) {
                const QPoint at = field->mapTo(m_window, QPoint(x, y));
                if (!m_window->rect().contains(at) || !showsFieldAround(field, at)) {
                    continue;
                }
                ++checked;
                const QRgb seen = image.pixel(at) | 0xFF000000;
                if (seen != (expected | 0xFF000000) && wrong.size() < 3) {
                    wrong << QStringLiteral("%1 at (%2, %3)").arg(rgbText(seen)).arg(x).arg(y);
                }
            }
        }
        if (checked < 20) {
            m_faults << QStringLiteral("%1: only %2 bare points").arg(what).arg(checked);
        } else if (!wrong.isEmpty()) {
            m_faults << QStringLiteral("%1 should be %2, shows %3")
                            .arg(what, rgbText(expected), wrong.join(QStringLiteral(", ")));
        }
    }

    // In the dark theme the light page background shows nowhere in the window.
    void checkNoLightBackground(const QImage& image, const QString& what, bool dark) {
        if (!dark) {
            return;
        }
        const QRgb lavender = AppSurfaces::light().background.rgb();
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] | 0xFF000000) == lavender) {
                    m_faults << QStringLiteral("%1: the light page background at (%2, %3)")
                                    .arg(what)
                                    .arg(x)
                                    .arg(y);
                    return;
                }
            }
        }
    }

    void goTo(int tab, std::optional<DownloadFolderModel> folder = std::nullopt) {
        TestTasks::waitFor(m_page->requestDesktopNavigation(tab, std::move(folder)));
        QTRY_COMPARE(m_page->tab(), tab);
        settleViews(6);
    }

    void closeSheets() {
        for (int i = 0; i < 5; ++i) {
            QPointer<OverlayRoute> route = host()->topRoute();
            if (!route || !route->isShown()) {
                return;
            }
            OverlayHost::pop(route->content());
            QTRY_VERIFY(host()->topRoute() != route || !route->isShown());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        m_shotDir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        Logger::setConsoleEnabled(false);
        prepareViewTests();
        // The window starts in the dark theme; the rows below switch it while it is up.
        m_host = std::make_unique<MainHostWorld>(QStringLiteral("dark"));
        const QString documents = AppPaths::documentsDir();
        const QString video =
            MediaFixtures::makeVideo(documents + "/Host clip_1700000001000.mp4", 2.0, 320, 240);
        const QString song = MediaFixtures::makeAudio(documents + "/Host song_1700000002000.mp3", 2.0);
        QVERIFY2(!video.isEmpty() && !song.isEmpty(), "ffmpeg could not make the media");
        // Three folders: the chip strip holds more than fits at the narrow widths.
        QList<DownloadFolderModel> folders;
        for (const QString& name : {QStringLiteral("Travel videos from the summer"),
                                    QStringLiteral("Lectures and talks"), QStringLiteral("Music")}) {
            folders << TestTasks::waitFor(HistoryFolderRepository::instance().createFolder(name));
        }
        m_folder = folders.first();
        m_video = completedDownload(QStringLiteral("1700000001000"), QStringLiteral("Host clip"), video,
                                    m_folder.id);
        m_song = completedDownload(QStringLiteral("1700000002000"), QStringLiteral("Host song"), song,
                                   m_folder.id);
        TestTasks::waitFor(DownloadHistoryRepository::instance().insert(m_video));
        TestTasks::waitFor(DownloadHistoryRepository::instance().insert(m_song));

        QVERIFY(m_host->start());
        m_window = m_host->window.get();
        m_page = m_host->page;
        QTRY_VERIFY(ActiveTheme::instance().isDark());
    }

    void cleanupTestCase() { m_host.reset(); }

    void init() { m_faults.clear(); }

    void theThemeReachesEveryScreen_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Dark first: the window started dark; then it switches both ways while it is up.
        for (int width : {640, 720, 960}) {
            for (bool dark : {true, false}) {
                QTest::addRow("%d-%s", width, dark ? "dark" : "light") << width << dark;
            }
        }
        QTest::addRow("960-dark-again") << 960 << true;
    }
    void theThemeReachesEveryScreen() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The frame is half the screen's width; the rows try the window at each width.
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_window->resize(width, 860);
        useTheme(dark);
        const AppSurfaces surfaces = dark ? AppSurfaces::dark() : AppSurfaces::light();
        const QRgb background = surfaces.background.rgb();

        // The host's own background is the theme's too.
        for (const QWidget* widget : {static_cast<QWidget*>(m_window), m_host->engine->rootWidget()}) {
            const QRgb window = widget->palette().color(QPalette::Window).rgb();
            if (window != background) {
                m_faults << QStringLiteral("%1's background is %2")
                                .arg(widget->metaObject()->className(), rgbText(window));
            }
        }

        // History: the band of folder chips.
        goTo(HomeTab::history);
        QWidget* strip = nullptr;
        QTRY_VERIFY((strip = visibleChild<QWidget>(m_page, QStringLiteral("historyChipStrip"))));
        QTRY_VERIFY(visibleChild<QWidget>(m_page, QStringLiteral("historyChip_") + m_folder.id));
        QImage image = shot(QStringLiteral("history"));
        checkField(image, QStringLiteral("history's chip band"), qobject_cast<QScrollArea*>(strip)->widget(),
                   background);
        checkNoLightBackground(image, QStringLiteral("history"), dark);

        // The folder list and a folder's downloads: the content panel's surface between the cards.
        goTo(HomeTab::folderList);
        image = shot(QStringLiteral("folders"));
        checkField(image, QStringLiteral("the folder list"),
                   visibleChild<QWidget>(m_page, QStringLiteral("historyFolderListPage")),
                   surfaces.card.rgb());
        checkNoLightBackground(image, QStringLiteral("the folder list"), dark);
        goTo(HomeTab::folderDownloads, m_folder);
        image = shot(QStringLiteral("folder"));
        checkField(image, QStringLiteral("a folder's downloads"),
                   visibleChild<QWidget>(m_page, QStringLiteral("folderDownloadsPage")), surfaces.card.rgb());
        checkNoLightBackground(image, QStringLiteral("a folder's downloads"), dark);

        // Both editors: the field behind their options.
        m_page->openDesktopEditor(m_video);
        VideoEditorPage* videoEditor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((videoEditor = visibleChild<VideoEditorPage>(m_page)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(videoEditor->isVideoInitialized(), 20000);
        auto* videoOptions = visibleChild<QScrollArea>(videoEditor, QStringLiteral("videoEditorOptions"));
        QVERIFY(videoOptions);
        image = shot(QStringLiteral("video-editor"));
        checkField(image, QStringLiteral("the video editor's options"), videoOptions->widget(), background);
        checkNoLightBackground(image, QStringLiteral("the video editor"), dark);
        goTo(HomeTab::history);

        m_page->openDesktopEditor(m_song);
        AudioEditorPage* audioEditor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((audioEditor = visibleChild<AudioEditorPage>(m_page)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(audioEditor->isAudioInitialized(), 20000);
        auto* audioOptions = visibleChild<QScrollArea>(audioEditor, QStringLiteral("audioEditorOptions"));
        QVERIFY(audioOptions);
        image = shot(QStringLiteral("audio-editor"));
        checkField(image, QStringLiteral("the audio editor's options"), audioOptions->widget(), background);
        checkNoLightBackground(image, QStringLiteral("the audio editor"), dark);
        goTo(HomeTab::home);

        // The gallery sheets: the source and history sheets in the theme's sheet colour, the
        // tool sheet in its own light panel.
        HomeGalleryToolsSection* tools = nullptr;
        QTRY_VERIFY((tools = visibleChild<HomeGalleryToolsSection>(m_page)));
        click(tools->cards().at(1));  // Compress
        GalleryMediaSourceSheet* source = nullptr;
        QTRY_VERIFY((source = top<GalleryMediaSourceSheet>()));
        image = shot(QStringLiteral("gallery-source"));
        checkField(image, QStringLiteral("the gallery source sheet"), source, surfaces.sheet.rgb(), 28);
        checkNoLightBackground(image, QStringLiteral("the gallery source sheet"), dark);
        click(source->optionCards().last());
        GalleryHistoryPickerSheet* picker = nullptr;
        QTRY_VERIFY((picker = top<GalleryHistoryPickerSheet>()));
        QTRY_VERIFY(!picker->rows().isEmpty());
        image = shot(QStringLiteral("gallery-picker"));
        checkField(image, QStringLiteral("the gallery history sheet"), picker, surfaces.sheet.rgb(), 28);
        checkNoLightBackground(image, QStringLiteral("the gallery history sheet"), dark);
        click(picker->rows().first());
        GalleryMediaActionSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = top<GalleryMediaActionSheet>()));
        image = shot(QStringLiteral("gallery-compress"));
        checkField(image, QStringLiteral("the compress sheet"), sheet, GallerySheetPalette::panel, 28);
        checkNoLightBackground(image, QStringLiteral("the compress sheet"), dark);
        closeSheets();

        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(MainHostWindowThemeTest)
#include "tst_main_host_window_theme.moc"
