// What the video editor holds while open and what it keeps once left: the editor page with the
// real player (Qt Multimedia over GStreamer, on its own thread) on an 8 s 640x360 clip made with
// lavfi at start. First where one open editor's memory goes (RSS after each step of bringing a
// player up on its own, then of the page), then 20 rounds of opening the editor, waiting for its
// first frame and leaving it, with the RSS after each round.
// Usage: bench_video_editor_memory [rounds=20]
// Runs on the platform QT_QPA_PLATFORM names (offscreen unless set); the figures say which.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/pages/video_editor_services.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "platform/media/qt_video_controller.h"
#include "platform/media/threaded_media_player.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"

namespace {
// A field of /proc/self/status in MB: "VmRSS:", "RssAnon:" (heap, stacks), "RssFile:" (mapped
// libraries and files).
double statusMb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
}

double rssMb() {
    return statusMb("VmRSS:");
}

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

// Runs the event loop until `done` or `limitMs`; false on the limit.
bool spinUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Waits until every player thread has ended and the deferred deletions are done.
void waitForPlayersGone() {
    spinUntil([] { return ThreadedMediaPlayer::runningThreads() == 0; }, 15000);
    settle(300);
}

struct Resident {
    double total = 0;
    double anon = 0;
    double file = 0;
    static Resident now() { return {rssMb(), statusMb("RssAnon:"), statusMb("RssFile:")}; }
};

void step(const char* what, Resident& last) {
    const Resident now = Resident::now();
    std::printf("  %-50s %7.1f MB %+7.1f MB  (heap %+6.1f, mapped files %+6.1f)\n", what, now.total,
                now.total - last.total, now.anon - last.anon, now.file - last.file);
    std::fflush(stdout);
    last = now;
}

void start(const char* title, Resident& last) {
    last = Resident::now();
    std::printf("%s\n  %-50s %7.1f MB  (heap %.1f, mapped files %.1f)\n", title, "before", last.total,
                last.anon, last.file);
}

// The player alone, step by step: how much the player, its pipeline and its first frame take.
void playerSteps(const QString& clip) {
    Resident last;
    start("one player on its own (first use in this process):", last);
    {
        ThreadedMediaPlayer player(true);
        bool frame = false;
        QObject::connect(&player, &ThreadedMediaPlayer::videoFrameChanged, &player,
                         [&frame](const QVideoFrame& f) { frame = frame || f.isValid(); });
        player.setSource(QUrl::fromLocalFile(clip));
        spinUntil([&] {
            return player.mediaStatus() == QMediaPlayer::LoadedMedia ||
                   player.mediaStatus() == QMediaPlayer::InvalidMedia;
        });
        step("player, audio output, video sink and pipeline", last);
        player.pause();
        spinUntil([&] { return frame; });
        settle(200);
        step("first frame (paused, prerolled)", last);
        player.play();
        settle(1500);
        step("1.5 s of playback", last);
    }
    waitForPlayersGone();
    step("player destroyed, its thread ended", last);
}

struct Round {
    double open = 0;
    double left = 0;
    bool ok = false;
};

Round openAndLeave(OverlayHost* host, const QString& clip, bool reportSteps) {
    Round round;
    Resident last;
    if (reportSteps) {
        start("the editor page (first open):", last);
    }
    bool closed = false;
    auto* page = new VideoEditorPage(
        clip, false,
        [&closed](std::optional<EditorOutput>) -> QCoro::Task<> {
            closed = true;
            co_return;
        },
        {}, VideoEditorServices::current());
    host->setPage(page);
    QPointer<VideoEditorPage> alive(page);
    // Laid out and painted once before the player comes up.
    QCoreApplication::processEvents();
    if (reportSteps) {
        step("page built, laid out and painted (no player yet)", last);
    }
    round.ok = spinUntil([&] { return alive && alive->isVideoInitialized(); });
    settle(300);
    round.open = rssMb();
    if (reportSteps) {
        step("player up, first frame shown", last);
    }
    if (alive) {
        QTimer::singleShot(0, alive,
                           [alive] { spawn(alive->handleBackNavigation(), QStringLiteral("bench")); });
    }
    spinUntil([&] { return closed; }, 5000);
    host->setPage(new QWidget());
    waitForPlayersGone();
    round.left = rssMb();
    if (reportSteps) {
        step("left: page deleted, player thread ended", last);
    }
    return round;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    TestEnvironment environment;
    LocaleController::instance().setLocale(QStringLiteral("en"));
    QTemporaryDir dir;
    const QString clip = MediaFixtures::makeVideo(dir.filePath(QStringLiteral("clip.mp4")), 8.0, 640, 360);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    std::printf("platform %s, QT_XCB_GL_INTEGRATION=%s, load average %s\n",
                qPrintable(QGuiApplication::platformName()), qgetenv("QT_XCB_GL_INTEGRATION").constData(),
                loadAverage().constData());
    QWidget window;
    window.resize(960, 720);
    auto* host = new OverlayHost(&window);
    host->resize(window.size());
    window.show();
    settle(200);

    playerSteps(clip);
    QList<Round> results;
    for (int i = 0; i < rounds; ++i) {
        const Round round = openAndLeave(host, clip, i == 0);
        if (!round.ok) {
            std::fprintf(stderr, "round %d: the editor did not open the clip\n", i + 1);
            return 1;
        }
        results << round;
        std::printf("round %2d: open %7.1f MB, after leaving %7.1f MB\n", i + 1, round.open, round.left);
        std::fflush(stdout);
    }
    const double growth = results.last().left - results[1].left;
    std::printf(
        "growth from round 2 to round %d after leaving: %+.1f MB (goal < 10 MB: %s); per round %+.2f MB\n",
        rounds, growth, growth < 10 ? "met" : "not met", growth / (rounds - 2));
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
