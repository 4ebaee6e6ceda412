/*
 * Checks generateDownloadFileName against fixed titles, format labels and the timestamp
 * 1700000000000. Two data tables feed two test slots. fileName covers how the label picks the
 * extension, absent or blank titles, forbidden characters, whitespace, control characters and the
 * cut at 50 units. hostileTitle fixes the format to "720p" and checks only the title part against
 * leading dots, bidirectional controls and invisible characters. Each expected name is the title
 * part, an underscore, the timestamp and the extension, and a title part left empty becomes
 * "download".
 */
#include <QTest>
#include <string_view>

#include "infrastructure/service/download_file_name.h"

class DownloadNamingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileName_data() {
        // The title column is optional so that rows can pass no title at all as well as a blank
        // one; both end as "download".
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Wraps a UTF-8 literal in an engaged optional; the UTF-8 conversion is what lets the
        // "unicode kept" row carry its non-ASCII text.
        const auto t = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
        // The extension follows the label: "Best Quality", "Original", "1080p" and "MP4" all give
        // .mp4, and both MP3 labels give .mp3.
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
        // The label " WEBM " gives ".webm", so an unknown label is trimmed and lowercased to make
        // the extension.
        QTest::newRow("other label") << t("a") << " WEBM "
                                     << "a_1700000000000.webm";
        QTest::newRow("absent title") << std::optional<QString>() << "720p"
                                      << "download_1700000000000.mp4";
        QTest::newRow("blank title") << t("   ") << "720p"
                                     << "download_1700000000000.mp4";
        // The colon and the slash each become a space and then merge with their neighbours: "Part:
        // one/two" gives "Part one two", not "Part  one two".
        QTest::newRow("colon and slash") << t("Part: one/two") << "720p"
                                         << "Part one two_1700000000000.mp4";
        QTest::newRow("every forbidden") << t("a<b>c:d\"e/f\\g|h?i*j") << "720p"
                                         << "a b c d e f g h i j_1700000000000.mp4";
        // Nothing left of the title: the name of a download without one.
        QTest::newRow("only forbidden") << t("/?*") << "720p"
                                        << "download_1700000000000.mp4";
        // Tabs, newlines and carriage returns count as whitespace: each run shrinks to one space
        // and both ends are trimmed.
        QTest::newRow("white space runs") << t(" a \t\n b\r c ") << "720p"
                                          << "a b c_1700000000000.mp4";
        // The literal is split after each escape because a hex escape takes every following hex
        // digit, and "b", "c" and "d" are hex digits. Each of 0x01, 0x1f and 0x7f then becomes a
        // space.
        QTest::newRow("control characters") << t("a\x01"
                                                 "b\x1f"
                                                 "c\x7f"
                                                 "d")
                                            << "720p"
                                            << "a b c d_1700000000000.mp4";
        // Sixty digits are cut to their first 50 units.
        QTest::newRow("cut at 50") << t("012345678901234567890123456789012345678901234567890123456789")
                                   << "720p"
                                   << "01234567890123456789012345678901234567890123456789_1700000000000.mp4";
        // Forty-nine digits and a space make 50 units, and the trim runs after the cut, so 49
        // digits remain.
        QTest::newRow("cut then trim")
            << t("0123456789012345678901234567890123456789012345678 ") << "720p"
            << "0123456789012345678901234567890123456789012345678_1700000000000.mp4";
        // 49 units then an emoji (a surrogate pair): the cut drops the whole pair.
        QTest::newRow("surrogate pair at the cut")
            << t("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xF0\x9F\x98\x80tail") << "720p"
            << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_1700000000000.mp4";
        // Accented letters and CJK characters pass through unchanged.
        QTest::newRow("unicode kept") << t("Ünïcødé 日本") << "720p"
                                      << "Ünïcødé 日本_1700000000000.mp4";
    }
    // Titles made to give hidden files, names that read differently from what they are, or
    // names that look empty.
    void hostileTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // Builds the QString straight from a UTF-16 literal, so code points such as U+202E can be
        // written as escapes.
        const auto u = [](std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); };
        QTest::newRow("leading dot") << ".hidden title"
                                     << "hidden title";
        // The whole leading run of mixed dots and spaces goes, " .. . ..x y" gives "x y", and the
        // inner space is kept.
        QTest::newRow("leading dots and spaces") << " .. . ..x y"
                                                 << "x y";
        // The slash first becomes a space, and the leading-dot strip then removes both that space
        // and the dot, so the strip runs after the replacement.
        QTest::newRow("dot after a slash") << "/.profile"
                                           << "profile";
        // A no-break space counts as leading whitespace for the dot strip.
        QTest::newRow("dot after a no-break space") << u(u"\u00A0.x") << "x";
        // Only leading dots are stripped; inner and trailing ones stay.
        QTest::newRow("inner and trailing dots kept") << "a.b..c."
                                                      << "a.b..c.";
        QTest::newRow("only dots") << "..."
                                   << "download";
        QTest::newRow("dots and spaces") << " . .. "
                                         << "download";
        // Bidirectional controls are deleted rather than turned into spaces, so "invoice" and
        // "gpj.exe" join.
        QTest::newRow("right-to-left override") << u(u"invoice\u202Egpj.exe\u202C") << "invoicegpj.exe";
        QTest::newRow("override then dot") << u(u"\u202E.hidden") << "hidden";
        QTest::newRow("embeddings") << u(u"\u202Aa\u202Bb\u202Cc") << "abc";
        QTest::newRow("isolates") << u(u"\u2066a\u2067b\u2068c\u2069") << "abc";
        QTest::newRow("marks") << u(u"a\u200Eb\u200Fc\u061Cd") << "abcd";
        QTest::newRow("zero-width characters") << u(u"a\u200Bb\u200Cc\u200Dd\u2060e\uFEFFf") << "abcdef";
        // The zero-width space is removed before the leading-dot check, so the dot behind it is
        // still stripped.
        QTest::newRow("zero-width space then dot") << u(u"\u200B.x") << "x";
        QTest::newRow("soft hyphen") << u(u"a\u00ADb") << "ab";
        QTest::newRow("tag characters") << u(u"a\U000E0041\U000E007Fb") << "ab";
        // A lone high surrogate (0xD800) is dropped.
        QTest::newRow("unpaired surrogate") << u(u"a") + QChar(0xD800) + u(u"b") << "ab";
        QTest::newRow("only invisible controls") << u(u"\u202E\u200B\u2066\uFEFF") << "download";
        // U+3164 on its own counts as blank and falls back to "download".
        QTest::newRow("hangul filler") << u(u"\u3164") << "download";
        // C1 controls U+0085 and U+009B become spaces, unlike the format characters above, which
        // vanish.
        QTest::newRow("c1 control") << u(u"a\u0085b\u009Bc") << "a b c";
        QTest::newRow("line separator") << u(u"a\u2028b") << "a b";
        // U+202E and U+200B are removed before the cut. The 49 "a" plus "bc" make 51 units, and
        // the cut to 50 leaves the 49 "a" plus "b".
        QTest::newRow("controls do not count for the cut")
            << u(u"\u202E") + QString(49, QLatin1Char('a')) + u(u"\u200Bbc")
            << QString(49, QLatin1Char('a')) + "b";
        // The two dots go first, and 50 "a" plus "b" (51 units) are cut to the 50 "a".
        QTest::newRow("dots do not count for the cut")
            << QStringLiteral("..") + QString(50, QLatin1Char('a')) + "b" << QString(50, QLatin1Char('a'));
        // An emoji's surrogate pair and é stay whole when they fit under the limit.
        QTest::newRow("emoji and accents kept") << u(u"Caf\u00E9 \U0001F600") << u(u"Caf\u00E9 \U0001F600");
    }
    void hostileTitle() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        // The table holds only the title part; the fixed "720p" format adds the ".mp4" suffix
        // here.
        QCOMPARE(generateDownloadFileName(title, QStringLiteral("720p"), 1700000000000),
                 expected + QStringLiteral("_1700000000000.mp4"));
    }

    void fileName() {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(generateDownloadFileName(title, format, 1700000000000), expected);
    }
};

// Runs with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(DownloadNamingTest)
#include "tst_download_naming.moc"
