// The audio editor's export, from the Export click to the updated history record, against the
// same ffmpeg run by hand: a 3 min stereo MP3 converted to FLAC (the run the editor proves,
// renames into place and hands to the record). Goal: page <= 1.10 x by hand + 150 ms. While the
// page exports, a 1 ms timer measures the longest gap of the UI event loop; the first export of
// the process is reported apart.
//
//   ./build/bench/bench_audio_editor_export [pairs=5]
//   KLIPVANE_BENCH_GAPS=1 ...   # also lists each UI gap over 33 ms
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "features/editor/domain/audio_export_plan.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/haptics/haptic_feedback.h"
#include "platform/logging/logger.h"
#include "platform/media/audio_preview_player.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "ui_gap_meter.h"

namespace {
// A player that loads and knows no length: the page reads it with a probe, as for a file the
// player cannot measure. Nothing plays; the bench measures the export.
class SilentPlayer : public AudioPreviewPlayer {
public:
    // Reports Ready and signals the change without opening the file, so anything waiting on the
    // player state goes on at once, and durationMs stays 0 whatever was loaded.
    QCoro::Task<> setFilePath(QString) override {
        m_state = ProcessingState::Ready;
        Q_EMIT playerStateChanged();
        co_return;
    }
    void play() override {}
    void pause() override {}
    void stop() override {}
    void seek(qint64) override {}
    bool isPlaying() const override { return false; }
    ProcessingState processingState() const override { return m_state; }
    qint64 positionMs() const override { return 0; }
    qint64 bufferedPositionMs() const override { return 0; }
    qint64 durationMs() const override { return 0; }

private:
    // Idle until setFilePath runs; processingState reads it, so the page sees Idle before the load
    // and Ready after it.
    ProcessingState m_state = ProcessingState::Idle;
};

// Sorts its own copy and takes the element at size / 2, so an even count gives the upper of the
// two middle values: [1, 2, 3, 4] gives 3, and [1, 2, 3] gives 2.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Blocks in WaitForMoreEvents between batches instead of looping hot, and checks `done` only after
// each batch, so the condition must become true through an event or a queued call.
void spin(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// One export through the page: the time from the export call to the end of the history callback,
// the meter's longest gap and longest busy stretch, the ffmpeg list the plan builds, and whether
// the record update succeeded.
struct PageRun {
    double ms = 0;
    double longestGapMs = 0;
    double longestBusyMs = 0;
    QStringList arguments;
    bool ok = false;
};

PageRun throughPage(OverlayHost* host, HistoryCubit& cubit, const QString& source, const QString& documents,
                    int index) {
    PageRun run;
    // Each pair gets its own id, base plus index (index 2 gives "1765000000002"), and its own
    // input copy, so pairs never share a record or a source file.
    const QString id = QString::number(1765000000000 + index);
    const QString input = documents + QStringLiteral("/song_%1.mp3").arg(index);
    QFile::copy(source, input);
    DownloadHistoryModel record;
    record.id = id;
    record.title = QStringLiteral("Song");
    record.savePath = input;
    record.format = QStringLiteral("MP3");
    record.status = DownloadStatus::completed;
    record.createdAt = record.updatedAt = QDateTime::currentDateTime();
    // The record is stored before the page opens, so updateDownloadFile in the callback finds it
    // by this id.
    awaitTask(DownloadHistoryRepository::instance().insert(record));

    AudioEditorServices services;
    services.ffmpeg = &FFmpegSessionManager::instance();
    services.createPlayer = [] { return std::make_unique<SilentPlayer>(); };
    services.haptics = &HapticFeedback::silent();
    bool updated = false;
    // The callback checks this pointer before use, so a cubit that is already destroyed skips the
    // update instead of being dereferenced.
    QPointer<HistoryCubit> history(&cubit);
    auto* page = new AudioEditorPage(
        input, false,
        [&updated, &run, history, id](std::optional<EditorOutput> output) -> QCoro::Task<> {
            if (output && history) {
                // What the home screen does with the result: the record points at it.
                run.ok = co_await history->updateDownloadFile(id, output->path, QStringLiteral("FLAC"),
                                                              output->durationMs);
            }
            // Set whether or not there was an output, so the wait below also ends on a failed
            // export; run.ok then stays false and main stops.
            updated = true;
        },
        {}, services);
    host->setPage(page);
    // Waits for the page's audio setup and then lets the loop run 300 ms, so startup work does not
    // fall inside the timed span.
    spin([page] { return page->isAudioInitialized(); });
    settleEventLoop(300);
    // FLAC is chosen before the settings are read, so the plan below builds the same list the
    // export runs.
    page->selectFormat(QStringLiteral("FLAC"));

    // The list the page runs, for the run by hand.
    AudioExportPlan::ExportSettings settings;
    settings.filePath = input;
    settings.trimStartMs = page->trimStartMs();
    settings.trimEndMs = page->trimEndMs();
    settings.currentFormat = page->currentFormat();
    settings.selectedFormat = page->selectedFormat();
    // The list's last element is the output path, which byHand replaces with its own file.
    run.arguments = AudioExportPlan::buildArguments(settings, AudioExportPlan::target(settings));

    QElapsedTimer timer;
    UiGapMeter meter;
    // The timer and the meter start just before the export is spawned, so both cover only the span
    // from the click to the updated record.
    timer.start();
    meter.start();
    spawn(page->exportAudio(), QStringLiteral("bench"));
    spin([&] { return updated; });
    run.ms = timer.nsecsElapsed() / 1e6;
    meter.stop();
    run.longestGapMs = meter.longestGapMs();
    run.longestBusyMs = meter.longestBusyMs();
    meter.printLongGaps("page");
    // Swapping in an empty widget takes the page out of the host before the next pair puts in a
    // fresh one.
    host->setPage(new QWidget());
    return run;
}

// Takes the list by value, so replacing the last element leaves the caller's copy as the page
// built it; the time includes the process's start.
double byHand(QStringList arguments, const QString& output) {
    arguments.last() = output;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // Stdin is the null device and -nostdin is passed, so ffmpeg never waits on the terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner")} + arguments);
    process.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    // A failed run still returns its time and only reports on stderr.
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg by hand failed: %s\n", process.readAllStandardError().constData());
    }
    // The output is removed so the next pair's run writes a new file.
    QFile::remove(output);
    return ms;
}
}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    // At least one pair: a non-numeric argument reads as 0 and becomes 1.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    endIdlePoolThreadsSoon();
    LocaleController::instance().setLocale(QStringLiteral("en"));
    TestEnvironment env;
    DatabaseHelper database(env.root() + QStringLiteral("/vanekit.db"));
    // The repository instance is set before the cubit exists, so the cubit and the inserts in
    // throughPage use this database.
    DownloadHistoryRepository::setInstance(std::make_shared<SqliteDownloadHistoryRepository>(database));
    HistoryCubit cubit;

    QTemporaryDir dir;
    // 180.0 seconds is the 3 min source; an empty path means it could not be made.
    const QString source = MediaFixtures::makeAudio(dir.filePath(QStringLiteral("source.mp3")), 180.0);
    if (source.isEmpty()) {
        std::fprintf(stderr, "could not make the source\n");
        return 1;
    }
    const QString documents = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(documents);
    QWidget window;
    window.resize(960, 720);
    auto* host = new OverlayHost(&window);
    window.show();

    std::printf("audio editor export, 3 min MP3 to FLAC, click to updated record, %d pair(s)\n", runs);
    QList<double> pageTimes;
    QList<double> handTimes;
    QList<double> margins;
    double firstGap = 0;
    double firstBusy = 0;
    double laterGap = 0;
    QStringList arguments;
    for (int i = 0; i < runs; ++i) {
        // Alternate which side goes first, so neither always meets a warmer cache.
        double hand = 0;
        // Odd pairs run by hand first with the previous pair's list; pair 0 is even and runs the
        // page first, so a list always exists before the first run by hand. Pair 0 goes page then
        // hand, pair 1 hand then page.
        if (i % 2 == 1) {
            hand = byHand(arguments, dir.filePath(QStringLiteral("by_hand.flac")));
        }
        const PageRun run = throughPage(host, cubit, source, documents, i);
        if (!run.ok || run.arguments.isEmpty()) {
            std::fprintf(stderr, "the page's export failed\n");
            return 1;
        }
        arguments = run.arguments;
        if (i % 2 == 0) {
            hand = byHand(arguments, dir.filePath(QStringLiteral("by_hand.flac")));
        }
        pageTimes << run.ms;
        handTimes << hand;
        // Per-pair distance from the goal: page 2000 ms against hand 1700 ms gives 2000 - 1870 =
        // 130 ms, within 150.
        margins << run.ms - 1.10 * hand;
        // Pair 0 is the process's first export and keeps its own gap; later pairs keep only their
        // maximum.
        if (i == 0) {
            firstGap = run.longestGapMs;
            firstBusy = run.longestBusyMs;
        } else {
            laterGap = std::max(laterGap, run.longestGapMs);
        }
        std::printf("  pair %d: page %.1f ms, by hand %.1f ms, longest UI gap %.1f ms (busy %.1f ms)\n",
                    i + 1, run.ms, hand, run.longestGapMs, run.longestBusyMs);
    }
    const double page = median(pageTimes);
    const double hand = median(handTimes);
    // The median of the per-pair margins, not the margin computed from the two medians.
    const double margin = median(margins);
    std::printf(
        "median: page %.1f ms, by hand %.1f ms, ratio %.3f, page - 1.10 x hand = %.1f ms (goal <= 150: %s)\n",
        page, hand, page / hand, margin, margin <= 150 ? "met" : "not met");
    std::printf("longest UI gap: first export of the process %.1f ms (busy %.1f ms), later exports %.1f ms\n",
                firstGap, firstBusy, laterGap);
    return 0;
}
