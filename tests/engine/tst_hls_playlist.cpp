// The playlist a download reads itself, and what it chooses of a master playlist: the picture
// ffmpeg would copy by default and that variant's default sound.
#include <QTest>

#include "infrastructure/service/download_hls_plan.h"
#include "infrastructure/service/hls_playlist.h"
#include "infrastructure/service/hls_variant_choice.h"

namespace {
const QUrl kBase(QStringLiteral("https://cdn.example/show/master.m3u8"));

// "<variant uri> + <audio uri>" or "<variant uri>" for a choice; "none" when there is none.
QString describe(const std::optional<HlsVariantChoice>& choice) {
    if (!choice) {
        return QStringLiteral("none");
    }
    // The variant's link always comes first. The audio link is added only when the choice carries
    // a rendition of its own, so a choice whose sound is inside the variant reads as a single
    // link.
    QString text = choice->variant.uri.toString();
    if (choice->audio) {
        text += QStringLiteral(" + ") + choice->audio->uri.toString();
    }
    return text;
}
}  // namespace

// A Qt Test fixture. Each slot ending in _data fills a table, and QTest runs the slot of the same
// name once per row. QFETCH pulls each column by the name and type given in addColumn, so the two
// must match.
class HlsPlaylistTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mediaPlaylistIsRead_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<bool>("ended");
        // The durations 2.002 s and 1.5 s sum to 3502 ms, so lengths are kept to the millisecond.
        // The title after the comma in "#EXTINF:1.5,title" is ignored, and the absolute http link
        // is kept as written.
        QTest::newRow("vod") << QByteArray(
                                    "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
                                    "#EXTINF:2.002,\nseg_0.ts\n#EXTINF:1.5,title\nhttp://o/seg_1.ts\n"
                                    "#EXT-X-ENDLIST\n")
                             << QStringList{"https://cdn.example/show/seg_0.ts", "http://o/seg_1.ts"}
                             << qint64(3502) << true;
        // CRLF line ends read like LF. With no #EXT-X-ENDLIST the list is live, so ended is false.
        QTest::newRow("live, CRLF, absolute path")
            << QByteArray("#EXTM3U\r\n#EXTINF:4,\r\n/a/seg.ts\r\n")
            << QStringList{"https://cdn.example/a/seg.ts"} << qint64(4000) << false;
        // The mark before #EXTM3U is skipped. The last line has no trailing newline and still ends
        // the list.
        QTest::newRow("byte-order mark, parent folder")
            << QByteArray("\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,\n../x/s.ts\n#EXT-X-ENDLIST")
            << QStringList{"https://cdn.example/x/s.ts"} << qint64(1000) << true;
    }
    void mediaPlaylistIsRead() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, segments);
        QFETCH(qint64, durationMs);
        QFETCH(bool, ended);
        // A list with only EXTINF segments and no STREAM-INF is a media playlist, so isMaster is
        // false.
        const std::optional<HlsPlaylist> playlist = HlsPlaylist::parse(text, kBase);
        QVERIFY(playlist);
        QVERIFY(!playlist->isMaster());
        QStringList read;
        // Segments are compared as resolved strings, so the exact form the resolution produces is
        // what counts.
        for (const QUrl& segment : playlist->segments) {
            read << segment.toString();
        }
        QCOMPARE(read, segments);
        QCOMPARE(playlist->durationMs, durationMs);
        QCOMPARE(playlist->ended, ended);
    }

    // Servers that write white space or a byte-order mark before #EXTM3U serve a playlist all
    // the same.
    void playlistAfterWhiteSpaceOrMark_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("blank lines") << QByteArray("\n\r\n");
        QTest::newRow("spaces and a tab") << QByteArray("  \t");
        QTest::newRow("mark then a blank line") << QByteArray("\xEF\xBB\xBF\n");
        // The mark is accepted even after a space, so it is looked for anywhere in the leading
        // run, not only at byte zero.
        QTest::newRow("space then a mark") << QByteArray(" \xEF\xBB\xBF");
    }
    void playlistAfterWhiteSpaceOrMark() {
        QFETCH(QByteArray, head);
        const QByteArray text = head + "#EXTM3U\n#EXTINF:2.5,\nseg_0.ts\n#EXT-X-ENDLIST\n";
        // startOf gives the offset of #EXTM3U, which is the length of whatever precedes it.
        // "\n\r\n" gives 3, and the three-byte mark plus a newline gives 4.
        QCOMPARE(HlsPlaylist::startOf(text), head.size());
        const std::optional<HlsPlaylist> playlist = HlsPlaylist::parse(text, kBase);
        QVERIFY(playlist);
        QCOMPARE(playlist->segments.toList(), QList<QUrl>{QUrl("https://cdn.example/show/seg_0.ts")});
        // "#EXTINF:2.5," is read as 2500 ms.
        QCOMPARE(playlist->durationMs, qint64(2500));
        QVERIFY(playlist->ended);
    }

    // What FFmpeg reads of such a playlist from a file of its own: from the header on, every
    // link written absolute (a file says nothing of where they are), and any link that is not
    // a web one named, so it is refused.
    void readableByFfmpeg_data() {
        QTest::addColumn<QByteArray>("text");
        // readable holds the bytes readableByFfmpeg must return. refused holds the one non-web
        // link it must name, or is empty when every link is http(s).
        QTest::addColumn<QByteArray>("readable");
        QTest::addColumn<QString>("refused");
        QTest::newRow("relative links and a key")
            << QByteArray(
                   "\xEF\xBB\xBF \n#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"../k.bin\",IV=0x1\n"
                   "#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:1.0,\n  seg_0.m4s?a=1  \n#EXT-X-ENDLIST\n")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"https://cdn.example/k.bin\",IV=0x1\n"
                   "#EXT-X-MAP:URI=\"https://cdn.example/show/init.mp4\"\n#EXTINF:1.0,\n"
                   "https://cdn.example/show/seg_0.m4s?a=1\n#EXT-X-ENDLIST\n")
            << "";
        // The leading blank line is dropped, but the file: link stays in the output unchanged. The
        // caller learns of it only through the named link.
        QTest::newRow("a segment on the disk")
            << QByteArray("\n#EXTM3U\n#EXTINF:1.0,\nfile:///etc/hostname\n#EXTINF:1.0,\nhttp://o/1.ts\n")
            << QByteArray("#EXTM3U\n#EXTINF:1.0,\nfile:///etc/hostname\n#EXTINF:1.0,\nhttp://o/1.ts\n")
            << "file:///etc/hostname";
        // A data: link inside a quoted URI attribute is named too, so attribute links are checked
        // as well as segment lines.
        QTest::newRow("a key as data")
            << QByteArray(" #EXTM3U\n#EXT-X-MAP:URI=\"data:text/plain,x\"\n")
            << QByteArray("#EXTM3U\n#EXT-X-MAP:URI=\"data:text/plain,x\"\n") << "data:text/plain,x";
    }
    void readableByFfmpeg() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, readable);
        QFETCH(QString, refused);
        QString named;
        // named is filled through the pointer with the refused link, and stays empty when none is
        // found.
        QCOMPARE(HlsPlaylist::readableByFfmpeg(text, kBase, &named), readable);
        QCOMPARE(named, refused);
        // Every input row has something before #EXTM3U, so startsLate is true for all of them. The
        // rewritten text starts at the header, so it is false there.
        QVERIFY(HlsPlaylist::parse(text, kBase)->startsLate);
        QVERIFY(!HlsPlaylist::parse(readable, kBase)->startsLate);
    }

    // A list at the size limit (64 MiB, a million segments with signed links) is read in one
    // pass: every segment with its length, each link resolved only when read, and the reading
    // asks all along whether it is still wanted, so a cancel or a quit ends it at once.
    void listAtTheSizeLimitIsReadInOnePass_data() {
        QTest::addColumn<int>("stopAfter");  // answers of "stopped?" before it says yes; -1 never
        QTest::newRow("read whole") << -1;
        // The stop function answers no 200 times, then yes on the 201st call.
        QTest::newRow("stopped half way") << 200;
    }
    void listAtTheSizeLimitIsReadInOnePass() {
        QFETCH(int, stopAfter);
        // Each segment adds "#EXTINF:1.000,\n" (15 bytes), "s/", up to six digits, ".ts", the
        // 38-byte signature and a newline, about 65 bytes. That makes about 64.9 million bytes in
        // all, between the 60 MiB and 64 MiB bounds checked below.
        constexpr int kSegments = 1'000'000;
        const QByteArray signature = "?sig=" + QByteArray(33, 'a');
        QByteArray text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
        // Reserving the whole 64 MiB up front avoids reallocating the buffer many times while the
        // million lines are appended.
        text.reserve(64 * 1024 * 1024);
        for (int at = 0; at < kSegments; ++at) {
            text += "#EXTINF:1.000,\ns/" + QByteArray::number(at) + ".ts" + signature + '\n';
        }
        text += "#EXT-X-ENDLIST\n";
        QVERIFY(text.size() > 60 * 1024 * 1024 && text.size() <= 64 * 1024 * 1024);
        int asked = 0;
        const std::optional<HlsPlaylist> playlist = HlsPlaylist::parse(
            text, kBase, [&asked, stopAfter] { return ++asked > stopAfter && stopAfter >= 0; });
        if (stopAfter >= 0) {
            // A stopped read yields no playlist. asked must equal 201 exactly, so parse stops at
            // the first yes and never asks again.
            QVERIFY(!playlist);
            QCOMPARE(asked, stopAfter + 1);
            return;
        }
        QVERIFY(playlist);
        // Asked every few thousand lines, all the way through.
        QVERIFY2(asked >= 2 * kSegments / 4096, qPrintable(QString::number(asked)));
        QCOMPARE(playlist->segments.size(), kSegments);
        QCOMPARE(playlist->segmentDurationsMs.size(), kSegments);
        // 1,000,000 segments of 1000 ms each make 1,000,000,000 ms. The qint64 cast matches the
        // type of durationMs for QCOMPARE.
        QCOMPARE(playlist->durationMs, qint64(kSegments) * 1000);
        QCOMPARE(playlist->segments.first(), QUrl("https://cdn.example/show/s/0.ts" + signature));
        QCOMPARE(playlist->segments.last(),
                 QUrl("https://cdn.example/show/s/" + QByteArray::number(kSegments - 1) + ".ts" + signature));
        // textAt returns the link text exactly as written, unresolved. first() and last() return
        // resolved URLs, so resolution happens only when a segment is read as a URL.
        QCOMPARE(playlist->segments.textAt(7), QByteArrayView("s/7.ts" + signature));
    }

    void notAPlaylist() {
        // Text without #EXTM3U, and empty input, both give no playlist.
        QVERIFY(!HlsPlaylist::parse("<html>404</html>", kBase));
        QVERIFY(!HlsPlaylist::parse("", kBase));
    }

    void masterAttributesAreRead() {
        // The comma inside the quoted NAME "English, main" must not split the attribute list. The
        // I-FRAME-STREAM-INF entry is not counted among the variants.
        const QByteArray text =
            "#EXTM3U\n"
            "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"English, main\",DEFAULT=YES,AUTOSELECT=YES,"
            "URI=\"audio/en/index.m3u8\"\n"
            "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"Commentary\",DEFAULT=NO,URI=\"audio/c.m3u8\"\n"
            "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=9,URI=\"iframes/No space left on device/i.m3u8\"\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=1280000,RESOLUTION=1280x720,CODECS=\"avc1.4d401f,mp4a.40.2\","
            "AUDIO=\"aac\"\n"
            "v720/index.m3u8\n";
        const std::optional<HlsPlaylist> playlist = HlsPlaylist::parse(text, kBase);
        QVERIFY(playlist);
        QVERIFY(playlist->isMaster());
        // Only the STREAM-INF entry becomes a variant, with the link on the line after it.
        QCOMPARE(playlist->variants.size(), 1);
        const HlsVariant& variant = playlist->variants.first();
        QCOMPARE(variant.uri.toString(), "https://cdn.example/show/v720/index.m3u8");
        QCOMPARE(variant.bandwidth, 1280000);
        QCOMPARE(variant.resolution, QSize(1280, 720));
        QCOMPARE(variant.codecs, "avc1.4d401f,mp4a.40.2");
        QCOMPARE(variant.audioGroup, "aac");
        // Both MEDIA lines become renditions, in the order listed. The second has DEFAULT=NO,
        // which reads as not default.
        QCOMPARE(playlist->renditions.size(), 2);
        const HlsRendition& main = playlist->renditions.first();
        QCOMPARE(main.type, "AUDIO");
        QCOMPARE(main.groupId, "aac");
        QCOMPARE(main.name, "English, main");
        QVERIFY(main.isDefault);
        QVERIFY(main.autoselect);
        QCOMPARE(main.uri.toString(), "https://cdn.example/show/audio/en/index.m3u8");
        QVERIFY(!playlist->renditions.last().isDefault);
    }

    void choiceIsWhatFfmpegCopies_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("chosen");
        // Shared renditions. Group a lists "one" without DEFAULT before "two" with DEFAULT=YES,
        // and group b has its own default.
        const QByteArray audio =
            "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"one\",URI=\"a1.m3u8\"\n"
            "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"two\",DEFAULT=YES,URI=\"sub/a2.m3u8\"\n"
            "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"b\",NAME=\"other\",DEFAULT=YES,URI=\"b.m3u8\"\n";
        // Resolution decides first: 1280x720 wins with bandwidth 800 over 640x360 with 900.
        QTest::newRow("largest picture, not the largest bandwidth")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=900,RESOLUTION=640x360\nsmall.m3u8\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=800,RESOLUTION=1280x720\nbig.m3u8\n")
            << "https://cdn.example/show/big.m3u8";
        // With equal resolutions, the higher bandwidth of 900 wins.
        QTest::newRow("equal pictures: bandwidth")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800,RESOLUTION=640x360\nlow.m3u8\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=900,RESOLUTION=640x360\nhigh.m3u8\n")
            << "https://cdn.example/show/high.m3u8";
        QTest::newRow("no resolution anywhere: bandwidth")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=900\nhigh.m3u8\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=100\nlow.m3u8\n")
            << "https://cdn.example/show/high.m3u8";
        // Unlike the last row, where a variant with no RESOLUTION and no CODECS wins on bandwidth,
        // this one's CODECS name only an audio codec. It loses to a 160x120 picture despite 990
        // times the bandwidth.
        QTest::newRow("a picture beats none")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=99000,CODECS=\"mp4a.40.2\"\naudio.m3u8\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=100,RESOLUTION=160x120\nvideo.m3u8\n")
            << "https://cdn.example/show/video.m3u8";
        // When nothing tells them apart, the first one listed is kept.
        QTest::newRow("all equal: the first") << QByteArray(
                                                     "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nfirst.m3u8\n"
                                                     "#EXT-X-STREAM-INF:BANDWIDTH=1\nsecond.m3u8\n")
                                              << "https://cdn.example/show/first.m3u8";
        // Group a's DEFAULT=YES rendition "two" is taken over the earlier "one", and its link
        // resolves under the sub folder.
        QTest::newRow("group's default rendition")
            << QByteArray("#EXTM3U\n") + audio +
                   "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=2x2,AUDIO=\"a\"\nv.m3u8\n"
            << "https://cdn.example/show/v.m3u8 + https://cdn.example/show/sub/a2.m3u8";
        // In a group with no default, the first rendition listed is taken.
        QTest::newRow("group without default: its first")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"g\",NAME=\"x\",URI=\"x.m3u8\"\n"
                   "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"g\",NAME=\"y\",URI=\"y.m3u8\"\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"g\"\nv.m3u8\n")
            << "https://cdn.example/show/v.m3u8 + https://cdn.example/show/x.m3u8";
        // The default rendition has no URI, so the sound is read from the variant itself and no
        // separate audio link appears.
        QTest::newRow("rendition without URI: sound in the variant")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"g\",NAME=\"x\",DEFAULT=YES\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"g\"\nv.m3u8\n")
            << "https://cdn.example/show/v.m3u8";
        QTest::newRow("muxed sound, no renditions")
            << QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=2x2\nv.m3u8\n")
            << "https://cdn.example/show/v.m3u8";
        // A variant in group b takes b's default. The defaults of group a, listed earlier, are
        // passed over.
        QTest::newRow("other group's default is not taken")
            << QByteArray("#EXTM3U\n") + audio + "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"b\"\nv.m3u8\n"
            << "https://cdn.example/show/v.m3u8 + https://cdn.example/show/b.m3u8";
        // A media playlist has no variants, so choose returns nothing.
        QTest::newRow("no variants") << QByteArray("#EXTM3U\n#EXTINF:1,\ns.ts\n") << "none";
        QTest::newRow("larger bandwidth without a resolution beats a declared smaller picture")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=320x180\nsmall.m3u8\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=1100000\nbig.m3u8\n")
            << "https://cdn.example/show/big.m3u8";
    }

    // The same stream listed again (same RESOLUTION, BANDWIDTH and CODECS) backs the choice
    // up, with its own group's sound; a smaller one never does.
    void redundantVariantsBackTheChoiceUp() {
        // one/v and two/v match in resolution, bandwidth and codecs, so two/v backs one/v up, with
        // a2's sound two/a.m3u8. one/s is smaller and hevc.m3u8 differs in CODECS, so neither
        // appears.
        const QByteArray text =
            "#EXTM3U\n"
            "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a1\",NAME=\"en\",DEFAULT=YES,URI=\"one/a.m3u8\"\n"
            "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a2\",NAME=\"en\",DEFAULT=YES,URI=\"two/a.m3u8\"\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=900,RESOLUTION=640x360,CODECS=\"avc1.4d401f\",AUDIO=\"a1\"\none/"
            "v.m3u8\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=300,RESOLUTION=320x180,CODECS=\"avc1.4d401f\",AUDIO=\"a1\"\none/"
            "s.m3u8\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=900,RESOLUTION=640x360,CODECS=\"avc1.4d401f\",AUDIO=\"a2\"\ntwo/"
            "v.m3u8\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=900,RESOLUTION=640x360,CODECS=\"hvc1.1.6.L93\",AUDIO=\"a2\"\nhevc."
            "m3u8\n";
        QStringList choices;
        for (const HlsVariantChoice& choice :
             HlsVariantChoice::chooseWithBackups(*HlsPlaylist::parse(text, kBase))) {
            choices << describe(choice);
        }
        QCOMPARE(choices,
                 QStringList({"https://cdn.example/show/one/v.m3u8 + https://cdn.example/show/one/a.m3u8",
                              "https://cdn.example/show/two/v.m3u8 + https://cdn.example/show/two/a.m3u8"}));
    }

    // A hostile master lists one stream tens of thousands of times, on one link or on links of
    // their own, with as many renditions: the choice is made in one pass, and only a few copies
    // back it up, in the order listed.
    void hostileMasterIsChosenInOnePass_data() {
        // ownLinks says whether each copy has its own link. choices is the number of choices
        // expected back.
        QTest::addColumn<bool>("ownLinks");
        QTest::addColumn<int>("choices");
        // Copies on one link add nothing, so only the choice itself is returned.
        QTest::newRow("40,000 copies of one link") << false << 1;
        // Distinct links are capped at kMostBackups backups after the choice.
        QTest::newRow("40,000 copies on links of their own")
            << true << int(1 + HlsVariantChoice::kMostBackups);
    }
    void hostileMasterIsChosenInOnePass() {
        QFETCH(bool, ownLinks);
        QFETCH(int, choices);
        constexpr int kCopies = 40'000;
        QByteArray text = "#EXTM3U\n";
        for (int at = 0; at < kCopies; ++at) {
            // Groups g0 to g99 repeat in turn, so there are 400 renditions per group, each
            // pointing at a<group>.m3u8.
            const QByteArray group = "g" + QByteArray::number(at % 100);
            text += "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"" + group + "\",NAME=\"en\",URI=\"a" + group +
                    ".m3u8\"\n";
        }
        for (int at = 0; at < kCopies; ++at) {
            const QByteArray link = ownLinks ? "v" + QByteArray::number(at) + ".m3u8" : "v.m3u8";
            // With one link, every copy is in group g0. With their own links, copy number at is in
            // group at % 100, so backup i expects ag<i % 100>.
            text += "#EXT-X-STREAM-INF:BANDWIDTH=900,RESOLUTION=640x360,CODECS=\"avc1.4d401f\",AUDIO=\"g" +
                    QByteArray::number(ownLinks ? at % 100 : 0) + "\"\n" + link + '\n';
        }
        const std::optional<HlsPlaylist> master = HlsPlaylist::parse(text, kBase);
        QVERIFY(master);
        QCOMPARE(master->variants.size(), kCopies);
        const QList<HlsVariantChoice> chosen = HlsVariantChoice::chooseWithBackups(*master);
        QCOMPARE(chosen.size(), choices);
        for (qsizetype at = 0; at < chosen.size(); ++at) {
            const QString link = ownLinks ? QStringLiteral("v%1.m3u8").arg(at) : QStringLiteral("v.m3u8");
            // Choice i must be v<i>.m3u8 with group i % 100's sound. With one link, only i = 0
            // runs, giving v.m3u8 with ag0.m3u8.
            QCOMPARE(describe(chosen.at(at)), QStringLiteral("https://cdn.example/show/%1 + "
                                                             "https://cdn.example/show/ag%2.m3u8")
                                                  .arg(link)
                                                  .arg(ownLinks ? at % 100 : 0));
        }
    }

    // What a media playlist says of how it may be read: protected, live or an event, with
    // discontinuities, and how precisely it states its lengths (bounded, whatever it writes).
    void mediaPlaylistTraits_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("traits");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("precisionMs");
        // Two segments stated as 2.000 and 1.500 s: 3500 ms in all. Three decimals give a
        // precision of 1 ms.
        const QByteArray segments = "#EXTINF:2.000,\n0.ts\n#EXTINF:1.500,\n1.ts\n#EXT-X-ENDLIST\n";
        // An AES-128 key with no KEYFORMAT and one with KEYFORMAT "identity" are both listed in
        // keyUris, in order, with the relative k.bin resolved. Neither counts as drm.
        QTest::newRow("AES-128, identity keys")
            << "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\",IV=0x1\n#EXT-X-KEY:METHOD=AES-128,"
               "URI=\"https://k.example/2\",KEYFORMAT=\"identity\"\n" +
                   segments
            << "ended keys=https://cdn.example/show/k.bin,https://k.example/2" << qint64(3500) << qint64(1);
        // SAMPLE-AES and SAMPLE-AES-CTR mark the list drm, and their keys are not listed.
        QTest::newRow("SAMPLE-AES") << "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n" + segments
                                    << "ended drm" << qint64(3500) << qint64(1);
        QTest::newRow("SAMPLE-AES-CTR") << "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,URI=\"k\"\n" + segments
                                        << "ended drm" << qint64(3500) << qint64(1);
        // AES-128 with a KEYFORMAT other than identity counts as drm, and its key is not listed.
        QTest::newRow("AES-128 with a licence system")
            << "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"data:x\",KEYFORMAT=\"urn:uuid:edef8ba9\"\n" +
                   segments
            << "ended drm" << qint64(3500) << qint64(1);
        // METHOD=NONE adds no key and no drm.
        QTest::newRow("keys switched off")
            << "#EXTM3U\n#EXT-X-KEY:METHOD=NONE\n" + segments << "ended" << qint64(3500) << qint64(1);
        // EVENT sets event, #EXT-X-DISCONTINUITY sets discontinuous and TARGETDURATION 6 gives
        // 6000 ms. With no ENDLIST it has not ended. "6.0" has one decimal, so precision is 100
        // ms.
        QTest::newRow("event, discontinuity")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-PLAYLIST-TYPE:EVENT\n#EXT-X-TARGETDURATION:6\n#EXT-X-DISCONTINUITY-"
                   "SEQUENCE:1\n"
                   "#EXTINF:6.0,\n0.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:6.0,\n1.ts\n")
            << "event discontinuous target=6000" << qint64(12000) << qint64(100);
        // Whole-second lengths give a precision of 1000 ms.
        QTest::newRow("whole seconds")
            << QByteArray("#EXTM3U\n#EXTINF:10,\n0.ts\n#EXTINF:9,\n1.ts\n#EXT-X-ENDLIST\n") << "ended"
            << qint64(19000) << qint64(1000);
        // A target of 1e308 is held to 86400000 ms. The enormous, negative, nan and inf EXTINF
        // values still parse, and the total stops at kLongestStatedMs.
        QTest::newRow("lengths past any programme are bounded")
            << QByteArray(
                   "#EXTM3U\n#EXT-X-TARGETDURATION:1e308\n#EXTINF:1e308,\n0.ts\n#EXTINF:-5,\n1.ts\n"
                   "#EXTINF:nan,\n2.ts\n#EXTINF:inf,\n3.ts\n#EXT-X-ENDLIST\n")
            << "ended target=86400000" << HlsPlaylist::kLongestStatedMs << qint64(500);
    }
    void mediaPlaylistTraits() {
        QFETCH(QByteArray, text);
        QFETCH(QString, traits);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, precisionMs);
        const std::optional<HlsPlaylist> playlist = HlsPlaylist::parse(text, kBase);
        QVERIFY(playlist);
        QStringList read;
        // Traits are appended in a fixed order, so each row's expected string compares as a whole.
        if (playlist->ended) {
            read << "ended";
        }
        if (playlist->event) {
            read << "event";
        }
        if (playlist->discontinuous) {
            read << "discontinuous";
        }
        if (playlist->drmProtected) {
            read << "drm";
        }
        // The target is printed only when positive, so a list without TARGETDURATION prints none.
        if (playlist->targetDurationMs > 0) {
            read << "target=" + QString::number(playlist->targetDurationMs);
        }
        if (!playlist->keyUris.isEmpty()) {
            QStringList keys;
            for (const QUrl& key : playlist->keyUris) {
                keys << key.toString();
            }
            read << "keys=" + keys.join(',');
        }
        QCOMPARE(read.join(' '), traits);
        QCOMPARE(playlist->durationMs, durationMs);
        QCOMPARE(playlist->durationPrecisionMs, precisionMs);
        // Every segment gets exactly one duration, whatever its EXTINF says.
        QCOMPARE(playlist->segmentDurationsMs.size(), playlist->segments.size());
    }
    void choiceIsWhatFfmpegCopies() {
        QFETCH(QByteArray, text);
        QFETCH(QString, chosen);
        const std::optional<HlsPlaylist> playlist = HlsPlaylist::parse(text, kBase);
        QVERIFY(playlist);
        QCOMPARE(describe(HlsVariantChoice::choose(*playlist)), chosen);
    }

    // How FFmpeg is told to read a media playlist: timestamps joined only where the list has a
    // discontinuity, an event from its first segment until it stops changing.
    void mediaPlaylistReading_data() {
        QTest::addColumn<QByteArray>("text");
        // options holds the extra FFmpeg options expected ahead of the playlist's input, joined by
        // spaces.
        QTest::addColumn<QString>("options");
        const QByteArray segment = "#EXTINF:1.0,\n0.ts\n";
        // A whole, ended list needs no options.
        QTest::newRow("whole list") << "#EXTM3U\n" + segment + "#EXT-X-ENDLIST\n"
                                    << "";
        // A #EXT-X-DISCONTINUITY tag gives -dts_delta_threshold 1.
        QTest::newRow("discontinuity")
            << "#EXTM3U\n" + segment + "#EXT-X-DISCONTINUITY\n" + segment + "#EXT-X-ENDLIST\n"
            << "-dts_delta_threshold 1";
        // The sequence tag on its own is not a discontinuity, so no option is added.
        QTest::newRow("discontinuity sequence only")
            << "#EXTM3U\n#EXT-X-DISCONTINUITY-SEQUENCE:3\n" + segment + "#EXT-X-ENDLIST\n"
            << "";
        // An unfinished EVENT is read from its first segment, with FFmpeg's hold counters raised
        // to 20.
        QTest::newRow("event being written") << "#EXTM3U\n#EXT-X-PLAYLIST-TYPE:EVENT\n" + segment
                                             << "-live_start_index 0 -m3u8_hold_counters 20";
        // Once an event has ended, it is read like any whole list.
        QTest::newRow("event that ended")
            << "#EXTM3U\n#EXT-X-PLAYLIST-TYPE:EVENT\n" + segment + "#EXT-X-ENDLIST\n"
            << "";
    }
    void mediaPlaylistReading() {
        QFETCH(QByteArray, text);
        QFETCH(QString, options);
        const DownloadHlsPlan plan =
            DownloadHlsPlan::ofMediaPlaylist(kBase, *HlsPlaylist::parse(text, kBase));
        // A single media playlist gives exactly one input when copying.
        const QList<DownloadInput> inputs = plan.inputs(DownloadProcessingCommand::Kind::copy);
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(inputs.first().options.join(' '), options);
        const QStringList arguments =
            buildDownloadProcessingCommand("Best Quality", inputs, "/d/out.mp4").arguments;
        // Non-empty options must sit directly before "-i" and the playlist's URL in the command
        // built for "Best Quality". Empty options are not searched for.
        QVERIFY(options.isEmpty() || arguments.join(' ').contains(options + " -i " + kBase.toString()));
    }

    // What FFmpeg is given of a choice, and what the saved file must then hold: each chosen
    // stream as long as its playlist; an MP3 reads only what carries the sound.
    void planOfAChoice_data() {
        QTest::addColumn<bool>("separateSound");
        QTest::addColumn<QString>("format");
        // Each input reads as its location followed by its stream specifiers. The inputs are
        // joined by " | ".
        QTest::addColumn<QString>("inputs");   // "<url> [streams]" per input
        QTest::addColumn<QString>("streams");  // "video 4000, audio 3000"
        // With a rendition, copying uses two inputs: the variant for an optional video stream and
        // the rendition for a required audio stream. Video is 2 + 2 = 4000 ms and audio 3000 ms.
        QTest::newRow("copy, rendition") << true << "Best Quality"
                                         << "https://cdn.example/show/v.m3u8 [v:0?] | "
                                            "https://cdn.example/show/a.m3u8 [a:0]"
                                         << "video 4000, audio 3000";
        // With the sound in the variant, one input gives both streams as optional, and both are
        // expected to last the variant's 4000 ms.
        QTest::newRow("copy, sound in the variant") << false << "Best Quality"
                                                    << "https://cdn.example/show/v.m3u8 [v:0?,a:0?]"
                                                    << "video 4000, audio 4000";
        // MP3 from a rendition reads only the audio playlist.
        QTest::newRow("mp3, rendition") << true << "MP3 320kbps"
                                        << "https://cdn.example/show/a.m3u8 [a:0]"
                                        << "audio 3000";
        // MP3 with the sound in the variant reads the variant for an optional audio stream alone.
        QTest::newRow("mp3, sound in the variant") << false << "MP3 128kbps"
                                                   << "https://cdn.example/show/v.m3u8 [a:0?]"
                                                   << "audio 4000";
    }
    void planOfAChoice() {
        QFETCH(bool, separateSound);
        QFETCH(QString, format);
        QFETCH(QString, inputs);
        QFETCH(QString, streams);
        // The rendition gets a URI only when separateSound is set. Without one, the sound stays in
        // the variant.
        const QByteArray master = "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"x\",DEFAULT=YES" +
                                  QByteArray(separateSound ? ",URI=\"a.m3u8\"" : "") +
                                  "\n#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=320x240,AUDIO=\"a\"\nv.m3u8\n";
        const std::optional<HlsVariantChoice> choice =
            HlsVariantChoice::choose(*HlsPlaylist::parse(master, kBase));
        QVERIFY(choice);
        const HlsPlaylist video =
            *HlsPlaylist::parse("#EXTM3U\n#EXTINF:2,\n0.ts\n#EXTINF:2,\n1.ts\n#EXT-X-ENDLIST\n", kBase);
        const HlsPlaylist sound = *HlsPlaylist::parse("#EXTM3U\n#EXTINF:3,\n0.aac\n#EXT-X-ENDLIST\n", kBase);
        // The sound playlist is passed only when the rendition has a link of its own.
        const DownloadHlsPlan plan =
            DownloadHlsPlan::ofChoice(*choice, video, separateSound ? std::optional(sound) : std::nullopt);
        // The format label decides the kind, copy or otherwise, that inputs and expectations are
        // built for.
        const DownloadProcessingCommand::Kind kind = downloadProcessingKind(format);

        QStringList given;
        for (const DownloadInput& input : plan.inputs(kind)) {
            QVERIFY(input.isUrl);
            given << input.location + " [" + input.streams.join(',') + ']';
        }
        QCOMPARE(given.join(" | "), inputs);
        // Nothing read of the inputs: the master and the playlists say what must be there.
        const FFmpegOutputExpectation expectation = plan.expectation(kind, "/d/out.mp4", std::nullopt, 0);
        QStringList wanted;
        for (const FFmpegStreamLength& length : expectation.streamLengths) {
            wanted << (length.kind == MediaStreamKind::Video ? "video " : "audio ") +
                          QString::number(length.durationMs);
        }
        QCOMPARE(wanted.join(", "), streams);
        // The expected duration is the longest expected stream: 4000 when the variant's list is
        // read, 3000 when only the rendition is.
        QCOMPARE(expectation.durationMs, streams.contains("4000") ? 4000 : 3000);
        // A largest allowed hole is set only when copying.
        QCOMPARE(expectation.largestHoleMs > 0, kind == DownloadProcessingCommand::Kind::copy);
        // The playlists' sums are a floor: a server may cut its EXTINF values.
        QVERIFY(expectation.onlyShortfallFails);
    }

    // Every segment FFmpeg reads is looked at, once each, of every stream it copies; the
    // picture may hold still as long as its own longest segment, never the sound's.
    void segmentsOfAChoice_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("sound");  // the rendition's playlist
        QTest::addColumn<QString>("segments");
        QTest::addColumn<qint64>("largestStillMs");
        // The rendition's list has two 6-second segments, longer than any video segment.
        const QByteArray plain = "#EXTM3U\n#EXTINF:6,\na0.aac\n#EXTINF:6,\na1.aac\n#EXT-X-ENDLIST\n";
        const QByteArray encrypted =
            "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\"\n#EXTINF:6,\na0.aac\n#EXT-X-ENDLIST\n";
        // Copying checks v0, v1 and v2, with the repeated v1.ts once, then a0 and a1. The 2750 ms
        // still allowance grows from the video list's longest segment of 2 s, not the sound's 6 s.
        QTest::newRow("copy") << "Best Quality" << plain << "v0.ts v1.ts v2.ts a0.aac a1.aac" << qint64(2750);
        // MP3 checks only the sound's segments, and no picture may hold still.
        QTest::newRow("mp3: the sound only") << "MP3 320kbps" << plain << "a0.aac a1.aac" << qint64(0);
        // Encrypted sound segments are left out of the check, while the video's are still checked.
        QTest::newRow("encrypted sound: left to FFmpeg")
            << "Best Quality" << encrypted << "v0.ts v1.ts v2.ts" << qint64(2750);
    }
    void segmentsOfAChoice() {
        QFETCH(QString, format);
        QFETCH(QByteArray, sound);
        QFETCH(QString, segments);
        QFETCH(qint64, largestStillMs);
        const QByteArray master =
            "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"x\",DEFAULT=YES,URI=\"a.m3u8\"\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=320x240,AUDIO=\"a\"\nv.m3u8\n";
        const std::optional<HlsVariantChoice> choice =
            HlsVariantChoice::choose(*HlsPlaylist::parse(master, kBase));
        QVERIFY(choice);
        // A segment listed twice (byte ranges of one file, say) is looked at once.
        const HlsPlaylist video = *HlsPlaylist::parse(
            "#EXTM3U\n#EXTINF:2,\nv0.ts\n#EXTINF:2,\nv1.ts\n#EXTINF:2,\nv1.ts\n#EXTINF:1,\nv2.ts\n#EXT-X-"
            "ENDLIST\n",
            kBase);
        const DownloadHlsPlan plan =
            DownloadHlsPlan::ofChoice(*choice, video, HlsPlaylist::parse(sound, kBase));
        const DownloadProcessingCommand::Kind kind = downloadProcessingKind(format);
        QStringList names;
        for (const DownloadHlsPlan::SegmentAt& segment : plan.segmentsToCheck(kind)) {
            // segmentUrl resolves each SegmentAt back to its URL, and the file name is compared.
            names << plan.segmentUrl(segment).fileName();
        }
        QCOMPARE(names.join(' '), segments);
        // Whole seconds: each segment may be half a second longer than it says.
        const FFmpegOutputExpectation expectation = plan.expectation(kind, "/d/out.mp4", std::nullopt, 0);
        QCOMPARE(expectation.largestStillMs, largestStillMs);
        // Where each segment's own first picture must be: the picture's list, stated.
        if (largestStillMs > 0) {
            // The stated starts of every entry after the first are 2000, 4000 and 6000. The
            // repeated v1.ts still counts toward the running sum.
            QCOMPARE(expectation.pictureStartsMs, (QList<qint64>{2000, 4000, 6000}));
            QCOMPARE(expectation.pictureStartSlackMs, 2000 + 250);
        } else {
            QVERIFY(expectation.pictureStartsMs.isEmpty());
        }
    }
};

// Runs the fixture with a non-GUI application object. The moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(HlsPlaylistTest)
#include "tst_hls_playlist.moc"
