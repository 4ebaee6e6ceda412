// Idle memory after start-up against the length of the history: the real Klipvane program is
// started (offscreen) on a home of its own whose database holds 0, 1,000 or 10,000 completed
// records (onboarding already seen), left alone until it has settled on the home tab, and its
// resident memory read from /proc. History is never opened. Rounds alternate the counts, so
// load on the machine reaches every count alike; the figures are medians.
// Goals: under 55 MB with 10,000 records, and within 2 MB of the empty history.
//
//   bench_idle_memory [rounds=3] [settle-seconds=6] [--app <path to Klipvane>]
//   bench_idle_memory --seed <root> <count>     (internal: fills one home)

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "bench_support.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "platform/preferences/preference_store.h"
#include "support/await_task.h"

namespace {
// homeEnvironment points HOME and the XDG variables at these subfolders by name, so the two lists
// must match.
const char* const kFolders[] = {"home", "data", "config", "cache", "runtime"};

// Used for both the seeding child and the measured program, so both see the same data and config
// folders and the program finds what was seeded. The offscreen platform lets it run without a
// display.
QProcessEnvironment homeEnvironment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No session bus: the desktop's notification server is not what is measured.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

// The title and link are of realistic length so stored rows have a realistic size. Odd i gives an
// mp3 at 320kbps and even i an mp4 at 720p; for example, i = 3 saves to documents + "/tone3.mp3".
DownloadHistoryModel makeRecord(int i, const QDateTime& base, const QString& documents) {
    DownloadHistoryModel record = completedRecord(i, base);
    record.title = QStringLiteral("A reasonably long video title number %1 with some words").arg(i);
    record.url = QStringLiteral("https://media.example.com/v/%1/video.mp4").arg(i);
    record.savePath =
        documents + (i % 2 ? QStringLiteral("/tone%1.mp3") : QStringLiteral("/clip%1.mp4")).arg(i);
    record.format = i % 2 ? QStringLiteral("320kbps") : QStringLiteral("720p");
    record.extractor = QStringLiteral("TikTok");
    return record;
}

// Each insert is awaited before the next begins. The dates come from completedRecord, starting 400
// days before now.
QCoro::Task<> insertAll(SqliteDownloadHistoryRepository& repository, int count, QString documents) {
    const QDateTime base = QDateTime::currentDateTime().addDays(-400);
    for (int i = 0; i < count; ++i) {
        co_await repository.insert(makeRecord(i, base, documents));
    }
}

// In a child whose environment points at the home: the preferences and the records.
int seed(int count) {
    // Set before any store is touched, because the paths Qt derives from the application and
    // organization names must be the program's own.
    QCoreApplication::setApplicationName(QStringLiteral("Klipvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Klipvane"));
    PreferenceStore::instance().setValue(QStringLiteral("hasSeenOnboarding"), true);
    PreferenceStore::instance().setValue(QStringLiteral("language_code"), QStringLiteral("en"));
    SqliteDownloadHistoryRepository repository(DatabaseHelper::instance());
    awaitTask(
        insertAll(repository, count, qEnvironmentVariable("HOME") + QStringLiteral("/Documents/Klipvane")));
    // Closed and waited for before returning, so the parent measures a database that is already
    // written.
    DatabaseHelper::instance().closeBlocking();
    return 0;
}

// Reads one field of /proc/<pid>/status in kB. qstrlen cuts the label whatever its length, so
// "VmRSS:   48212 kB" gives 48212. Returns -1 when the file cannot be read or has no such field.
qint64 statusKb(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

struct Sample {
    double idleMb = 0;
    double peakMb = 0;
};

double median(QList<double> values) {
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts the program on the home, lets it settle, reads its memory, ends it.
std::optional<Sample> measure(const QString& app, const QString& root, int settleSeconds) {
    QProcess program;
    program.setProcessEnvironment(homeEnvironment(root));
    program.setProcessChannelMode(QProcess::MergedChannels);
    // stdout and stderr both go to a log in the home, which the error below names.
    program.setStandardOutputFile(root + QStringLiteral("/klipvane.log"));
    program.start(app, {});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "could not start %s\n", qPrintable(app));
        return std::nullopt;
    }
    const qint64 pid = program.processId();
    // After the settle time there are five readings 200 ms apart; their median softens a short
    // spike.
    QThread::msleep(quint64(settleSeconds) * 1000);
    QList<double> readings;
    for (int i = 0; i < 5; ++i) {
        readings << statusKb(pid, "VmRSS:") / 1024.0;
        QThread::msleep(200);
    }
    // VmHWM is the highest RSS since start, so the peak includes start-up as well as the idle
    // time.
    Sample sample{median(readings), statusKb(pid, "VmHWM:") / 1024.0};
    // The state is read before terminate, so a program that had already exited counts as a
    // failure. A pid that is gone reads -1, which gives idleMb <= 0.
    const bool stillRunning = program.state() == QProcess::Running;
    program.terminate();
    // If the program does not end within 10 s of terminate, it is killed.
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    if (!stillRunning || sample.idleMb <= 0) {
        std::fprintf(stderr, "Klipvane ended early; its output is in %s/klipvane.log\n", qPrintable(root));
        return std::nullopt;
    }
    return sample;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // The seed child receives --seed, root and count; only the count is read, because its
    // environment already points at the root.
    if (args.size() > 3 && args.at(1) == QLatin1String("--seed")) {
        return seed(args.at(3).toInt());
    }
    // By default the program is looked for in the parent of this binary's folder.
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../Klipvane");
    const qsizetype appAt = args.indexOf(QStringLiteral("--app"));
    if (appAt > 0 && appAt + 1 < args.size()) {
        program = args.at(appAt + 1);
        // --app and its value are removed so that rounds and settle seconds stay at indices 1 and
        // 2 wherever --app appeared.
        args.remove(appAt, 2);
    }
    program = QFileInfo(program).absoluteFilePath();
    const int rounds = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 3;
    const int settleSeconds = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 6;
    const QList<int> counts{0, 1000, 10000};

    // One home per count, filled once.
    QMap<int, std::shared_ptr<QTemporaryDir>> homes;
    for (int count : counts) {
        // The shared_ptr kept in the map keeps each home alive until main ends, when QTemporaryDir
        // deletes it.
        auto dir = std::make_shared<QTemporaryDir>();
        for (const char* folder : kFolders) {
            QDir().mkpath(dir->path() + QLatin1Char('/') + QLatin1String(folder));
        }
        // Owner-only access, which the XDG rules ask of XDG_RUNTIME_DIR.
        QFile::setPermissions(dir->path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess seeding;
        seeding.setProcessEnvironment(homeEnvironment(dir->path()));
        seeding.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Seeding runs in a child with the home's environment, so the stores write where the
        // program will read. Up to 10 minutes are allowed for 10,000 inserts.
        seeding.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--seed"), dir->path(), QString::number(count)});
        if (!seeding.waitForFinished(600000) || seeding.exitCode() != 0) {
            std::fprintf(stderr, "could not fill the history of %d records\n", count);
            return 1;
        }
        homes.insert(count, dir);
    }

    std::printf("Klipvane: %s; %d rounds, %d s to settle; idle RSS, peak RSS in MB\n\n", qPrintable(program),
                rounds, settleSeconds);
    std::printf("| round | %s |\n", "0 records | 1,000 records | 10,000 records");
    QMap<int, QList<double>> idle;
    QMap<int, QList<double>> peak;
    for (int round = 1; round <= rounds; ++round) {
        QStringList cells;
        for (int count : counts) {
            const std::optional<Sample> sample = measure(program, homes.value(count)->path(), settleSeconds);
            if (!sample) {
                return 1;
            }
            idle[count] << sample->idleMb;
            peak[count] << sample->peakMb;
            cells << QStringLiteral("%1 (peak %2)")
                         .arg(sample->idleMb, 0, 'f', 1)
                         .arg(sample->peakMb, 0, 'f', 1);
        }
        std::printf("| %d | %s |\n", round, qPrintable(cells.join(QStringLiteral(" | "))));
        std::fflush(stdout);
    }
    const double empty = median(idle.value(0));
    const double thousand = median(idle.value(1000));
    const double tenThousand = median(idle.value(10000));
    std::printf(
        "\nMedians: empty %.1f MB, 1,000 records %.1f MB (%+.1f), 10,000 records %.1f MB (%+.1f); peaks %.1f "
        "/ "
        "%.1f / %.1f MB\n",
        empty, thousand, thousand - empty, tenThousand, tenThousand - empty, median(peak.value(0)),
        median(peak.value(1000)), median(peak.value(10000)));
    std::printf("10,000 records idle: %.1f MB (goal < 55 MB: %s)\n", tenThousand,
                tenThousand < 55 ? "met" : "not met");
    std::printf("10,000 records against the empty history: %+.1f MB (goal within 2 MB: %s)\n",
                tenThousand - empty, qAbs(tenThousand - empty) <= 2 ? "met" : "not met");
    return 0;
}
