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
// size slider scrolls the options and changes neither; once the user has chosen the list (it
// has the focus), the wheel picks in it as usual.
class VideoEditorWheelTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_video;

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
        QVERIFY(m_dir.isValid());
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
        services.documentsFolder = [docs] { return docs; };
        services.temporaryFolder = [docs] { return docs; };
        services.currentTimeMs = [] { return qint64(1); };
        auto* page = new VideoEditorPage(m_video, false, {}, {}, services);
        harness->setPage(page);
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
        QVERIFY(bar->maximum() > 0);

        // Down over the list, up over the slider: the page moves, the settings stay.
        const struct {
            QWidget* control;
            int notches;
        } turns[] = {{positions, -1}, {positions, -1}, {size, 1}, {positions, 1}};
        for (const auto& turn : turns) {
            bar->setValue(turn.notches < 0 ? 0 : bar->maximum());
            const int before = bar->value();
            UiTestKit::wheel(turn.control, turn.notches);
            QCOMPARE(page->watermarkState()->watermark().position, WatermarkPosition::bottomRight);
            QCOMPARE(page->watermarkState()->watermark().size, sizeBefore);
            QVERIFY2(turn.notches < 0 ? bar->value() > before : bar->value() < before,
                     qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(bar->value())));
            QVERIFY(!turn.control->hasFocus());
        }

        // Chosen with the keyboard, the list takes the wheel; the page stays.
        QApplication::setActiveWindow(harness->window.get());
        positions->setFocus(Qt::TabFocusReason);
        QVERIFY(positions->hasFocus());
        const int before = bar->value();
        UiTestKit::wheel(positions, 1);
        QCOMPARE(page->watermarkState()->watermark().position, WatermarkPosition::bottomCenter);
        QCOMPARE(bar->value(), before);
    }
};

QTEST_MAIN(VideoEditorWheelTest)
#include "tst_video_editor_wheel.moc"
