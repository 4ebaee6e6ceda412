#include <QTest>

#include "infrastructure/service/download_file_name.h"

class DownloadNamingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileName_data() {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        const auto t = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("best quality") << t("My Clip") << "Best Quality"
                                      << "My Clip_1700000000000.mp4";
        QTest::newRow("original") << t("a") << "Original"
                                  << "a_1700000000000.mp4";
        QTest::newRow("1080p") << t("a") << "1080p"
                               << "a_1700000000000.mp4";
        QTest::newRow("mp3 320") << t("a") << "MP3 320kbps"
                                 << "a_1700000000000.mp3";
        QTest::newRow("mp3 128") << t("a") << "MP3 128kbps"
                                 << "a_1700000000000.mp3";
        QTest::newRow("mp4 label") << t("a") << "MP4"
                                   << "a_1700000000000.mp4";
        QTest::newRow("other label") << t("a") << " WEBM "
                                     << "a_1700000000000.webm";
        QTest::newRow("absent title") << std::optional<QString>() << "720p"
                                      << "download_1700000000000.mp4";
        QTest::newRow("blank title") << t("   ") << "720p"
                                     << "download_1700000000000.mp4";
        QTest::newRow("colon and slash") << t("Part: one/two") << "720p"
                                         << "Part one two_1700000000000.mp4";
        QTest::newRow("every forbidden") << t("a<b>c:d\"e/f\\g|h?i*j") << "720p"
                                         << "a b c d e f g h i j_1700000000000.mp4";
        QTest::newRow("only forbidden") << t("/?*") << "720p"
                                        << "_1700000000000.mp4";
        QTest::newRow("white space runs") << t(" a \t\n b\r c ") << "720p"
                                          << "a b c_1700000000000.mp4";
        QTest::newRow("control characters") << t("a\x01"
                                                 "b\x1f"
                                                 "c\x7f"
                                                 "d")
                                            << "720p"
                                            << "a b c d_1700000000000.mp4";
        QTest::newRow("cut at 50") << t("012345678901234567890123456789012345678901234567890123456789")
                                   << "720p"
                                   << "01234567890123456789012345678901234567890123456789_1700000000000.mp4";
        QTest::newRow("cut then trim")
            << t("0123456789012345678901234567890123456789012345678 ") << "720p"
            << "0123456789012345678901234567890123456789012345678_1700000000000.mp4";
        // 49 units then an emoji (a surrogate pair): the cut drops the whole pair.
        QTest::newRow("surrogate pair at the cut")
            << t("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xF0\x9F\x98\x80tail") << "720p"
            << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_1700000000000.mp4";
        QTest::newRow("unicode kept") << t("Ünïcødé 日本") << "720p"
                                      << "Ünïcødé 日本_1700000000000.mp4";
    }
    void fileName() {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(generateDownloadFileName(title, format, 1700000000000), expected);
    }
};

QTEST_GUILESS_MAIN(DownloadNamingTest)
#include "tst_download_naming.moc"
