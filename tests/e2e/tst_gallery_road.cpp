// The gallery road from end to end: the real start-up and home screen, the SQLite history, the
// tool sheets running the real ffmpeg, and the save into the documents folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>

#include "e2e_app.h"
#include "features/gallery/presentation/pages/gallery_tools_page.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_tool_card.h"
#include "features/gallery/presentation/widgets/gallery_tool_flow_views.h"
#include "features/gallery/presentation/widgets/gallery_trim_sheet.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/home_gallery_tools_section.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/toast_view.h"
#include "platform/paths/app_paths.h"
#include "support/completed_download.h"
#include "support/media_fixtures.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

namespace {
using E2e::click;
using E2e::visibleChild;

// Returns the first visible QFileDialog among the top-level widgets, or null. The tests poll it to
// see the dialog open and then close.
QFileDialog* openFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

double seconds(const QString& path) {
    // Takes the text between the first and second '=' of the probe output, so "x=2.04" gives 2.04.
    // Text that is not a number gives 0.0.
    return MediaFixtures::probe(path).section('=', 1).toDouble();
}
}  // namespace

// A single E2eApp, made in initTestCase, serves every test function in declaration order. Files
// saved by earlier tests stay in the documents folder for the later ones.
class GalleryRoadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<E2eApp> m_app;
    HomePage* m_page = nullptr;
    QString m_video;
    QString m_audio;

    OverlayHost* host() const { return m_app->host(); }
    template <class T>
    T* top() const {
        return m_app->top<T>();
    }
    QString snackText() const { return snackBarText(host()); }

    // Source sheet -> history -> the row whose title is `title`.
    void pickFromHistory(const QString& title) {
        GalleryMediaSourceSheet* source = nullptr;
        // The assignment sits inside the polled condition, so `source` holds the sheet once it
        // appears. On timeout the macro fails and returns from this method.
        QTRY_VERIFY((source = top<GalleryMediaSourceSheet>()));
        // The history option is taken to be the last option card.
        click(source->optionCards().last());
        GalleryHistoryPickerSheet* picker = nullptr;
        QTRY_VERIFY((picker = top<GalleryHistoryPickerSheet>()));
        const QStringList rows = picker->rowTexts();
        int index = -1;
        // A row matches only when the title is followed by '\n', so a longer title that starts
        // with the same words does not match. The last matching row wins.
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].startsWith(title + '\n')) {
                index = i;
            }
        }
        // On failure the message shows every row text joined by " | ".
        QVERIFY2(index >= 0, qPrintable(rows.join(" | ")));
        click(picker->rows().at(index));
    }

    // Result dialog -> Save with the plain name already taken: the copy takes the next one.
    QString saveResult() {
        GalleryExportResultDialog* dialog = nullptr;
        // QTRY macros return without a value, so they run inside a void lambda in this QString
        // method. A timeout marks the test failed, leaves `dialog` null and returns an empty
        // string. The 60 s wait covers the real ffmpeg run.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((dialog = top<GalleryExportResultDialog>()), 60000); }();
        if (!dialog) {
            return QString();
        }
        const QString output = dialog->outputPath();
        const QFileInfo info(output);
        // A file with the output's plain name is put in the documents folder, so the save has to
        // choose another name.
        const QString taken = QDir(AppPaths::documentsDir()).filePath(info.fileName());
        QFile blocker(taken);
        // Wrapped in a lambda for the same reason as above. A failed open marks the test failed,
        // but the steps below still run.
        [&] { QVERIFY(blocker.open(QIODevice::WriteOnly)); }();
        blocker.write("taken");
        blocker.close();
        // Without this, the comparison below could see the sheet's own message instead of the save
        // message.
        host()->hideCurrentSnackBar();  // the sheet's own message
        click(dialog->saveButton());
        [&] { QTRY_VERIFY(!top<GalleryExportResultDialog>()); }();
        const QString saved =
            QDir(AppPaths::documentsDir()).filePath(info.completeBaseName() + "_1." + info.suffix());
        [&] { QTRY_COMPARE(snackText(), "Saved to: " + saved); }();
        return saved;
    }

private Q_SLOTS:
    void initTestCase() {
        m_app = std::make_unique<E2eApp>();

        const QString documents = AppPaths::documentsDir();
        // Returns the path of a 2 s, 640x480 clip, or an empty string on failure; the check after
        // the ffmpeg run covers both files.
        m_video = MediaFixtures::makeVideo(documents + "/Road clip_1700000001000.mp4", 2.0, 640, 480);
        // Stereo at 320 kbps, as the "MP3 320kbps" download format saves it.
        m_audio = documents + "/Road song_1700000002000.mp3";
        QVERIFY(MediaFixtures::run(
            "ffmpeg", {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                       "-ac", "2", "-c:a", "libmp3lame", "-b:a", "320k", m_audio}));
        QVERIFY2(!m_video.isEmpty() && !m_audio.isEmpty(), "ffmpeg could not make the media");
        // Both records go in before start, so the history picker lists them as soon as the home
        // page is up.
        TestTasks::waitFor(DownloadHistoryRepository::instance().insert(
            completedDownload("1700000001000", "Road clip", m_video)));
        TestTasks::waitFor(DownloadHistoryRepository::instance().insert(
            completedDownload("1700000002000", "Road song", m_audio)));

        // Any failure here stops initTestCase, and so every test in this class.
        QVERIFY(m_app->start(QSize(1280, 860)));
        m_page = m_app->page();
    }

    void cleanupTestCase() { m_app.reset(); }

    void compressFromHistory() {
        HomeGalleryToolsSection* section = nullptr;
        QTRY_VERIFY((section = visibleChild<HomeGalleryToolsSection>(m_page)));
        // Card index 1 is the Compress tool.
        click(section->cards().at(1));  // Compress
        pickFromHistory("Road clip");
        GalleryMediaActionSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = top<GalleryMediaActionSheet>()));
        // The sheet is expected to open at the default level of 55%.
        QCOMPARE(sheet->levelText(), "55%");
        click(sheet->actionButton());
        const QString saved = saveResult();
        QVERIFY(!saved.isEmpty());
        QVERIFY(QFileInfo(saved).size() > 0);
        // The message gives both sizes when the compressed file is not smaller than the input.
        QVERIFY2(QFileInfo(saved).size() < QFileInfo(m_video).size(),
                 qPrintable(QString("%1 >= %2").arg(QFileInfo(saved).size()).arg(QFileInfo(m_video).size())));
        // Only the first line of the probe output is compared, which is the first stream's codec.
        QCOMPARE(MediaFixtures::probe(saved, "stream=codec_name").section('\n', 0, 0), "codec_name=h264");
        // Allows 0.2 s of drift from the 2 s source.
        QVERIFY(qAbs(seconds(saved) - 2.0) < 0.2);
        QVERIFY(QFileInfo::exists(m_video));  // the input stays as it was
    }

    void trimAudioFromAllTools() {
        HomeGalleryToolsSection* section = nullptr;
        QTRY_VERIFY((section = visibleChild<HomeGalleryToolsSection>(m_page)));
        click(section->showAllButton());
        GalleryToolsPage* page = nullptr;
        QTRY_VERIFY((page = visibleChild<GalleryToolsPage>(m_page)));
        // On the all-tools page, index 3 is Trim. Choosing a card returns to the home tab, where
        // the source sheet opens.
        click(page->cards().at(3));  // Trim
        QTRY_COMPARE(m_page->tab(), int(HomeTab::home));
        pickFromHistory("Road song");
        GalleryTrimSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = top<GalleryTrimSheet>()));
        // The duration is read only after the sheet has finished loading the media.
        QTRY_VERIFY(!sheet->isLoading());
        QVERIFY(qAbs(sheet->durationMs() - 2000) < 100);
        // A 500 to 1500 ms selection, which should give about 1.0 s, as the check at the end
        // allows within 0.1 s.
        sheet->setSelectedRange(500, 1500);
        click(sheet->trimButton());
        const QString saved = saveResult();
        QVERIFY(saved.endsWith(".mp3"));
        QVERIFY(QFileInfo(saved).size() > 0);
        QVERIFY2(QFileInfo(saved).size() < QFileInfo(m_audio).size(),
                 qPrintable(QString("%1 >= %2").arg(QFileInfo(saved).size()).arg(QFileInfo(m_audio).size())));
        QCOMPARE(MediaFixtures::probe(saved, "stream=codec_name"), "codec_name=mp3");
        QVERIFY2(qAbs(seconds(saved) - 1.0) < 0.1, qPrintable(QString::number(seconds(saved))));
    }

    // Each card of the home section and of the all-tools tab asks for its tool's medium in the
    // running app; the show-all link opens the tab.
    void everyToolFromBothPlaces_data() {
        QTest::addColumn<bool>("fromTab");
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("options");
        // Entry i gives the source sheet's title and option count for card i. The home section has
        // cards 0 to 2 and the tab has 0 to 4, so the table has 8 rows.
        const QList<std::pair<QString, int>> tools = {{"Choose media to convert", 3},
                                                      {"Choose media to compress", 3},
                                                      {"Choose video to remove audio", 2},
                                                      {"Choose media to trim", 3},
                                                      {"Choose video to watermark", 2}};
        for (int i = 0; i < 3; ++i) {
            QTest::addRow("home %d", i) << false << i << tools[i].first << tools[i].second;
        }
        for (int i = 0; i < 5; ++i) {
            QTest::addRow("tab %d", i) << true << i << tools[i].first << tools[i].second;
        }
    }
    void everyToolFromBothPlaces() {
        QFETCH(bool, fromTab);
        QFETCH(int, card);
        QFETCH(QString, title);
        QFETCH(int, options);
        HomeGalleryToolsSection* section = nullptr;
        QTRY_VERIFY((section = visibleChild<HomeGalleryToolsSection>(m_page)));
        // The home section is checked to have exactly three cards before any index is used.
        QCOMPARE(section->cards().size(), 3);
        if (fromTab) {
            click(section->showAllButton());
            QTRY_COMPARE(m_page->tab(), int(HomeTab::galleryTools));
            // Opening the tab by itself must not open a source sheet.
            QVERIFY(!top<GalleryMediaSourceSheet>());
            GalleryToolsPage* page = nullptr;
            QTRY_VERIFY((page = visibleChild<GalleryToolsPage>(m_page)));
            QCOMPARE(page->cards().size(), 5);
            click(page->cards().at(card));
            QTRY_COMPARE(m_page->tab(), int(HomeTab::home));
        } else {
            click(section->cards().at(card));
        }
        GalleryMediaSourceSheet* source = nullptr;
        QTRY_VERIFY((source = top<GalleryMediaSourceSheet>()));
        QCOMPARE(source->titleText(), title);
        QCOMPARE(source->optionCards().size(), options);
        // Only card 0 is tested with the desktop file dialog; the other rows close their sheet
        // with Escape.
        if (card == 0) {
            // The video option opens the desktop's file dialog with the video filter; a
            // cancelled dialog ends the run without a message.
            host()->hideCurrentSnackBar();
            click(source->optionCards().first());
            QFileDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = openFileDialog()));
            // Only the start of the first name filter is checked.
            QVERIFY(dialog->nameFilters().first().startsWith("Media (*.mp4 *.MP4 *.avi"));
            dialog->reject();
            QTRY_VERIFY(!openFileDialog());
            // A short wait so that any late route or snack bar would have appeared before the
            // checks below.
            QTest::qWait(50);
            QVERIFY(!host()->topRoute() || !host()->topRoute()->isShown());
            QCOMPARE(snackText(), QString());
        } else {
            // Escape goes to the focused widget, or to the sheet if nothing has focus. The polled
            // check then confirms the sheet closed, so the next data row starts from a bare home
            // page.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : source,
                            Qt::Key_Escape);
            QTRY_VERIFY(!top<GalleryMediaSourceSheet>());
        }
    }
};

QTEST_MAIN(GalleryRoadTest)
#include "tst_gallery_road.moc"
