/*
 * Table tests of the FormatEstimates text helpers: a size estimate from a duration and a quality
 * label, a minutes-and-seconds duration, and a short K or M count. Each helper shows a placeholder
 * ("-", "0:00" or "0") instead of a number for an absent, unusable or out-of-range input.
 */
#include <QTest>
#include <limits>

#include "features/home/presentation/widgets/format_estimates.h"

using namespace FormatEstimates;

// Registers the optional types so they can be test columns and be read with QFETCH.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class EstimatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void estimateFileSize_data() {
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        // Absent, zero, negative and sub-second durations all give "-", so a size is only
        // estimated from one second on.
        QTest::newRow("absent") << std::optional<double>() << "1080p"
                                << "-";
        QTest::newRow("zero") << std::optional<double>(0.0) << "1080p"
                              << "-";
        QTest::newRow("below one second") << std::optional<double>(0.9) << "720p"
                                          << "-";
        QTest::newRow("negative") << std::optional<double>(-30.0) << "720p"
                                  << "-";
        // From a hundred megabytes up the size drops its decimal: 85.8 keeps one, 172 has none.
        QTest::newRow("600s 1080p") << std::optional<double>(600.0) << "1080p"
                                    << "~85.8 MB";
        QTest::newRow("1200s 1080p") << std::optional<double>(1200.0) << "1080p"
                                     << "~172 MB";
        QTest::newRow("7200s 1080p") << std::optional<double>(7200.0) << "1080p"
                                     << "~1.0 GB";
        // 7158 s already rounds to 1024 MB but stays in megabytes, and one second more switches to
        // gigabytes, so the unit is chosen on the unrounded size.
        QTest::newRow("7158s just below a GB") << std::optional<double>(7158.0) << "1080p"
                                               << "~1024 MB";
        QTest::newRow("7159s a GB") << std::optional<double>(7159.0) << "1080p"
                                    << "~1.0 GB";
        QTest::newRow("210s MP3 128") << std::optional<double>(210.0) << "MP3 128kbps"
                                      << "~3.2 MB";
        // 210.9 s gives the same text as 210 s: the fraction of a second does not raise the
        // estimate.
        QTest::newRow("fraction truncated") << std::optional<double>(210.9) << "MP3 128kbps"
                                            << "~3.2 MB";
        QTest::newRow("720p") << std::optional<double>(100.0) << "720p"
                              << "~8.6 MB";
        QTest::newRow("480p") << std::optional<double>(100.0) << "480p"
                              << "~4.8 MB";
        QTest::newRow("360p") << std::optional<double>(100.0) << "360p"
                              << "~3.3 MB";
        QTest::newRow("MP3 320") << std::optional<double>(100.0) << "MP3 320kbps"
                                 << "~3.8 MB";
        // Labels are matched exactly and case-sensitively: "Original" and "1080P" both get the
        // same estimate as 480p.
        QTest::newRow("other label") << std::optional<double>(100.0) << "Original"
                                     << "~4.8 MB";
        QTest::newRow("label is exact") << std::optional<double>(100.0) << "1080P"
                                        << "~4.8 MB";
    }
    void estimateFileSize() {
        QFETCH(std::optional<double>, duration);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(FormatEstimates::estimateFileSize(duration, label), expected);
    }

    void formatDuration_data() {
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<double>() << "0:00";
        QTest::newRow("zero") << std::optional<double>(0.0) << "0:00";
        // Seconds are truncated, not rounded (125.7 is 2:05), and minutes are never folded into
        // hours (4500 s is 75:00).
        QTest::newRow("125.7") << std::optional<double>(125.7) << "2:05";
        QTest::newRow("59") << std::optional<double>(59.0) << "0:59";
        QTest::newRow("an hour and a quarter") << std::optional<double>(4500.0) << "75:00";
        QTest::newRow("negative is unknown") << std::optional<double>(-1.0) << "0:00";
        // Durations too large to count are shown as unknown, from 1e308 down to 2^63, the first
        // double past the qint64 range.
        QTest::newRow("1e308 is unknown") << std::optional<double>(1e308) << "0:00";
        QTest::newRow("2^63 is unknown") << std::optional<double>(9223372036854775808.0) << "0:00";
    }
    void formatDuration() {
        QFETCH(std::optional<double>, duration);
        QFETCH(QString, expected);
        QCOMPARE(FormatEstimates::formatDuration(duration), expected);
    }

    void formatCount_data() {
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<qint64>() << "0";
        QTest::newRow("0") << std::optional<qint64>(0) << "0";
        QTest::newRow("999") << std::optional<qint64>(999) << "999";
        // From 1000 a count is shown in thousands with one decimal (1250 as 1.3K), and from a
        // million it is shown in millions.
        QTest::newRow("1000") << std::optional<qint64>(1000) << "1.0K";
        QTest::newRow("1250") << std::optional<qint64>(1250) << "1.3K";
        // 999999 shows as 1000.0K: the unit is picked on the raw count, so the rounded text can
        // reach 1000 without moving to M.
        QTest::newRow("999999") << std::optional<qint64>(999999) << "1000.0K";
        QTest::newRow("1000000") << std::optional<qint64>(1000000) << "1.0M";
        QTest::newRow("1234567") << std::optional<qint64>(1234567) << "1.2M";
        // Negative counts and the qint64 maximum both show as "0", the same as an absent count.
        QTest::newRow("negative is unknown") << std::optional<qint64>(-1) << "0";
        QTest::newRow("2^63 - 1 is unknown")
            << std::optional<qint64>(std::numeric_limits<qint64>::max()) << "0";
    }
    void formatCount() {
        QFETCH(std::optional<qint64>, count);
        QFETCH(QString, expected);
        QCOMPARE(FormatEstimates::formatCount(count), expected);
    }
};

QTEST_GUILESS_MAIN(EstimatesTest)
#include "tst_estimates.moc"
