#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "editor_fakes.h"
#include "features/editor/domain/video_export_command.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/video_editor_preview.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_preview_layer.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/media/video_frame_view.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/logging/logger.h"
#include "platform/media/qt_video_controller.h"
#include "support/await_task.h"
#include "support/direction_checks.h"
#include "support/media_fixtures.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

namespace {
using Pick = std::function<bool(const QColor&)>;

bool isRed(const QColor& c) {
    return c.red() > 170 && c.green() < 90 && c.blue() < 90;
}

bool isGreen(const QColor& c) {
    return c.green() > 150 && c.red() < 100 && c.blue() < 100;
}

// The bounding box of the pixels `pick` takes, and how many there are.
QRect boxOf(const QImage& image, const Pick& pick, int* count = nullptr) {
    QRect box;
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (pick(image.pixelColor(x, y))) {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
        }
    }
    if (count) {
        *count = n;
    }
    return box;
}

QString text(const QRectF& r) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

// The first frame of a file as ffmpeg decodes it, in raw RGB: turned upright by its display
// matrix when `turned`, else as stored.
QImage firstFrame(const QString& path, bool turned, const QString& rawPath) {
    int width = MediaFixtures::probeStream(path, QStringLiteral("v:0"), QStringLiteral("width")).toInt();
    int height = MediaFixtures::probeStream(path, QStringLiteral("v:0"), QStringLiteral("height")).toInt();
    if (width <= 0 || height <= 0) {
        return {};
    }
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")};
    if (!turned) {
        arguments << QStringLiteral("-noautorotate");
    } else if (const QString rotation =
                   MediaFixtures::probe(path, QStringLiteral("stream_side_data=rotation"))
                       .section(QLatin1Char('='), 1);
               !rotation.isEmpty() && qAbs(rotation.toInt()) % 180 == 90) {
        std::swap(width, height);  // a quarter turn (a mirror keeps the shape)
    }
    arguments << QStringLiteral("-i") << path << QStringLiteral("-map") << QStringLiteral("0:v:0")
              << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-f")
              << QStringLiteral("rawvideo") << QStringLiteral("-pix_fmt") << QStringLiteral("rgb24")
              << rawPath;
    if (!MediaFixtures::run(QStringLiteral("ffmpeg"), arguments)) {
        return {};
    }
    QFile file(rawPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != qsizetype(width) * height * 3) {
        return {};
    }
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        memcpy(image.scanLine(y), bytes.constData() + qsizetype(y) * width * 3, size_t(width) * 3);
    }
    return image;
}

// The editor page on a harness of its own, with the real player and the real ffmpeg.
struct OpenEditor {
    std::unique_ptr<ViewHarness> harness;
    VideoEditorPage* page = nullptr;
    QList<std::optional<QString>> closes;
};
}  // namespace

// A phone's portrait clip is stored sideways (1920x1080) with a display matrix that turns it a
// quarter; the player and ffmpeg show it upright. The editor measures the upright picture: the
// preview shows it upright, the nine positions and the drag lie in it, and the export burns the
// mark where the preview showed it, inside the upright output frame.
class TestVideoEditorRotatedClip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
        prepareViewTests();
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QVERIFY(m_dir.isValid());
        // Dark blue with a red block in the stored top-left corner, so the way the picture is
        // turned shows.
        const QString marked = QStringLiteral(
            "color=c=0x183060:size=320x180:rate=10:duration=1,drawbox=x=0:y=0:w=80:h=60:color=red:t=fill");
        for (const int rotation : {0, 90, 270}) {
            const QString clip = MediaFixtures::makeRotatedVideo(
                m_dir.filePath(QStringLiteral("phone_%1.mp4").arg(rotation)), rotation, marked);
            QVERIFY2(!clip.isEmpty(), "no display matrix could be written");
            m_clips.insert(rotation, clip);
        }
        // A front camera's clip: the matrix mirrors it, and ffmpeg writes it mirrored.
        const QString mirrored =
            MediaFixtures::makeMirroredVideo(m_dir.filePath(QStringLiteral("front.mp4")), marked);
        QVERIFY2(!mirrored.isEmpty(), "no mirroring display matrix could be written");
        m_clips.insert(kMirrored, mirrored);
        // 4:3 pixels: stored 240x180, shown 320x180 (as 1440x1080 is shown 1920x1080).
        const QString squeezed = QStringLiteral(
            "color=c=0x183060:size=240x180:rate=10:duration=1,"
            "drawbox=x=0:y=0:w=60:h=60:color=red:t=fill,setsar=4/3");
        for (const int rotation : {0, 90}) {
            const QString clip = MediaFixtures::makeRotatedVideo(
                m_dir.filePath(QStringLiteral("anamorphic_%1.mp4").arg(rotation)), rotation, squeezed);
            QVERIFY2(!clip.isEmpty(), "no display matrix could be written");
            QCOMPARE(MediaFixtures::probeStream(clip, QStringLiteral("v:0"),
                                                QStringLiteral("sample_aspect_ratio")),
                     QStringLiteral("4:3"));
            m_clips.insert(kAnamorphic + rotation, clip);
        }
        m_pattern =
            MediaFixtures::makeRotatedVideo(m_dir.filePath(QStringLiteral("pattern_90.mp4")), 90,
                                            QStringLiteral("testsrc=size=320x180:rate=10:duration=1"));
        QVERIFY(!m_pattern.isEmpty());
        QImage logo(64, 64, QImage::Format_RGB32);
        logo.fill(QColor(0, 255, 0));
        m_logo = m_dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(logo.save(m_logo));
        m_manager = std::make_unique<FFmpegSessionManager>();
    }

    void cleanup() { prepareViewTests(); }

    // The preview shows the clip as ffmpeg writes it and players show it: the page's picture
    // size, the preview's shape and the painted frame (the red block stands where ffmpeg's
    // upright frame has it). A mirroring matrix is a mirror, not a half turn; 4:3 pixels are
    // shown 4:3 wide.
    void thePreviewShowsTheClipUpright_data() {
        QTest::addColumn<int>("clip");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("0") << 0 << 0 << false << QSize(320, 180);
        QTest::newRow("90") << 90 << 90 << false << QSize(180, 320);
        QTest::newRow("270") << 270 << 270 << false << QSize(180, 320);
        QTest::newRow("mirrored") << kMirrored << 0 << true << QSize(320, 180);
        QTest::newRow("anamorphic") << kAnamorphic << 0 << false << QSize(320, 180);
        QTest::newRow("anamorphic 90") << kAnamorphic + 90 << 90 << false << QSize(135, 240);
    }
    void thePreviewShowsTheClipUpright() {
        QFETCH(int, clip);
        QFETCH(int, rotation);
        QFETCH(bool, mirrored);
        QFETCH(QSize, shown);
        const auto editor = open(m_clips.value(clip));
        QVERIFY(editor);
        VideoEditorPage* page = editor->page;
        QCOMPARE(page->videoController()->displayRotation(), rotation);
        QCOMPARE(page->videoController()->displayMirrored(), mirrored);
        QCOMPARE(page->videoController()->videoSize(), shown);
        const QSizeF preview = *page->previewSize();
        QVERIFY2(qAbs(preview.width() / preview.height() - double(shown.width()) / shown.height()) < 0.02,
                 qPrintable(QStringLiteral("%1x%2").arg(preview.width()).arg(preview.height())));
        QCOMPARE(page->preview()->videoRect().size(), preview.toSize());

        // ffmpeg's upright frame, in its own pixels: where the block lies is a share of it.
        const QImage reference =
            firstFrame(m_clips.value(clip), true, m_dir.filePath(QStringLiteral("in.rgb")));
        QVERIFY(!reference.isNull());
        VideoFrameView* view = page->preview()->frameView();
        QTRY_VERIFY(!page->videoController()->currentFrame().toImage().isNull());
        const QImage painted = view->grab().toImage();
        const QRect picture = view->pictureRect();
        QVERIFY(!picture.isEmpty());
        const qreal ratio = painted.devicePixelRatio();
        const QRect redShown = boxOf(painted, isRed);
        const QRect redThere = boxOf(reference, isRed);
        QVERIFY(!redShown.isEmpty() && !redThere.isEmpty());
        // Where the block's centre lies across and down the picture, in both.
        const QPointF shownAt((redShown.center().x() / ratio - picture.x()) / picture.width(),
                              (redShown.center().y() / ratio - picture.y()) / picture.height());
        const QPointF thereAt(double(redThere.center().x()) / reference.width(),
                              double(redThere.center().y()) / reference.height());
        QVERIFY2(qAbs(shownAt.x() - thereAt.x()) < 0.06 && qAbs(shownAt.y() - thereAt.y()) < 0.06,
                 qPrintable(QStringLiteral("preview %1,%2, ffmpeg %3,%4")
                                .arg(shownAt.x())
                                .arg(shownAt.y())
                                .arg(thereAt.x())
                                .arg(thereAt.y())));
    }

    // 4:3 pixels, as stored and turned a quarter: the mark burnt into the output lies and
    // measures, once a player stretches the output's pixels, as the preview showed it.
    void anAnamorphicMarkIsShownAsPreviewed_data() {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("position");
        for (const int rotation : {0, 90}) {
            for (const WatermarkPosition position :
                 {WatermarkPosition::topLeft, WatermarkPosition::bottomRight}) {
                QTest::addRow("%d %s", rotation, qPrintable(watermarkPositionName(position)))
                    << rotation << int(position);
            }
        }
    }
    void anAnamorphicMarkIsShownAsPreviewed() {
        QFETCH(int, rotation);
        QFETCH(int, position);
        const auto editor = open(m_clips.value(kAnamorphic + rotation));
        QVERIFY(editor);
        const QRectF shown = placeLogo(editor->page, 60, WatermarkPosition(position));
        QVERIFY(!shown.isEmpty());
        const QSizeF preview = *editor->page->previewSize();

        QString output;
        const QImage stored = exportAndDecode(*editor, &output);
        QVERIFY(!stored.isNull());
        // As a player shows it: each stored pixel stretched by the output's pixel shape.
        const QStringList aspect =
            MediaFixtures::probeStream(output, QStringLiteral("v:0"), QStringLiteral("sample_aspect_ratio"))
                .split(QLatin1Char(':'));
        QCOMPARE(aspect.size(), 2);
        const double pixel = aspect[1].toDouble() > 0 && aspect[0].toDouble() > 0
                                 ? aspect[0].toDouble() / aspect[1].toDouble()
                                 : 1.0;
        const QImage frame = stored.scaled(qRound(stored.width() * pixel), stored.height(),
                                           Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const double shape = double(frame.width()) / frame.height();
        QVERIFY2(qAbs(shape - preview.width() / preview.height()) < 0.03,
                 qPrintable(QStringLiteral("output shown %1x%2").arg(frame.width()).arg(frame.height())));
        checkMarkAt(frame, shown, preview);
    }

    // An MP4 whose streams begin after zero opens: 1.5 s late (the player prerolls no picture
    // over the gap; ffmpeg gives the first) and 10 minutes late, as a cut of a live stream
    // keeps the stream's clock (the player refuses it; it plays a copy from the media's start).
    // Its times count from the media's start, and a cut of 1.234-2.345 s is that long.
    void aClipThatStartsLateOpensAndCutsFromItsStart_data() {
        QTest::addColumn<double>("offset");
        QTest::newRow("1.5 s") << 1.5;
        QTest::newRow("10 min") << 600.0;
    }
    void aClipThatStartsLateOpensAndCutsFromItsStart() {
        QFETCH(double, offset);
        const QString clip = lateClip(offset);
        QVERIFY(!clip.isEmpty());
        const double start = MediaFixtures::probe(clip, QStringLiteral("format=start_time"))
                                 .section(QLatin1Char('='), 1)
                                 .toDouble();
        QVERIFY2(qAbs(start - offset) < 0.1, qPrintable(QString::number(start)));
        const auto editor = open(clip);
        QVERIFY2(editor, "the editor did not open the clip");
        VideoEditorPage* page = editor->page;
        QVERIFY2(qAbs(page->videoDurationMs() - 3000) <= 100,
                 qPrintable(QString::number(page->videoDurationMs())));
        QCOMPARE(page->trimEndMs(), page->videoDurationMs());
        QVERIFY(!page->videoController()->currentFrame().toImage().isNull());
        QCOMPARE(page->videoController()->positionMs(), qint64(0));
        page->setTrimRange(1234, 2345);
        QString output;
        QVERIFY(!exportAndDecode(*editor, &output).isNull());
        const double seconds = MediaFixtures::probe(output).section(QLatin1Char('='), 1).toDouble();
        QVERIFY2(seconds > 0.9 && seconds < 1.5, qPrintable(QString::number(seconds)));
    }

    // A file no player nor ffmpeg can open, or one gone: the page says so plainly and offers
    // the way back, instead of a progress indicator that never ends.
    void aFileThatCannotBeOpenedSaysSoWithAWayBack_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("not a video") << true;
        QTest::newRow("gone") << false;
    }
    void aFileThatCannotBeOpenedSaysSoWithAWayBack() {
        QFETCH(bool, exists);
        const QString clip = exists ? brokenClip() : m_dir.filePath(QStringLiteral("gone.mp4"));
        auto editor = start(clip);
        VideoEditorPage* page = editor->page;
        QWidget* back = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((back = page->findChild<QWidget*>(QStringLiteral("loadFailureBack"))),
                                 30000);
        QVERIFY(!page->isVideoInitialized());
        QTRY_VERIFY(back->isVisible());
        for (auto* progress : page->findChildren<CircularProgress*>()) {
            QVERIFY(!progress->isVisible());
        }
        auto* message = page->findChild<AppText*>(QStringLiteral("loadFailureMessage"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("This video can't be opened."));
        // The keyboard reaches the way back, and it leaves the editor without an output.
        QVERIFY(back->focusPolicy() & Qt::TabFocus);
        back->setFocus();
        QTest::keyClick(back, Qt::Key_Return);
        QTRY_COMPARE(editor->closes.size(), 1);
        QVERIFY(!editor->closes.first());
    }

    // Each of the nine positions, for a clip as stored and turned either way: the mark lies in
    // a frame of the output where the preview showed it, scaled to the upright frame.
    void everyPositionLandsWhereThePreviewShowsIt_data() {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("position");
        for (const int rotation : {0, 90, 270}) {
            for (int position = 0; position < 9; ++position) {
                QTest::addRow("%d %s", rotation,
                              qPrintable(watermarkPositionName(WatermarkPosition(position))))
                    << rotation << position;
            }
        }
    }
    void everyPositionLandsWhereThePreviewShowsIt() {
        QFETCH(int, rotation);
        QFETCH(int, position);
        const auto editor = open(m_clips.value(rotation));
        QVERIFY(editor);
        const QRectF shown = placeLogo(editor->page, 40, WatermarkPosition(position));
        QVERIFY(!shown.isEmpty());
        const QSizeF preview = *editor->page->previewSize();

        const QImage frame = exportAndDecode(*editor);
        const QSize upright = rotation == 0 ? QSize(320, 180) : QSize(180, 320);
        QCOMPARE(frame.size(), upright);
        checkMarkAt(frame, shown, preview);
    }

    // A player that misses the turn (the preview stays in the stored shape): the export still
    // puts the whole mark inside the upright frame, in the corner asked for, never past it.
    void aMarkNeverLandsOutsideTheFrame() {
        ScriptedVideoController::made().clear();
        const auto editor = open(m_clips.value(90), ScriptedVideoController::factory(1000));
        QVERIFY(editor);
        VideoEditorPage* page = editor->page;
        QCOMPARE(page->videoController()->videoSize(), QSize(320, 180));
        page->watermarkState()->applyPickedImage(m_logo);
        page->watermarkState()->setWatermarkSize(40);
        page->watermarkState()->setWatermarkPosition(WatermarkPosition::bottomRight);
        const QImage frame = exportAndDecode(*editor);
        QCOMPARE(frame.size(), QSize(180, 320));
        int count = 0;
        const QRect burnt = boxOf(frame, isGreen, &count);
        QVERIFY2(count > 100, qPrintable(QString::number(count)));
        QVERIFY2(QRect(QPoint(0, 0), frame.size()).contains(burnt), qPrintable(text(burnt)));
        QVERIFY2(burnt.center().x() > frame.width() / 2 && burnt.center().y() > frame.height() / 2,
                 qPrintable(text(burnt)));
    }

    // The overlay filter itself keeps the mark inside the frame it meets: a place worked out
    // for the stored shape (right of a 180 wide upright frame) ends at the right edge.
    void theFilterKeepsTheMarkInsideTheFrameItMeets() {
        QImage mark(30, 30, QImage::Format_RGB32);
        mark.fill(QColor(0, 255, 0));
        const QString markPath = m_dir.filePath(QStringLiteral("mark.png"));
        QVERIFY(mark.save(markPath));
        VideoExportCommand::Settings settings;
        settings.inputPath = m_clips.value(90);
        settings.trimEndMs = 1000;
        settings.formatKey = QStringLiteral("MP4");
        settings.overlay = VideoExportCommand::Overlay{markPath, 250, 140};
        settings.outputPath = m_dir.filePath(QStringLiteral("filter_guard.mp4"));
        const FFmpegSessionResult result = awaitTask(m_manager->execute(VideoExportCommand::build(settings)));
        QVERIFY2(result.isSuccess(), qPrintable(result.logs));
        const QImage frame =
            firstFrame(settings.outputPath, false, m_dir.filePath(QStringLiteral("guard.rgb")));
        QCOMPARE(frame.size(), QSize(180, 320));
        int count = 0;
        const QRect burnt = boxOf(frame, isGreen, &count);
        QVERIFY2(count > 600, qPrintable(QString::number(count)));
        QVERIFY2(qAbs(burnt.right() - 179) <= 1 && qAbs(burnt.top() - 140) <= 2, qPrintable(text(burnt)));
    }

    // A drag in the upright preview: the mark follows it into the upright output.
    void aDraggedMarkLandsWhereItWasDropped() {
        const auto editor = open(m_clips.value(270));
        QVERIFY(editor);
        VideoEditorPage* page = editor->page;
        page->watermarkState()->applyPickedImage(m_logo);
        page->watermarkState()->setWatermarkSize(40);
        page->watermarkState()->setWatermarkPosition(WatermarkPosition::topLeft);
        auto* box = page->findChild<WatermarkPreviewBox*>();
        QTRY_VERIFY(box && box->isVisible());
        const QSizeF preview = *page->previewSize();
        QVERIFY(preview.height() > preview.width());
        // Down most of the tall preview and a little to the right.
        const QPoint start = box->rect().center();
        QTest::mousePress(box, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start),
                         box->mapToGlobal(QPointF(start + QPoint(25, 200))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(box, &move);
        QTest::mouseRelease(box, Qt::LeftButton, {}, start);
        QCOMPARE(page->watermarkPosition(), WatermarkPosition::custom);
        QTRY_VERIFY(box->geometry().y() > 150);
        const QRectF shown(box->geometry());

        const QImage frame = exportAndDecode(*editor);
        QCOMPARE(frame.size(), QSize(180, 320));
        checkMarkAt(frame, shown, preview);
    }

    // The editor with a turned clip, drawn at the usual widths in both themes and three
    // languages; the mark at the bottom right stays there in Arabic (a place in the picture,
    // not in the reading direction).
    void render_data() { ViewRows::addWidthThemeLocaleRows(); }
    void render() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, locale);
        const auto editor = open(m_pattern, QtVideoController::factory(), QSize(width, 720), dark, locale);
        QVERIFY(editor);
        VideoEditorPage* page = editor->page;
        page->watermarkTextController()->setText(QStringLiteral("Klipvane"));
        page->watermarkState()->applyPickedImage(m_logo);
        page->watermarkState()->setWatermarkSize(40);
        auto* box = page->findChild<WatermarkPreviewBox*>();
        QTRY_VERIFY(box && box->isVisible());
        const QRect video = page->preview()->videoRect();
        QVERIFY2(video.height() > video.width(), qPrintable(text(video)));
        QVERIFY(QRect(QPoint(0, 0), video.size()).contains(box->geometry()));
        QVERIFY2(box->geometry().center().x() > video.width() / 2, qPrintable(text(box->geometry())));
        QVERIFY2(box->geometry().center().y() > video.height() / 2, qPrintable(text(box->geometry())));
        editor->harness->shot(QStringLiteral("video_editor_rotated_%1_%2_%3.png")
                                  .arg(locale)
                                  .arg(width)
                                  .arg(ViewRows::themeName(dark)));
    }

    // A mirrored and an anamorphic clip as they open, one that begins 10 minutes late, and a
    // file that cannot be opened.
    void renderShapes_data() {
        QTest::addColumn<int>("clip");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("locale");
        for (const auto& [clip, name] :
             {std::pair{kMirrored, "mirrored"}, std::pair{kAnamorphic, "anamorphic"},
              std::pair{kLate, "late"}, std::pair{kBroken, "cannot_open"}}) {
            for (const char* locale : {"en", "de", "ar"}) {
                ViewRows::forEachWidthAndTheme([&, locale](int width, bool dark) {
                    QTest::addRow("%s %s %d %s", name, locale, width, ViewRows::themeName(dark))
                        << clip << width << dark << QString::fromLatin1(locale);
                });
            }
        }
    }
    void renderShapes() {
        QFETCH(int, clip);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, locale);
        const QString name = clip == kMirrored     ? QStringLiteral("mirrored")
                             : clip == kAnamorphic ? QStringLiteral("anamorphic")
                             : clip == kLate       ? QStringLiteral("late")
                                                   : QStringLiteral("cannot_open");
        std::unique_ptr<OpenEditor> editor;
        if (clip == kBroken) {
            editor = start(brokenClip(), QSize(width, 720), dark, locale);
            QTRY_VERIFY_WITH_TIMEOUT(editor->page->loadFailure().has_value(), 30000);
            settleViews();
        } else {
            const QString path = clip == kLate ? lateClip(600) : m_clips.value(clip);
            editor = open(path, QtVideoController::factory(), QSize(width, 720), dark, locale);
            QVERIFY(editor);
            editor->page->watermarkTextController()->setText(QStringLiteral("Klipvane"));
            auto* box = editor->page->findChild<WatermarkPreviewBox*>();
            QTRY_VERIFY(box && box->isVisible());
            QTRY_VERIFY(!editor->page->videoController()->currentFrame().toImage().isNull());
        }
        editor->harness->shot(QStringLiteral("video_editor_%1_%2_%3_%4.png")
                                  .arg(name, locale)
                                  .arg(width)
                                  .arg(ViewRows::themeName(dark)));
    }

private:
    static constexpr int kMirrored = 1000;
    static constexpr int kAnamorphic = 2000;
    static constexpr int kBroken = 3000;
    static constexpr int kLate = 4000;

    // The green logo at `size` and `position` over the preview: where the box shows (empty
    // when it never showed).
    QRectF placeLogo(VideoEditorPage* page, double size, WatermarkPosition position) {
        page->watermarkState()->applyPickedImage(m_logo);
        page->watermarkState()->setWatermarkSize(size);
        page->watermarkState()->setWatermarkPosition(position);
        auto* box = page->findChild<WatermarkPreviewBox*>();
        if (!box || !QTest::qWaitFor([box] { return box->isVisible(); }, 5000)) {
            return {};
        }
        return QRectF(box->geometry());
    }

    // A 3 s clip with sound whose media begin `offset` seconds after zero (made once).
    QString lateClip(double offset) {
        const QString path = m_dir.filePath(QStringLiteral("late_%1.mp4").arg(offset));
        return QFile::exists(path) ? path : MediaFixtures::makeLateStartVideo(path, offset, 3);
    }

    // Bytes under a video's name that nothing reads as media.
    QString brokenClip() {
        const QString path = m_dir.filePath(QStringLiteral("broken.mp4"));
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(4096, 'k'));
        }
        return path;
    }

    // The editor on a harness of its own, without waiting for anything.
    std::unique_ptr<OpenEditor> start(const QString& clip, QSize size = QSize(900, 1000), bool dark = false,
                                      const QString& language = QStringLiteral("en"),
                                      VideoControllerFactory players = QtVideoController::factory()) {
        auto editor = std::make_unique<OpenEditor>();
        editor->harness = std::make_unique<ViewHarness>(size);
        editor->harness->useTheme(dark);
        DirectionChecks::useLanguage(editor->harness->window.get(), language);
        VideoEditorServices services =
            videoEditorServicesIn(m_dir.path(), m_manager.get(), std::move(players));
        OpenEditor* raw = editor.get();
        editor->page = new VideoEditorPage(
            clip, false,
            [raw](std::optional<EditorOutput> output) -> QCoro::Task<> {
                raw->closes.append(outputPathOf(output));
                co_return;
            },
            {}, services);
        editor->harness->setPage(editor->page);
        editor->harness->window->show();
        return editor;
    }

    std::unique_ptr<OpenEditor> open(const QString& clip,
                                     VideoControllerFactory players = QtVideoController::factory(),
                                     QSize size = QSize(900, 1000), bool dark = false,
                                     const QString& language = QStringLiteral("en")) {
        auto editor = start(clip, size, dark, language, std::move(players));
        if (!QTest::qWaitFor([&] { return editor->page->isVideoInitialized(); }, 20000) ||
            !QTest::qWaitFor([&] { return editor->page->previewSize().has_value(); }, 5000)) {
            return nullptr;
        }
        settleViews();
        return editor;
    }

    // Exports and decodes the output's first frame as stored (an upright output carries no
    // turn of its own).
    QImage exportAndDecode(OpenEditor& editor, QString* outputPath = nullptr) {
        QSignalSpy finished(editor.page, &VideoEditorPage::exportFinished);
        spawn(editor.page->exportVideo());
        if (!QTest::qWaitFor([&] { return finished.size() == 1; }, 60000) || editor.closes.size() != 1 ||
            !editor.closes.first()) {
            qWarning("the export did not succeed");
            return {};
        }
        const QString output = *editor.closes.first();
        if (outputPath) {
            *outputPath = output;
        }
        if (!MediaFixtures::probe(output, QStringLiteral("stream_side_data=rotation")).isEmpty()) {
            qWarning("the output is turned again when shown");
            return {};
        }
        return firstFrame(output, false, m_dir.filePath(QStringLiteral("out.rgb")));
    }

    // The green logo in `frame` fills the box the preview showed (`shown` in a preview of
    // `preview`), scaled to the frame.
    static void checkMarkAt(const QImage& frame, const QRectF& shown, const QSizeF& preview) {
        const double scale = frame.width() / preview.width();
        const QRectF expected(shown.x() * scale, shown.y() * scale, shown.width() * scale,
                              shown.height() * scale);
        int count = 0;
        const QRect burnt = boxOf(frame, isGreen, &count);
        const QString where = QStringLiteral("mark %1, preview's %2 in a frame of %3x%4")
                                  .arg(text(burnt), text(expected))
                                  .arg(frame.width())
                                  .arg(frame.height());
        QVERIFY2(count > expected.width() * expected.height() / 2, qPrintable(where));
        QVERIFY2(QRect(QPoint(0, 0), frame.size()).contains(burnt), qPrintable(where));
        const double slack = 3;
        QVERIFY2(qAbs(burnt.left() - expected.left()) <= slack &&
                     qAbs(burnt.top() - expected.top()) <= slack &&
                     qAbs(burnt.right() + 1 - expected.right()) <= slack &&
                     qAbs(burnt.bottom() + 1 - expected.bottom()) <= slack,
                 qPrintable(where));
    }

    QTemporaryDir m_dir;
    QHash<int, QString> m_clips;
    QString m_pattern;
    QString m_logo;
    std::unique_ptr<FFmpegSessionManager> m_manager;
};

QTEST_MAIN(TestVideoEditorRotatedClip)
#include "tst_video_editor_rotated_clip.moc"
