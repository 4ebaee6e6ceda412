// A direct download is saved as it was served ("Original", "Best Quality", a proxy's stream), so
// what counts as completed is decided by what arrived: the whole media the server meant, or a
// failure that says what went wrong. Servers shaped as file hosts and CDNs answer on the local
// server; the real transfer fetches and the real proof reads what it saved. A playlist behind a
// link that does not end in ".m3u8" is recognised from its reply and read as HLS. A picture, a
// document or a page in any encoding is not the media; a file whose header states its size
// must hold all of it, while one that states nothing (or only where its packets end) is taken
// as it came.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "engine_fixture.h"
#include "infrastructure/service/youtube_source_session.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/paths/app_paths.h"
#include "support/media_fixtures.h"

namespace {
// Lists every regular file in the documents folder, hidden ones included, so a file whose name
// starts with a dot is counted as well; an empty list means the download left nothing behind under
// any name.
QStringList savedFiles() {
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files | QDir::Hidden);
}

// Reads the whole file into memory; a file that cannot be opened gives an empty array, which
// callers test with isEmpty to catch a fixture that was never made.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a response that carries the body and a single Content-Type header; status, stated length
// and the way the connection ends stay at the TestHttpResponse defaults, and serve changes them
// per shape afterwards.
TestHttpResponse typed(const QByteArray& body, const QByteArray& contentType) {
    TestHttpResponse response;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return response;
}

// The access-denied page served in place of the media; the UTF-16 variants are encoded from this
// same text, so the page shapes differ only in their encoding.
const QByteArray kDeniedPage =
    "<!DOCTYPE html>\n<html><head><title>Access denied</title></head>\n<body><h1>Access denied</h1>"
    "<p>You don't have permission to access this resource.</p></body></html>\n";
// A JSON error body, sent through TestHttpResponse::json; the rows expect it to fail with the same
// "page" message as HTML.
const QByteArray kExpired = "{\"error\":\"link expired\"}";
// A page as Windows servers write it (UTF-16 with its mark), and one in Latin-1.
const QByteArray kDeniedPageUtf16 = [] {
    // The immediately invoked lambda runs once during static initialisation and encodes the page
    // as UTF-16 little-endian with a byte-order mark in front; it reads kDeniedPage, which is
    // defined earlier in this file and so is already initialised.
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return QByteArray(encoder.encode(QString::fromUtf8(kDeniedPage)));
}();
// Holds bytes above 0x7F that do not form valid UTF-8 sequences, so the page must be recognised as
// a page without being valid UTF-8.
const QByteArray kDeniedPageLatin1 =
    "<html><head><title>Zugriff verweigert</title></head><body><h1>Zugriff verweigert</h1>"
    "<p>F\xFCr dieses Video haben Sie keine Berechtigung. \xA9 2024</p></body></html>\n";
// The start of a PDF as writers make it (a binary comment on its second line) and of a ZIP.
const QByteArray kPdf =
    QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n") +
    QByteArray(2000, '\x07') + "\n%%EOF\n";
// The explicit lengths 14 and 4 keep the embedded zero bytes, because a QByteArray built from a
// bare char pointer stops at its first NUL; the 'x' filler makes the body a few kilobytes long.
const QByteArray kZip = QByteArray("PK\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14) +
                        QByteArray(12, '\0') + QByteArray("\x09\x00\x00\x00", 4) + "video.txt" +
                        QByteArray(3000, 'x');

// The main clip's length in seconds; Served::seconds defaults to it, and completing rows compare
// ffprobe's duration against it within 0.3 s.
constexpr double kClipSeconds = 3.0;
}  // namespace

// Each row serves one shape on the fixture's local server, starts a download with a fresh
// EngineFixture and judges the last event, the stored status and the documents folder; every
// served body is built once in initTestCase and kept in the members.
class DownloadServedShapesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any row; if a check here fails, QtTest skips every test of the class rather
    // than letting rows run against missing fixtures.
    void initTestCase() {
        // The clip as file hosts keep it: its index in front (as web players need), so a copy
        // cut short still opens and claims its whole length; and as a camera writes it, the
        // index at the end.
        const QString plain = MediaFixtures::makeVideo(m_media.filePath("plain.mp4"), kClipSeconds, 320, 240);
        // An empty path from makeVideo means ffmpeg failed; stopping here keeps later rows from
        // serving an empty body and failing for the wrong reason.
        QVERIFY(!plain.isEmpty());
        // Remuxes with "-c copy", so no stream is re-encoded and +faststart only moves the index
        // to the front; clip.mp4 and plain.mp4 hold the same streams in the two layouts.
        QVERIFY(MediaFixtures::run("ffmpeg", {"-v", "error", "-y", "-i", plain, "-c", "copy", "-movflags",
                                              "+faststart", m_media.filePath("clip.mp4")}));
        // m_clip, the index-first copy, is the body most shapes serve; m_indexAtEnd keeps the
        // unremuxed original for the close-delimited shapes.
        m_clip = fileBytes(m_media.filePath("clip.mp4"));
        m_indexAtEnd = fileBytes(plain);
        // The 50,000-byte floor keeps the cut points meaningful: even a third of the clip is then
        // at least 16,666 bytes.
        QVERIFY(m_clip.size() > 50'000);
        // "-k" keeps clip.mp4 next to clip.mp4.gz, and "-n" leaves the original name and time
        // stamp out of the gzip header, so the compressed bytes depend only on the clip.
        QVERIFY(MediaFixtures::run("gzip", {"-k", "-n", m_media.filePath("clip.mp4")}));
        m_gzipped = fileBytes(m_media.filePath("clip.mp4.gz"));
        QVERIFY(!m_gzipped.isEmpty());
        // The HLS fixture lives under hls/ in m_media; its 2.0 matches the seconds that serve
        // gives both HLS shapes.
        QVERIFY(!MediaFixtures::makeHls(m_media.filePath("hls"), 2.0, 1.0).isEmpty());

        // What servers answer in place of the video: a hotlink placeholder, a pixel, a
        // "video unavailable" picture in every common image format.
        const auto picture = [this](const QString& name, const QString& size, const QString& frames) {
            // The test source runs for one second at `frames` frames a second and "-frames:v" caps
            // the output at that count; ffmpeg picks the image format from the file's suffix, so
            // one lambda makes the GIF, PNG, JPEG, WebP and BMP pictures.
            QVERIFY(MediaFixtures::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                  "testsrc=size=" + size + ":rate=" + frames + ":duration=1",
                                                  "-frames:v", frames, m_media.filePath(name)}));
            // Pictures are keyed by their file name, which is also the shape name the rows pass,
            // so serve finds them with m_pictures.contains(shape).
            m_pictures.insert(name, fileBytes(m_media.filePath(name)));
            QVERIFY(!m_pictures.value(name).isEmpty());
        };
        picture("placeholder.gif", "640x360", "1");
        picture("animated.gif", "160x90", "5");
        picture("pixel.gif", "1x1", "1");
        picture("unavailable.png", "320x180", "1");
        picture("unavailable.jpg", "320x180", "1");
        picture("unavailable.webp", "320x180", "1");
        picture("unavailable.bmp", "160x90", "1");
        // Confirms the placeholder carries the GIF signature, so the GIF rows really serve a GIF.
        QVERIFY(m_pictures.value("placeholder.gif").startsWith("GIF8"));

        // Media in the shapes servers keep it: whole, with or without a stated length.
        const auto make = [this](const QString& name, const QStringList& arguments) {
            // The quiet, overwrite flags go first and the output path last, so ffmpeg takes the
            // container from the suffix unless the arguments carry their own "-f"; the file name
            // is printed if ffmpeg fails.
            QVERIFY2(MediaFixtures::run("ffmpeg", QStringList{"-v", "error", "-y"} + arguments +
                                                      QStringList{m_media.filePath(name)}),
                     qPrintable(name));
        };
        // Two seconds of picture and of sound; formatsJudgedByWhatTheyState gives 2 as the link's
        // length to match.
        const QStringList picture2s{"-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=2"};
        const QStringList sound2s{"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};
        // "-shortest" ends the output with the shorter input, so picture and sound stop together.
        make("clip.mkv", picture2s + sound2s + QStringList{"-c:v", "libx264", "-c:a", "aac", "-shortest"});
        make("clip.webm",
             picture2s + sound2s + QStringList{"-c:v", "libvpx", "-c:a", "libopus", "-shortest"});
        make("clip.mov", picture2s + sound2s + QStringList{"-c:v", "libx264", "-c:a", "aac", "-shortest"});
        make("clip.ts", picture2s + sound2s + QStringList{"-c:v", "libx264", "-c:a", "aac", "-shortest"});
        // The fragment flags write an index with no samples at the front and the media in
        // fragments after it.
        make("fragmented.mp4", picture2s + sound2s +
                                   QStringList{"-c:v", "libx264", "-c:a", "aac", "-shortest", "-movflags",
                                               "+frag_keyframe+empty_moov"});
        // Its header is later required to contain "Info" or "Xing", the marker that separates it
        // from plain.mp3.
        make("song.mp3", sound2s);  // with a Xing/Info header, as encoders write it
        // "-write_xing 0" leaves the Info/Xing header out, so plain.mp3 states no size; its cut
        // half is expected to complete.
        make("plain.mp3", sound2s + QStringList{"-write_xing", "0"});
        // "-f adts" writes raw AAC frames, each with its own small header and no total length; its
        // cut half is expected to complete.
        make("song.aac", sound2s + QStringList{"-c:a", "aac", "-f", "adts"});
        make("song.m4a", sound2s + QStringList{"-c:a", "aac"});
        make("song.ogg", sound2s + QStringList{"-c:a", "libvorbis"});
        make("song.flac", sound2s);
        make("song.wav", sound2s);
        // The slideshow: 8 s at one frame a second, video only.
        make("slides.webm",
             {"-f", "lavfi", "-i", "testsrc=size=160x90:rate=1:duration=8", "-c:v", "libvpx-vp9"});
        // As a browser's or a live recorder's: written as it was recorded, so no Duration.
        QVERIFY(MediaFixtures::run(
            "sh", {"-c",
                   "ffmpeg -v error -y -f lavfi -i testsrc=size=160x90:rate=10:duration=2 -f lavfi -i "
                   "sine=duration=2 -c:v libvpx -c:a libopus -shortest -f webm pipe:1 > '" +
                       m_media.filePath("recorded.webm") + "'"}));
        // The same pipe-written WebM with VP9 in realtime mode; writing to pipe:1 keeps ffmpeg
        // from seeking back into the header, which is why these files carry no Duration.
        QVERIFY(MediaFixtures::run(
            "sh",
            {"-c",
             "ffmpeg -v error -y -f lavfi -i testsrc=size=160x90:rate=10:duration=2 -f lavfi -i "
             "sine=duration=2 -c:v libvpx-vp9 -deadline realtime -c:a libopus -shortest -f webm pipe:1 > '" +
                 m_media.filePath("recorded-vp9.webm") + "'"}));
        // Checks that ffprobe reports "N/A" for the recorder-shaped WebM, so the rows relying on a
        // missing Duration test what they claim.
        QVERIFY(MediaFixtures::probe(m_media.filePath("recorded.webm")).contains("N/A"));
        // Sound written as a stream, so its header holds no sizes; an MP3 with tags and a cover.
        for (const QString& format : {QStringLiteral("wav"), QStringLiteral("flac")}) {
            // Writing WAV and FLAC through a pipe likewise leaves their header sizes unfilled; the
            // rows expect the cut halves of these two to complete.
            QVERIFY(MediaFixtures::run(
                "sh", {"-c", "ffmpeg -v error -y -f lavfi -i sine=duration=2 -f " + format + " pipe:1 > '" +
                                 m_media.filePath("streamed." + format) + "'"}));
        }
        // The following checks require cover.mp3 to begin with an ID3 tag and to contain an Info
        // or Xing header, so its cut row tests a sized MP3 that sits behind tags.
        QVERIFY(MediaFixtures::makeUserAudio(m_media.filePath("user"), 2.0));
        QVERIFY(fileBytes(m_media.filePath("user/cover.mp3")).startsWith("ID3"));
        QVERIFY(fileBytes(m_media.filePath("user/cover.mp3")).contains("Info") ||
                fileBytes(m_media.filePath("user/cover.mp3")).contains("Xing"));
        // song.mp3 and plain.mp3 must differ in exactly this header, because one cut half is
        // expected to fail and the other to complete.
        QVERIFY(fileBytes(m_media.filePath("song.mp3")).contains("Info") ||
                fileBytes(m_media.filePath("song.mp3")).contains("Xing"));
        QVERIFY(!fileBytes(m_media.filePath("plain.mp3")).contains("Info") &&
                !fileBytes(m_media.filePath("plain.mp3")).contains("Xing"));
    }

    // Rows may switch the locale; resetting it to "en" after each row keeps a German row from
    // changing the messages later rows compare against.
    void cleanup() { LocaleController::instance().setLocale(QStringLiteral("en")); }

    // Rows run from files that keep working to pages, partial bodies, encodings, pictures,
    // documents and unsuffixed playlists.
    void savedOnlyWhenWholeMedia_data() {
        // A key that serve understands; an unknown key returns an empty url and fails the row at
        // once.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("format");
        // messageFor turns "page", "other" and "incomplete" into localized texts; any other value,
        // such as "status 206" or "encoded (gzip)", is looked for literally inside the error
        // message.
        QTest::addColumn<QString>("failure");  // "" completes; "page", "incomplete" or part of the message
        QTest::addColumn<QString>("locale");   // of the user; "" none chosen yet

        // What already held and must keep holding.
        QTest::newRow("whole file with a length") << "whole"
                                                  << "Original"
                                                  << ""
                                                  << "";
        // No Content-Length is sent and the body ends when the server closes; the whole clip
        // arriving this way must complete.
        QTest::newRow("whole file, length unknown, ends with the connection") << "whole, close-delimited"
                                                                              << "Original"
                                                                              << ""
                                                                              << "";
        // Again without a length, but the index sits at the end of the body; the whole file
        // arrives, so that index is present.
        QTest::newRow("whole file, index at the end, ends with the connection")
            << "index at end, close-delimited"
            << "Best Quality"
            << ""
            << "";
        // A generic binary Content-Type must not stop a body that is the whole clip.
        QTest::newRow("whole file as application/octet-stream") << "octet-stream"
                                                                << "Original"
                                                                << ""
                                                                << "";
        // serve sends a 206 whose Content-Range runs from byte 0 to size-1 of size, so it covers
        // every byte and must count as the whole file although no Range was asked for.
        QTest::newRow("206 with all of the file, to a GET without Range") << "whole 206"
                                                                          << "Original"
                                                                          << ""
                                                                          << "";
        // The download goes through a POST to the proxy path, and the relayed body is the whole
        // clip.
        QTest::newRow("proxy stream of the whole file") << "proxy whole"
                                                        << "Best Quality"
                                                        << ""
                                                        << "";

        // A 2xx that is not the media.
        QTest::newRow("HTML page as text/html") << "html"
                                                << "Original"
                                                << "page"
                                                << "";
        // The Content-Type claims video, so the page has to be recognised from its body rather
        // than its header.
        QTest::newRow("HTML page as video/mp4") << "html as mp4"
                                                << "Original"
                                                << "page"
                                                << "";
        // With no Content-Type at all, only the body can show the answer is a page.
        QTest::newRow("HTML page without a Content-Type") << "html untyped"
                                                          << "Best Quality"
                                                          << "page"
                                                          << "";
        // The expected text is looked up in the German texts, so the error message must follow the
        // user's language.
        QTest::newRow("HTML page, German user") << "html"
                                                << "Original"
                                                << "page"
                                                << "de";
        QTest::newRow("HTML page, for an MP3") << "html"
                                               << "MP3 128kbps"
                                               << "page"
                                               << "";
        QTest::newRow("JSON error") << "json"
                                    << "Original"
                                    << "page"
                                    << "";
        // An empty body is reported as incomplete media, not as a page.
        QTest::newRow("Content-Length: 0") << "empty"
                                           << "Original"
                                           << "incomplete"
                                           << "";
        QTest::newRow("proxy stream relaying an HTML page") << "proxy html"
                                                            << "Best Quality"
                                                            << "page"
                                                            << "";
        QTest::newRow("proxy stream relaying a JSON error") << "proxy json"
                                                            << "Best Quality"
                                                            << "page"
                                                            << "";
        // The proxy's empty relay fails the same way as an empty direct answer.
        QTest::newRow("proxy stream relaying nothing") << "proxy empty"
                                                       << "Best Quality"
                                                       << "incomplete"
                                                       << "";

        // A part of the media reported as the whole.
        QTest::newRow("206 with the first part, to a GET without Range") << "partial 206"
                                                                         << "Original"
                                                                         << "status 206"
                                                                         << "";
        // serve keeps the whole clip as the body but states two thirds as Content-Length; for a
        // 90,000-byte clip that states 60,000, and the result must be "incomplete".
        QTest::newRow("Content-Length short of what was sent") << "short length"
                                                               << "Original"
                                                               << "incomplete"
                                                               << "";
        // No length is sent and the server closes after nine tenths; with the index at the front,
        // the short copy still opens and claims the whole length, and it must still be caught.
        QTest::newRow("no length, closed at 90 %") << "close at 90"
                                                   << "Original"
                                                   << "incomplete"
                                                   << "";
        QTest::newRow("no length, index at the end, closed at 90 %") << "index at end, close at 90"
                                                                     << "Original"
                                                                     << "incomplete"
                                                                     << "";
        // The body is the gzip file with a "Content-Encoding: gzip" header; the message must
        // contain the literal "encoded (gzip)".
        QTest::newRow("Content-Encoding: gzip when identity was asked") << "gzip"
                                                                        << "Original"
                                                                        << "encoded (gzip)"
                                                                        << "";
        // A Content-Encoding that names no compression: the bytes are as they are.
        QTest::newRow("Content-Encoding: none") << "encoding none"
                                                << "Original"
                                                << ""
                                                << "";
        // "UTF-8" names no compression either, so the clip is taken unchanged and must be saved
        // byte for byte.
        QTest::newRow("Content-Encoding: UTF-8") << "encoding UTF-8"
                                                 << "Best Quality"
                                                 << ""
                                                 << "";

        // A picture is no video, whatever the road.
        QTest::newRow("hotlink placeholder GIF") << "placeholder.gif"
                                                 << "Original"
                                                 << "other"
                                                 << "";
        // A converting format must not let the picture through.
        QTest::newRow("hotlink placeholder GIF, for 720p") << "placeholder.gif"
                                                           << "720p"
                                                           << "other"
                                                           << "";
        // An audio-only format must not take a picture as its source either.
        QTest::newRow("hotlink placeholder GIF, for an MP3") << "placeholder.gif"
                                                             << "MP3 128kbps"
                                                             << "other"
                                                             << "";
        QTest::newRow("animated GIF") << "animated.gif"
                                      << "Original"
                                      << "other"
                                      << "";
        QTest::newRow("1x1 GIF") << "pixel.gif"
                                 << "Best Quality"
                                 << "other"
                                 << "";
        QTest::newRow("PNG picture") << "unavailable.png"
                                     << "Original"
                                     << "other"
                                     << "";
        // The "other file" message must also follow the German locale.
        QTest::newRow("PNG picture, German user") << "unavailable.png"
                                                  << "Original"
                                                  << "other"
                                                  << "de";
        QTest::newRow("JPEG picture") << "unavailable.jpg"
                                      << "Original"
                                      << "other"
                                      << "";
        QTest::newRow("WebP picture") << "unavailable.webp"
                                      << "Original"
                                      << "other"
                                      << "";
        QTest::newRow("BMP picture") << "unavailable.bmp"
                                     << "Original"
                                     << "other"
                                     << "";

        // Pages in other encodings, documents.
        QTest::newRow("HTML page in UTF-16") << "html utf-16"
                                             << "Original"
                                             << "page"
                                             << "";
        // serve encodes this one big-endian with no mark, so neither header nor mark says UTF-16
        // and the page must be recognised from its bytes.
        QTest::newRow("HTML page in UTF-16 without its mark, big-endian") << "html utf-16be"
                                                                          << "Best Quality"
                                                                          << "page"
                                                                          << "";
        QTest::newRow("HTML page in Latin-1") << "html latin-1"
                                              << "Original"
                                              << "page"
                                              << "";
        // A document served with its own Content-Type is "other", not a page.
        QTest::newRow("PDF") << "pdf"
                             << "Original"
                             << "other"
                             << "";
        // The ZIP comes as application/octet-stream, so only its bytes show it is no media.
        QTest::newRow("ZIP") << "zip"
                             << "Best Quality"
                             << "other"
                             << "";

        // An HLS playlist behind a link without ".m3u8".
        QTest::newRow("HLS playlist by its Content-Type") << "hls typed"
                                                          << "Best Quality"
                                                          << ""
                                                          << "";
        // Served as plain text under a link with a query string, so only the playlist's first
        // bytes mark it as HLS.
        QTest::newRow("HLS playlist by its first bytes") << "hls untyped"
                                                         << "Best Quality"
                                                         << ""
                                                         << "";
    }

    // Serves one shape, runs the download to its end and judges the last event, the record and the
    // folder; a completing row returns early after its checks.
    void savedOnlyWhenWholeMedia() {
        QFETCH(QString, shape);
        QFETCH(QString, format);
        QFETCH(QString, failure);
        QFETCH(QString, locale);
        // An empty locale keeps the "en" that cleanup restored, which stands for a user who has
        // chosen none.
        if (!locale.isEmpty()) {
            LocaleController::instance().setLocale(locale);
        }
        EngineFixture f;
        // Structured binding over Served: the link to download, whether it goes through the proxy,
        // the expected seconds and the bytes the saved file must equal.
        const auto [url, proxy, seconds, media] = serve(f, shape);
        QVERIFY2(!url.isEmpty(), qPrintable(shape));

        // Proxy shapes pass a source name, which makes the engine take the proxy path; the seconds
        // go in as the link's stated length.
        const DownloadHistoryModel started =
            f.start(url, format, "Clip", qint64(seconds),
                    proxy ? std::optional<QString>(QStringLiteral("tiktok")) : std::nullopt);
        // Allows up to 120 s for the download to end, whichever way it ends.
        QVERIFY(f.waitForEnd(started.id, 120000));
        // The last progress event is what the user sees last, so it alone decides the outcome.
        const DownloadProgress last = f.eventsOf(started.id).last();

        // An empty failure means the row must complete.
        if (failure.isEmpty()) {
            // On failure the message shows the engine's error text, or "-" when there is none.
            QVERIFY2(last.isCompleted, qPrintable(last.errorMessage.value_or("-")));
            QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
            QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});
            // HLS rows leave media empty, since the saved file is assembled from segments and is
            // no copy of one served body; only the probe checks apply to them.
            if (!media.isEmpty()) {
                QCOMPARE(fileBytes(started.savePath), media);  // as it was served
            }
            // Picture, sound and the whole length, as ffprobe reads them.
            QCOMPARE(MediaFixtures::probeStream(started.savePath, "v:0", "codec_name"), "h264");
            QCOMPARE(MediaFixtures::probeStream(started.savePath, "a:0", "codec_name"), "aac");
            const QString lasts = MediaFixtures::probe(started.savePath);
            // Takes the field after the first '=' as seconds; "duration=3.012" against 3.0 passes,
            // while 3.4 would fail the 0.3 s bound.
            QVERIFY2(std::abs(lasts.section(u'=', 1).toDouble() - seconds) < 0.3, qPrintable(lasts));
            return;
        }
        // The expected text comes from the user's locale, or from English when none was chosen.
        const std::unique_ptr<AppLocalizations> texts =
            lookupAppLocalizations(locale.isEmpty() ? QStringLiteral("en") : locale);
        const QString expected = messageFor(*texts, failure);
        // The row must end as a failure whose message holds the expected text, printing the actual
        // message otherwise.
        QVERIFY(!last.isCompleted);
        QVERIFY2(last.errorMessage && last.errorMessage->contains(expected),
                 qPrintable(last.errorMessage.value_or("-")));
        // A "100:done" anywhere in the trail would mean completion was reported at some point,
        // even if a failure followed.
        QVERIFY(!f.eventTrail(started.id).contains("100:done"));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        // The notification body must be the "Download failed: " prefix compared here followed by
        // the exact error message of the last event.
        QCOMPARE(f.notifications->shown.last().body, "Download failed: " + *last.errorMessage);
        // Nothing under the final name, nothing beside it.
        QCOMPARE(savedFiles(), QStringList());
    }

    // Formats as servers keep them. Whole, each is saved byte for byte, with or without a
    // length, and whatever its header leaves out (a recorder's WebM states no Duration) or its
    // packets leave between them (a slideshow). Cut at half by a server that sends no length
    // and closes: a file that states its size fails; one that states nothing is taken as it
    // came, as any player would play it.
    void formatsJudgedByWhatTheyState_data() {
        // Each row names a file in m_media, whether the server stops at half and the expected
        // outcome.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("failure");  // "" completes, "incomplete"

        // Every fixture, served whole without a length, must complete and be saved byte for byte.
        for (const char* file :
             {"clip.mkv", "clip.webm", "clip.mov", "clip.ts", "fragmented.mp4", "song.mp3", "plain.mp3",
              "song.aac", "song.m4a", "song.ogg", "song.flac", "song.wav", "recorded.webm",
              "recorded-vp9.webm", "slides.webm", "streamed.wav", "streamed.flac", "user/cover.mp3"}) {
            // addRow prints the file name into the row's title.
            QTest::addRow("whole %s", file) << QString::fromLatin1(file) << false << "";
        }
        // FLAC, WAV and MP3 files with a Xing/Info header state their size, so their halves must
        // fail as incomplete.
        QTest::newRow("FLAC cut at half") << "song.flac" << true << "incomplete";
        QTest::newRow("WAV cut at half") << "song.wav" << true << "incomplete";
        QTest::newRow("MP3 with a Xing/Info header cut at half") << "song.mp3" << true << "incomplete";
        QTest::newRow("MP3 with tags, a cover and a Xing/Info header cut at half")
            << "user/cover.mp3" << true << "incomplete";
        // These state no size, so their halves must complete and be kept exactly as they arrived.
        QTest::newRow("streamed WAV cut at half") << "streamed.wav" << true << "";
        QTest::newRow("streamed FLAC cut at half") << "streamed.flac" << true << "";
        QTest::newRow("plain MP3 cut at half") << "plain.mp3" << true << "";
        QTest::newRow("ADTS cut at half") << "song.aac" << true << "";
        QTest::newRow("MPEG-TS cut at half") << "clip.ts" << true << "";
    }

    // Serves one file as application/octet-stream with no length and checks the outcome against
    // what the file states about itself.
    void formatsJudgedByWhatTheyState() {
        QFETCH(QString, file);
        QFETCH(bool, cut);
        QFETCH(QString, failure);
        EngineFixture f;
        // An empty read means initTestCase failed to make this fixture.
        const QByteArray whole = fileBytes(m_media.filePath(file));
        QVERIFY(!whole.isEmpty());
        // A cut row serves the first half; a 40,000-byte file stops after 20,000 bytes.
        const QByteArray served = cut ? whole.left(whole.size() / 2) : whole;
        // The response holds the whole file; for a cut row closeAfterBytes ends the connection at
        // the half, and closeDelimited means no length is ever stated.
        TestHttpResponse response = typed(whole, "application/octet-stream");
        response.closeDelimited = true;
        if (cut) {
            response.closeAfterBytes = served.size();
        }
        // Only the file's name goes into the link, so "user/cover.mp3" is served at
        // /media/cover.mp3.
        const QString path = "/media/" + QFileInfo(file).fileName();
        f.server.routeResponse("GET", path, response);

        // The link's length is given as 2 seconds.
        const DownloadHistoryModel started = f.start(f.server.url(path), "Original", "Clip", 2);
        QVERIFY(f.waitForEnd(started.id, 120000));
        const DownloadProgress last = f.eventsOf(started.id).last();
        if (failure.isEmpty()) {
            QVERIFY2(last.isCompleted, qPrintable(last.errorMessage.value_or("-")));
            QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
            // The saved file must equal what was served, so a completing cut row keeps exactly the
            // half and nothing is added.
            QCOMPARE(fileBytes(started.savePath), served);
            return;
        }
        // These rows run in English only.
        const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(QStringLiteral("en"));
        QVERIFY(!last.isCompleted);
        QVERIFY2(last.errorMessage && last.errorMessage->contains(messageFor(*texts, failure)),
                 qPrintable(last.errorMessage.value_or("-")));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(savedFiles(), QStringList());
    }

    // On the YouTube road, whatever the direct link answers instead of the whole media makes the
    // download try the backup stream once, which serves it whole.
    void youtubeRoadTakesTheBackup_data() {
        // The shapes are bad answers at the direct link, each of which must lead to the backup.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("format");
        QTest::newRow("hotlink placeholder GIF") << "placeholder.gif"
                                                 << "Original";
        QTest::newRow("hotlink placeholder GIF, for 720p") << "placeholder.gif"
                                                           << "720p";
        QTest::newRow("PNG picture") << "unavailable.png"
                                     << "Best Quality";
        QTest::newRow("206 with the first part") << "partial 206"
                                                 << "Original";
        QTest::newRow("gzip body") << "gzip"
                                   << "Original";
        QTest::newRow("HTML page") << "html"
                                   << "Original";
        QTest::newRow("cut at 90 %") << "close at 90"
                                     << "Original";
    }

    // Serves a bad answer at the direct link and a whole clip at the backup, then checks that the
    // download switches once and completes from the backup.
    void youtubeRoadTakesTheBackup() {
        QFETCH(QString, shape);
        QFETCH(QString, format);
        EngineFixture f;
        // serve routes the bad answer at the direct path; the backup route added next answers with
        // the whole clip as video/mp4.
        const Served direct = serve(f, shape);
        QVERIFY(!direct.url.isEmpty());
        f.server.routeResponse("GET", "/yt/backup.mp4", typed(m_clip, "video/mp4"));
        // The session is given the direct link and the backup link; activeUrl is what the download
        // starts from.
        auto session = YoutubeSourceSession::maybeCreate(direct.url, "data:1", f.server.url("/yt/backup.mp4"),
                                                         std::nullopt);
        // Captures the log so the fallback line on stdout can be counted.
        LogCapture log;

        const DownloadHistoryModel started =
            f.start(session->activeUrl(), format, "Clip", qint64(kClipSeconds), std::nullopt, session);
        QVERIFY(f.waitForEnd(started.id, 120000));

        const QStringList trail = f.eventTrail(started.id);
        // The last event must be completion, and the whole trail is printed when it is not.
        QVERIFY2(trail.last() == "100:done", qPrintable(trail.join(' ')));
        // The switch is reported to the user with this exact progress text.
        QVERIFY(trail.contains("1:Switching to backup stream..."));
        // A single request to the backup shows the switch happens once, not in a loop.
        QCOMPARE(f.server.requestCount("/yt/backup.mp4"), 1);
        // Exactly one "[fallback]" line goes to stdout for the switch.
        QCOMPARE(log.lines(LogChannel::Stdout).filter("][fallback]").size(), 1);
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        // For 720p the saved file is converted, so it is no byte copy; its height must be 720
        // instead.
        if (format == "720p") {
            QCOMPARE(MediaFixtures::probeStream(started.savePath, "v:0", "height"), "720");
        } else {
            QCOMPARE(fileBytes(started.savePath), m_clip);
        }
        // Only the final file is left, with no temporary or staging file beside it.
        QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});
    }

private:
    // Maps the failure keys "page", "other" and "incomplete" to their localized texts; any other
    // key is returned as it is and matched literally.
    static QString messageFor(const AppLocalizations& texts, const QString& failure) {
        if (failure == "page") {
            return texts.downloadServerSentPage();
        }
        if (failure == "other") {
            return texts.downloadServerSentOtherFile();
        }
        return failure == "incomplete" ? texts.downloadIncompleteMedia() : failure;
    }

    // What serve prepared for one shape: the link, whether it goes through the proxy, the expected
    // length and the bytes to compare.
    struct Served {
        QString url;
        bool proxy = false;
        // The expected length in seconds; the HLS shapes set 2.0.
        double seconds = kClipSeconds;
        QByteArray media;  // what the saved file must be, byte for byte ("" when not a copy)
    };

    // Routes the responses for one shape on the fixture's server and describes them; each known
    // shape returns from its own branch.
    Served serve(EngineFixture& f, const QString& shape) {
        const QString direct = QStringLiteral("/media/clip.mp4");
        const QString proxyPath = QStringLiteral("/api/tiktok/stream");
        // Routes a GET at the direct path and returns its local link with the clip's length and
        // the bytes a completed download must equal.
        const auto atLink = [&](const TestHttpResponse& response, QByteArray media = {}) {
            f.server.routeResponse("GET", direct, response);
            return Served{f.server.url(direct), false, kClipSeconds, std::move(media)};
        };
        // Routes a POST at the proxy path; the returned link is not on the local server, so the
        // bytes can only arrive through the proxy.
        const auto viaProxy = [&](const TestHttpResponse& response, QByteArray media = {}) {
            f.server.routeResponse("POST", proxyPath, response);
            return Served{QStringLiteral("https://cdn.example/v/clip.mp4"), true, kClipSeconds,
                          std::move(media)};
        };
        // The default answer, the whole clip as video/mp4, which the branches below change or
        // replace.
        TestHttpResponse response = typed(m_clip, "video/mp4");
        if (shape == "whole") {
            return atLink(response, m_clip);
        }
        if (shape == "whole, close-delimited") {
            response.closeDelimited = true;
            return atLink(response, m_clip);
        }
        if (shape == "index at end, close-delimited") {
            response.body = m_indexAtEnd;
            response.closeDelimited = true;
            return atLink(response, m_indexAtEnd);
        }
        if (shape == "octet-stream") {
            return atLink(typed(m_clip, "application/octet-stream"), m_clip);
        }
        if (shape == "proxy whole") {
            return viaProxy(response, m_clip);
        }
        if (shape == "html") {
            return atLink(typed(kDeniedPage, "text/html; charset=utf-8"));
        }
        if (shape == "html as mp4") {
            return atLink(typed(kDeniedPage, "video/mp4"));
        }
        if (shape == "html untyped") {
            TestHttpResponse untyped;
            untyped.body = kDeniedPage;
            untyped.withoutContentType = true;
            return atLink(untyped);
        }
        if (shape == "json") {
            return atLink(TestHttpResponse::json(kExpired));
        }
        if (shape == "empty") {
            return atLink(typed({}, "video/mp4"));
        }
        if (shape == "proxy html") {
            return viaProxy(typed(kDeniedPage, "text/html"));
        }
        if (shape == "proxy json") {
            return viaProxy(TestHttpResponse::json(kExpired));
        }
        if (shape == "proxy empty") {
            return viaProxy(typed({}, "video/mp4"));
        }
        if (shape == "partial 206" || shape == "whole 206") {
            // For a 90,000-byte clip the partial shape sends 30,000 bytes with "bytes
            // 0-29999/90000", and the whole shape sends all of it with "bytes 0-89999/90000".
            const qint64 part = shape == "whole 206" ? m_clip.size() : m_clip.size() / 3;
            response.status = 206;
            response.body = m_clip.left(part);
            response.headers.append(qMakePair(
                QByteArray("Content-Range"),
                "bytes 0-" + QByteArray::number(part - 1) + '/' + QByteArray::number(m_clip.size())));
            // Only the whole 206 must be saved as a byte copy; the partial one must fail.
            return atLink(response, shape == "whole 206" ? m_clip : QByteArray());
        }
        if (shape == "short length") {
            // States two thirds of the size while the body is the whole clip.
            response.declaredLength = m_clip.size() - m_clip.size() / 3;
            return atLink(response);
        }
        if (shape == "close at 90") {
            response.closeDelimited = true;
            // Integer arithmetic rounds down: a 90,001-byte clip closes after 81,000 bytes.
            response.closeAfterBytes = m_clip.size() * 9 / 10;
            return atLink(response);
        }
        if (shape == "index at end, close at 90") {
            response.body = m_indexAtEnd;
            response.closeDelimited = true;
            response.closeAfterBytes = m_indexAtEnd.size() * 9 / 10;
            return atLink(response);
        }
        if (shape == "gzip") {
            // The body is really compressed, and the header says so.
            response.body = m_gzipped;
            response.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
            return atLink(response);
        }
        if (shape == "encoding none" || shape == "encoding UTF-8") {
            // The header value is the word after the first space in the shape, "none" or "UTF-8".
            response.headers.append(
                qMakePair(QByteArray("Content-Encoding"), shape.section(' ', 1).toLatin1()));
            return atLink(response, m_clip);
        }
        // Picture shapes are looked up by file name in m_pictures.
        if (m_pictures.contains(shape)) {
            const QString suffix = QFileInfo(shape).suffix();
            // The Content-Type comes from the suffix, with "jpg" written as "jpeg": "image/png",
            // "image/jpeg", "image/gif" and so on.
            return atLink(typed(m_pictures.value(shape),
                                "image/" + (suffix == "jpg" ? QByteArray("jpeg") : suffix.toLatin1())));
        }
        if (shape == "html utf-16") {
            return atLink(typed(kDeniedPageUtf16, "text/html; charset=utf-16"));
        }
        if (shape == "html utf-16be") {
            // Built without the WriteBom flag, so no byte-order mark is written.
            QStringEncoder encoder(QStringEncoder::Utf16BE);
            return atLink(typed(QByteArray(encoder.encode(QString::fromUtf8(kDeniedPage))), "text/html"));
        }
        if (shape == "html latin-1") {
            return atLink(typed(kDeniedPageLatin1, "text/html; charset=iso-8859-1"));
        }
        if (shape == "pdf") {
            return atLink(typed(kPdf, "application/pdf"));
        }
        if (shape == "zip") {
            return atLink(typed(kZip, "application/octet-stream"));
        }
        if (shape == "hls typed" || shape == "hls untyped") {
            // The segments are served from the same folder under /hls/, and both playlist links
            // below sit under /hls/ as well.
            f.server.serveDirectory("/hls/", m_media.filePath("hls"));
            const QByteArray playlist = fileBytes(m_media.filePath("hls/index.m3u8"));
            if (shape == "hls typed") {
                // A link that does not end in ".m3u8"; the playlist Content-Type alone marks it.
                const QString path = QStringLiteral("/hls/manifest(format=m3u8)");
                f.server.routeResponse("GET", path, typed(playlist, "application/vnd.apple.mpegurl"));
                // The expected length is 2.0, and media stays empty because no byte copy is
                // compared.
                return Served{f.server.url(path), false, 2.0, {}};
            }
            // Served as plain text, so the playlist is known only by its first bytes.
            f.server.routeResponse("GET", "/hls/playlist", TestHttpResponse::text(playlist));
            return Served{f.server.url("/hls/playlist?type=hls"), false, 2.0, {}};
        }
        // An unknown shape gets a default Served with an empty url, which the callers check.
        return {};
    }

    // The temporary folder that holds every fixture; it is removed with the test object.
    QTemporaryDir m_media;
    // The index-first clip, served by most shapes and by the backup route.
    QByteArray m_clip;
    // The same clip with its index at the end.
    QByteArray m_indexAtEnd;
    // The gzip file of the index-first clip.
    QByteArray m_gzipped;
    // Picture bytes keyed by file name, which doubles as the shape name.
    QHash<QString, QByteArray> m_pictures;
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(DownloadServedShapesTest)
#include "tst_download_served_shapes.moc"
