/*
 * Checks the history formatting and layout helpers as pure functions, each against a table of
 * inputs and expected outputs, with no GUI application. The rows sit on the edges of each rule.
 * They cover unit and hour boundaries for sizes and durations, which tags a record yields, and how
 * a URL and optional extractor map to a site. They also cover the width thresholds that choose
 * list, row grid or masonry, and how items fill grid rows and masonry columns. The two
 * Q_DECLARE_METATYPE lines let the Site and Kind enums serve as table columns and QFETCH targets.
 */
#include <QTest>

#include "features/history/presentation/widgets/history_item_format.h"
#include "features/history/presentation/widgets/history_layout.h"
#include "infrastructure/shared/format/file_size_text.h"

using namespace HistoryItemFormat;
using Kind = HistoryLayoutChoice::Kind;

Q_DECLARE_METATYPE(HistoryItemFormat::Site)
Q_DECLARE_METATYPE(HistoryLayoutChoice::Kind)

class FormattersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Values below 1024 stay in bytes with no decimals, zero and negative counts included.
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-5) << "-5 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // 1048575 is one byte short of 1 MB, so KB is kept, and 1048575 / 1024 = 1023.999… rounds
        // to one decimal as 1024.0.
        QTest::newRow("unit before rounding") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1 MB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1 GB") << qint64(1073741824) << "1.0 GB";
        // 5905580032 / 1073741824 is exactly 5.5, so no rounding is involved.
        QTest::newRow("5.5 GB") << qint64(5905580032) << "5.5 GB";
    }
    void fileSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes), text);
    }

    void duration_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("59") << qint64(59) << "00:59";
        QTest::newRow("65") << qint64(65) << "01:05";
        QTest::newRow("3599") << qint64(3599) << "59:59";
        // From 3600 seconds an hour field appears, and hours are not limited to two digits: 360061
        // = 100 h 1 min 1 s gives 100:01:01.
        QTest::newRow("3600") << qint64(3600) << "01:00:00";
        QTest::newRow("100 h") << qint64(360000 + 61) << "100:01:01";
    }
    void duration() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatDuration(seconds), text);
    }

    void tags_data() {
        QTest::addColumn<QString>("savePath");
        QTest::addColumn<QString>("format");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QStringList>("texts");
        // Tags come in the order extension, format, size, duration; 2048 bytes shows as 2.0 KB and
        // 65 s as 01:05.
        QTest::newRow("all") << "/d/a.mp4"
                             << "720p" << qint64(2048) << qint64(65)
                             << QStringList{"MP4", "720p", "2.0 KB", "01:05"};
        // A format equal to the upper-cased extension, the "Best Quality" format, and a zero size
        // or duration add no tag.
        QTest::newRow("format equals extension") << "/d/a.mp4"
                                                 << "MP4" << qint64(0) << qint64(0) << QStringList{"MP4"};
        QTest::newRow("best quality") << "/d/a.mp4"
                                      << "Best Quality" << qint64(0) << qint64(0) << QStringList{"MP4"};
        // The format is compared case-sensitively: "mp3" differs from the upper-cased "MP3", so
        // both are shown.
        QTest::newRow("lower-case extension format")
            << "/d/a.mp3"
            << "mp3" << qint64(0) << qint64(0) << QStringList{"MP3", "mp3"};
        // Without a dot the whole path, upper-cased, becomes the extension tag, and an empty
        // format adds nothing.
        QTest::newRow("no dot") << "/d/file"
                                << "" << qint64(0) << qint64(0) << QStringList{"/D/FILE"};
        // An empty path yields no extension tag, leaving only the format and the 3-second
        // duration.
        QTest::newRow("empty path") << ""
                                    << "128kbps" << qint64(0) << qint64(3) << QStringList{"128kbps", "00:03"};
    }
    void tags() {
        QFETCH(QString, savePath);
        QFETCH(QString, format);
        QFETCH(qint64, size);
        QFETCH(qint64, duration);
        QFETCH(QStringList, texts);
        DownloadHistoryModel record;
        record.savePath = savePath;
        record.format = format;
        record.fileSize = size;
        record.duration = duration;
        QStringList shown;
        for (const Tag& tag : tagsFor(record)) {
            shown.append(tag.text);
        }
        QCOMPARE(shown, texts);
    }

    void siteIcon_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extractor");
        QTest::addColumn<HistoryItemFormat::Site>("site");
        // An empty URL gives Site::None even when an extractor is named.
        QTest::newRow("empty url") << ""
                                   << "youtube" << Site::None;
        // A site name before a pipe chooses the site even though the link after it names no known
        // host.
        QTest::newRow("tiktok prefix") << "tiktok|https://cdn.example/v.mp4"
                                       << "" << Site::TikTok;
        QTest::newRow("soundcloud prefix") << "soundcloud|https://x/y"
                                           << "" << Site::SoundCloud;
        QTest::newRow("pornhub prefix") << "pornhub|https://x/y"
                                        << "" << Site::Pornhub;
        QTest::newRow("youtube short link") << "https://youtu.be/abc"
                                            << "" << Site::YouTube;
        // The fallback session form carries no host to match, so the site comes from the
        // extractor; without one it is Site::Link.
        QTest::newRow("youtube session form") << "youtube_fallback:eyJ9"
                                              << "YouTube" << Site::YouTube;
        QTest::newRow("session form without extractor") << "youtube_fallback:eyJ9"
                                                        << "" << Site::Link;
        QTest::newRow("instagram") << "https://www.instagram.com/p/1"
                                   << "" << Site::Instagram;
        QTest::newRow("facebook short") << "https://fb.watch/xyz"
                                        << "" << Site::Facebook;
        QTest::newRow("x domain") << "https://x.com/a/status/1"
                                  << "" << Site::X;
        // When the URL matches nothing, the extractor alone can choose the site, but only on a
        // whole-name match: a longer extractor name ending in the same letter stays Site::Link.
        QTest::newRow("x extractor") << "https://cdn.example/v.mp4"
                                     << "x" << Site::X;
        QTest::newRow("box is not x") << "https://cdn.example/v.mp4"
                                      << "dropbox" << Site::Link;
        QTest::newRow("dailymotion") << "https://www.dailymotion.com/video/x"
                                     << "" << Site::Dailymotion;
        QTest::newRow("threads") << "https://www.threads.net/@a/post/1"
                                 << "" << Site::Threads;
        QTest::newRow("reddit") << "https://www.reddit.com/r/a"
                                << "" << Site::Reddit;
        // A URL whose host matches one site keeps that site even when the extractor names another.
        QTest::newRow("order: tiktok before x") << "https://www.tiktok.com/@a"
                                                << "twitter" << Site::TikTok;
        QTest::newRow("nothing") << "https://cdn.example/v.mp4"
                                 << "generic" << Site::Link;
    }
    void siteIcon() {
        QFETCH(QString, url);
        QFETCH(QString, extractor);
        QFETCH(HistoryItemFormat::Site, site);
        // An empty extractor is passed as std::nullopt rather than as an empty string.
        QCOMPARE(siteFor(url, extractor.isEmpty() ? std::nullopt : std::optional<QString>(extractor)), site);
    }

    void layoutChoice_data() {
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<int>("width");
        QTest::addColumn<HistoryLayoutChoice::Kind>("kind");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("thumbnail");
        // Rows bracket each threshold. Expanded moves from a one-column list with 56-pixel
        // thumbnails to a two-column row grid at 860 and to three columns at 1200. Collapsed moves
        // to a two-column masonry at 526 and to three columns at 780, with 50-pixel thumbnails in
        // every multi-column case.
        QTest::newRow("expanded 859") << false << 859 << Kind::List << 1 << 56;
        QTest::newRow("expanded 860") << false << 860 << Kind::RowGrid << 2 << 50;
        QTest::newRow("expanded 1199") << false << 1199 << Kind::RowGrid << 2 << 50;
        QTest::newRow("expanded 1200") << false << 1200 << Kind::RowGrid << 3 << 50;
        QTest::newRow("expanded 1600") << false << 1600 << Kind::RowGrid << 3 << 50;
        QTest::newRow("collapsed 525") << true << 525 << Kind::List << 1 << 56;
        QTest::newRow("collapsed 526") << true << 526 << Kind::Masonry << 2 << 50;
        QTest::newRow("collapsed 779") << true << 779 << Kind::Masonry << 2 << 50;
        QTest::newRow("collapsed 780") << true << 780 << Kind::Masonry << 3 << 50;
    }
    void layoutChoice() {
        QFETCH(bool, collapsed);
        QFETCH(int, width);
        QFETCH(HistoryLayoutChoice::Kind, kind);
        QFETCH(int, columns);
        QFETCH(int, thumbnail);
        const HistoryLayoutChoice choice = HistoryLayout::choose(collapsed, width);
        QCOMPARE(choice.kind, kind);
        QCOMPARE(choice.columns, columns);
        QCOMPARE(choice.thumbnailSize, thumbnail);
    }

    void gridRowsKeepEmptyCells() {
        // Indices are laid out row by row: 7 items in 3 columns give {0,1,2}, {3,4,5} and {6}, and
        // the last row is padded with nullopt so each row has the full width.
        const auto rows = HistoryLayout::gridRows(7, 3);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1], (QList<std::optional<int>>{3, 4, 5}));
        QCOMPARE(rows[2], (QList<std::optional<int>>{6, std::nullopt, std::nullopt}));
        // 4 items fill exactly 2 rows of 2, and 0 items give no rows at all.
        QCOMPARE(HistoryLayout::gridRows(4, 2).size(), 2);
        QVERIFY(HistoryLayout::gridRows(0, 3).isEmpty());
    }

    void masonryPlacement_data() {
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("placement");
        // Each item goes to the shortest column, the leftmost on a tie: three 10s fill columns 0,
        // 1 and 2, after which all columns are equal and the fourth item goes back to column 0.
        QTest::newRow("equal heights fill left to right")
            << QList<int>{10, 10, 10, 10} << 3 << QList<int>{0, 1, 2, 0};
        // With 100 in column 0, column 1 stays the shorter after each added 20, so it takes all
        // three remaining items.
        QTest::newRow("shortest column wins") << QList<int>{100, 20, 20, 20} << 2 << QList<int>{0, 1, 1, 1};
        // The first three items land left to right on ties between empty columns; the fourth goes
        // to column 2, which at 30 is the shortest.
        QTest::newRow("tie goes left") << QList<int>{50, 50, 30, 10} << 3 << QList<int>{0, 1, 2, 2};
        QTest::newRow("one column") << QList<int>{5, 6} << 1 << QList<int>{0, 0};
    }
    void masonryPlacement() {
        QFETCH(QList<int>, heights);
        QFETCH(int, columns);
        QFETCH(QList<int>, placement);
        // The third argument is fixed at 12 for every row.
        QCOMPARE(HistoryLayout::masonryColumnsFor(heights, columns, 12), placement);
    }
};

QTEST_GUILESS_MAIN(FormattersTest)
#include "tst_formatters.moc"
