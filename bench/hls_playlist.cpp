// Reading HLS playlists at the sizes a download accepts: a media list at the size limit (64 MiB,
// a million segments with signed links) parsed, then every one of its links resolved; a
// hostile master (the one stream listed as often as a master may, as many renditions of its
// sound) parsed and chosen from. Wall-clock medians, and the memory the largest read took.
// Usage: bench_hls_playlist [runs=5]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "infrastructure/service/hls_playlist.h"
#include "infrastructure/service/hls_variant_choice.h"

namespace {
// Base URL handed to every parse together with the text; the segment links in the media list and
// the variant links in the master are relative paths such as "seg/0.ts?Policy=…" and "v0.m3u8".
const QUrl kBase(QStringLiteral("https://cdn.example/show/index.m3u8"));

// An entry has a one-second EXTINF line and a link with a 30-character query. The entry for
// segment 999999 is 15 + 13 + 8 + 30 + 1 = 67 bytes, so a million entries come to just under the
// 64 MiB reserved, and the appends in the loop do not reallocate.
QByteArray mediaListAtTheLimit() {
    QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
    text.reserve(64 * 1024 * 1024);
    const QByteArray signature = "?Policy=" + QByteArray(30, 'a');
    for (int at = 0; at < 1'000'000; ++at) {
        text += "#EXTINF:1.000,\nseg/" + QByteArray::number(at) + ".ts" + signature + '\n';
    }
    return text + "#EXT-X-ENDLIST\n";
}

// Every audio rendition is in group "aud", and every stream entry is the same apart from its link
// v<n>.m3u8. The counts are HlsPlaylist's own limits, so the text is as large as the parser
// accepts on both counts.
QByteArray hostileMaster() {
    QByteArray text = "#EXTM3U\n";
    for (int at = 0; at < HlsPlaylist::kMostRenditions; ++at) {
        text += "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"n" + QByteArray::number(at) +
                "\",URI=\"a.m3u8\"\n";
    }
    for (int at = 0; at < HlsPlaylist::kMostVariants; ++at) {
        text += "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=640x360,AUDIO=\"aud\"\nv" +
                QByteArray::number(at) + ".m3u8\n";
    }
    return text;
}

// Takes the values by value, so sorting leaves the caller's order alone. For an even count it
// takes the upper of the two middle values: 4 values give index 2. It needs at least one value,
// because at() throws on an empty vector.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double rssMb() {
    return statusMb(QStringLiteral("/proc/self/status"), "VmRSS:");
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Needs at least 1 run: an argument that is not a number gives 0 from toInt and becomes 1.
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    // The CPU count and load average are printed first so the timings can be read against the
    // machine's state; the line is left out when /proc/loadavg cannot be opened.
    QFile loadFile(QStringLiteral("/proc/loadavg"));
    if (loadFile.open(QIODevice::ReadOnly)) {
        std::printf("hls_playlist: %d CPUs, load average %s\n", QThread::idealThreadCount(),
                    loadFile.readLine().trimmed().constData());
    }

    // The text is built once, before the loop, so the timer covers only parsing and the text is
    // already counted in the first RSS reading.
    const QByteArray list = mediaListAtTheLimit();
    std::vector<double> parseMs;
    std::vector<double> resolveMs;
    double heldMb = 0;
    for (int run = 0; run < runs; ++run) {
        const double before = rssMb();
        QElapsedTimer clock;
        clock.start();
        const std::optional<HlsPlaylist> playlist = HlsPlaylist::parse(list, kBase);
        parseMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Takes the largest RSS growth over the runs, because later parses may reuse memory freed
        // by earlier ones and show less growth.
        heldMb = std::max(heldMb, rssMb() - before);
        clock.restart();
        // Asks each segment URL for its path and sums the lengths; the sum is checked below, so
        // the loop's work is used.
        qsizetype length = 0;
        for (const QUrl& segment : playlist->segments) {
            length += segment.path().size();
        }
        resolveMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (length == 0) {
            return 1;
        }
    }
    std::printf(
        "media list of %.1f MiB, 1,000,000 segments: parse %.0f ms (held %.0f MB besides the text), "
        "every link resolved once %.0f ms\n",
        double(list.size()) / 1048576.0, median(parseMs), heldMb, median(resolveMs));

    const QByteArray master = hostileMaster();
    std::vector<double> masterMs;
    std::vector<double> chooseMs;
    qsizetype choices = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<HlsPlaylist> playlist = HlsPlaylist::parse(master, kBase);
        masterMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        // Size of the chosen variant plus its backups; it is printed minus one, as the number of
        // backups.
        choices = HlsVariantChoice::chooseWithBackups(*playlist).size();
        chooseMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "master of %.1f MiB, %lld copies of one stream and %lld renditions: parse %.0f ms, "
        "choice with %lld backups %.1f ms\n",
        double(master.size()) / 1048576.0, qint64(HlsPlaylist::kMostVariants),
        qint64(HlsPlaylist::kMostRenditions), median(masterMs), qint64(choices - 1), median(chooseMs));
    return 0;
}
