/*
 * Runs a real VideoEditorPage in a shown view harness, with a fake FFmpeg runner and a scripted
 * video controller. It checks that wheel turns over the watermark card's position combo box and
 * size slider scroll the options scroll area and leave the watermark unchanged. initTestCase
 * creates a one-byte file as the video the page opens. The test then fixes a watermark text and
 * position, turns the wheel over each control, first without and then with focus, and re-reads the
 * watermark state after every turn. It ends by checking that the Down key still changes the
 * position.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "editor_fakes.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_card.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

// Scrolling the video editor's options with the wheel over the watermark's position list and
// size slider scrolls the options and changes neither, also once the user has clicked them (they
// then have the focus); the keyboard still picks in the list.
class VideoEditorWheelTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_video;

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
        QVERIFY(m_dir.isValid());
        // The file lives in the temporary directory, so it is removed when m_dir is destroyed at
        // the end of the run.
        m_video = m_dir.filePath(QStringLiteral("holiday.mp4"));
        QFile file(m_video);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    void wheelScrollsTheOptions() {
        FakeFFmpegRunner runner;
        auto harness = ViewHarness::shown(QSize(720, 640));
        VideoEditorServices services;
        services.ffmpeg = &runner;
        services.createVideoController = ScriptedVideoController::factory(75678);
        const QString docs = m_dir.filePath(QStringLiteral("docs"));
        // The documents and temporary folders both point at the same path inside the temporary
        // directory. The clock always returns 1, so any time-based value is the same on every run.
        services.documentsFolder = [docs] { return docs; };
        services.temporaryFolder = [docs] { return docs; };
        services.currentTimeMs = [] { return qint64(1); };
        auto* page = new VideoEditorPage(m_video, false, {}, {}, services);
        harness->setPage(page);
        // QTRY_VERIFY polls until the page reports the video ready or the default timeout expires,
        // so the checks below never run against a half-built page.
        QTRY_VERIFY(page->isVideoInitialized());
        page->watermarkTextController()->setText(QStringLiteral("Klipvane"));
        page->watermarkState()->setWatermarkPosition(WatermarkPosition::bottomRight);
        settleViews();

        auto* options = qobject_cast<QScrollArea*>(page->optionsPanel());
        QVERIFY(options);
        auto* card = page->findChild<WatermarkCard*>();
        QVERIFY(card);
        QComboBox* positions = card->positionList();
        QSlider* size = card->sizeSlider();
        QVERIFY(positions->isVisible() && size->isVisible());
        const double sizeBefore = page->watermarkState()->watermark().size;
        QScrollBar* bar = options->verticalScrollBar();
        // With a zero maximum the options would not scroll at all, and every "the page moved"
        // check below would mean nothing.
        QVERIFY(bar->maximum() > 0);

        // Down over the list, up over the slider: the page moves, the settings stay.
        const struct {
            QWidget* control;
            int notches;
        } turns[] = {{positions, -1}, {positions, -1}, {size, 1}, {positions, 1}};
        for (const auto& turn : turns) {
            // Each turn starts at the end that leaves room to move. For -1 the bar is set to 0 so
            // the value can rise; for +1 it is set to the maximum so it can fall.
            bar->setValue(turn.notches < 0 ? 0 : bar->maximum());
            const int before = bar->value();
            UiTestKit::wheel(turn.control, turn.notches);
            QCOMPARE(page->watermarkState()->watermark().position, WatermarkPosition::bottomRight);
            QCOMPARE(page->watermarkState()->watermark().size, sizeBefore);
            QVERIFY2(turn.notches < 0 ? bar->value() > before : bar->value() < before,
                     qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(bar->value())));
            // A wheel turn must not hand focus to the control under the pointer.
            QVERIFY(!turn.control->hasFocus());
        }

        // Picked with the mouse, the list has the focus and still passes the wheel to the page;
        // the same after a click on the slider. The keyboard still edits.
        QApplication::setActiveWindow(harness->window.get());
        UiTestKit::click(positions);
        QTRY_VERIFY(positions->view()->isVisible());
        // The list ignores a release that follows its opening within a double-click's time.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QAbstractItemView* list = positions->view();
        // Row 0 is clicked, and the next check expects it to be topLeft, so a change in the list's
        // order breaks this test.
        const QRect topLeft = list->visualRect(list->model()->index(0, 0));
        UiTestKit::click(list->viewport(), topLeft.center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(page->watermarkState()->watermark().position, WatermarkPosition::topLeft);
        QTRY_VERIFY(positions->hasFocus());
        UiTestKit::click(size);
        QVERIFY(size->hasFocus());
        const double clickedSize = page->watermarkState()->watermark().size;
        for (QWidget* control : {static_cast<QWidget*>(positions), static_cast<QWidget*>(size)}) {
            // Focus is set again on each control because the previous loop pass may have moved it
            // elsewhere.
            control->setFocus(Qt::MouseFocusReason);
            for (int notches : {-1, 1}) {
                // Starting in the middle leaves room to scroll both up and down from the same
                // value.
                bar->setValue(bar->maximum() / 2);
                const int before = bar->value();
                UiTestKit::wheel(control, notches);
                QCOMPARE(page->watermarkState()->watermark().position, WatermarkPosition::topLeft);
                QCOMPARE(page->watermarkState()->watermark().size, clickedSize);
                QVERIFY2(notches < 0 ? bar->value() > before : bar->value() < before,
                         qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(bar->value())));
            }
        }
        positions->setFocus(Qt::TabFocusReason);
        // With focus from the keyboard, Down moves to the entry after topLeft, which is expected
        // to be topCenter.
        QTest::keyClick(positions, Qt::Key_Down);
        QCOMPARE(page->watermarkState()->watermark().position, WatermarkPosition::topCenter);
    }
};

// QTEST_MAIN creates a full QApplication, which this test needs because it shows widgets.
QTEST_MAIN(VideoEditorWheelTest)
#include "tst_video_editor_wheel.moc"
