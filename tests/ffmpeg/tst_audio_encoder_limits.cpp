/*
 * Data-driven tests of AudioEncoderLimits and of MediaProbe's cover handling. Each slot splits a
 * space-joined argument string into a list and hands it to one AudioEncoderLimits function,
 * together with either the source's rate and channels, a probe and level, or a muxer and source
 * codec. The result, joined back with spaces, is compared to the expected string. The rows fix
 * which rates each encoder is moved to and in which direction, where an inserted -ar or -ac goes,
 * and when a bit rate is replaced. They also fix which lossless codecs and cover pictures a
 * container keeps.
 */
#include <QTest>

#include "platform/ffmpeg/audio_encoder_limits.h"
#include "platform/ffmpeg/media_probe.h"

// The one table every command that encodes audio is fitted with: each encoder is handed a
// rate and a channel count it takes, and the source's own wherever it is taken.
class AudioEncoderLimitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns are the codec arguments, the source's rate and channels, and the arguments expected
    // back. An inserted -ar or -ac lands straight after the codec name, ahead of any bit rate or
    // an -ar already there.
    void fitsTheCodecArguments_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("fitted");
        // Vorbis refuses 8, 16 and 32 kHz at the rates asked: raised to 44.1 kHz.
        QTest::newRow("vorbis 8 kHz mono") << "-acodec libvorbis -ab 192k -f ogg" << 8000 << 1
                                           << "-acodec libvorbis -ar 44100 -ab 192k -f ogg";
        // -ac 1 is already asked, so only -ar 44100 is inserted; it still goes after the codec
        // name, before -b:a.
        QTest::newRow("vorbis compressed 8 kHz") << "-acodec libvorbis -b:a 48k -ac 1" << 8000 << 1
                                                 << "-acodec libvorbis -ar 44100 -b:a 48k -ac 1";
        QTest::newRow("vorbis 32 kHz")
            << "-acodec libvorbis -ab 192k" << 32000 << 2 << "-acodec libvorbis -ar 44100 -ab 192k";
        QTest::newRow("vorbis 48 kHz kept")
            << "-acodec libvorbis -ab 192k" << 48000 << 2 << "-acodec libvorbis -ab 192k";
        // Above the accepted range the rate comes down to 48000, the highest taken; 48 kHz itself
        // needs nothing.
        QTest::newRow("vorbis 96 kHz lowered")
            << "-acodec libvorbis -ab 192k" << 96000 << 2 << "-acodec libvorbis -ar 48000 -ab 192k";
        // Seven or eight channels: taken from 224k/256k on, so asked at 320k.
        QTest::newRow("vorbis 7.1 kept at 320k")
            << "-acodec libvorbis -ab 192k" << 48000 << 8 << "-acodec libvorbis -ab 320k";
        // Only seven or eight channels raise the bit rate; six keep 192k, and the 48 kHz rate
        // stays too.
        QTest::newRow("vorbis 5.1 keeps its rate")
            << "-acodec libvorbis -ab 192k" << 48000 << 6 << "-acodec libvorbis -ab 192k";
        // MP3 takes 8-48 kHz and at most stereo.
        QTest::newRow("mp3 8 kHz kept")
            << "-acodec libmp3lame -ab 320k" << 8000 << 1 << "-acodec libmp3lame -ab 320k";
        // Six channels are more than MP3 takes, so -ac 2 is inserted; the 8 kHz row above needed
        // no change at all.
        QTest::newRow("mp3 5.1 mixed down") << "-acodec libmp3lame -ab 320k -f mp3" << 48000 << 6
                                            << "-acodec libmp3lame -ac 2 -ab 320k -f mp3";
        QTest::newRow("mp3 96 kHz") << "-acodec libmp3lame -ab 320k" << 96000 << 2
                                    << "-acodec libmp3lame -ar 48000 -ab 320k";
        // A rate between two accepted ones goes up to the next in this default fit, 11500 to
        // 12000; the compression fit below takes the same 11500 down to 11025.
        QTest::newRow("mp3 11.5 kHz up to the next")
            << "-c:a libmp3lame -b:a 64k" << 11500 << 1 << "-c:a libmp3lame -ar 12000 -b:a 64k";
        // An -ar already in the list is left alone: the 8 kHz source adds no rate, and only -ac 2
        // for the six channels is inserted.
        QTest::newRow("flv rate asked, 5.1") << "-c:a libmp3lame -ar 44100 -b:a 128k" << 8000 << 6
                                             << "-c:a libmp3lame -ac 2 -ar 44100 -b:a 128k";
        // An -ac already asked is not replaced, so mono stays mono even from six channels.
        QTest::newRow("mono asked stays mono")
            << "-acodec libmp3lame -b:a 48k -ac 1" << 48000 << 6 << "-acodec libmp3lame -b:a 48k -ac 1";
        // AAC: 7.35-96 kHz, up to 7.1.
        QTest::newRow("aac 8 kHz kept") << "-acodec aac -ab 256k" << 8000 << 1 << "-acodec aac -ab 256k";
        QTest::newRow("aac 5.1 kept") << "-c:a aac -b:a 128k" << 48000 << 6 << "-c:a aac -b:a 128k";
        // 192 kHz is above AAC's top and comes down to 96000; 8 kHz and 5.1 were already taken
        // unchanged.
        QTest::newRow("aac 192 kHz") << "-c:a aac -b:a 128k" << 192000 << 2 << "-c:a aac -ar 96000 -b:a 128k";
        // Opus: 8/12/16/24/48 kHz.
        QTest::newRow("opus 44.1 kHz")
            << "-c:a libopus -b:a 128k" << 44100 << 2 << "-c:a libopus -ar 48000 -b:a 128k";
        QTest::newRow("opus 22.05 kHz")
            << "-c:a libopus -b:a 64k" << 22050 << 1 << "-c:a libopus -ar 24000 -b:a 64k";
        QTest::newRow("opus 5.1 kept") << "-c:a libopus -b:a 128k" << 48000 << 6 << "-c:a libopus -b:a 128k";
        // FLAC and PCM take what comes.
        QTest::newRow("flac 192 kHz") << "-acodec flac" << 192000 << 6 << "-acodec flac";
        // PCM takes any rate, so the asked -ar 30050 is kept though the source is at 8000.
        QTest::newRow("wav rate asked")
            << "-acodec pcm_s16le -ar 30050 -ac 1" << 8000 << 1 << "-acodec pcm_s16le -ar 30050 -ac 1";
        // Nothing to fit.
        QTest::newRow("copy") << "-acodec copy" << 8000 << 6 << "-acodec copy";
        // A rate and channel count of 0 mean the source is unknown: nothing is inserted, even for
        // Vorbis.
        QTest::newRow("unknown source")
            << "-acodec libvorbis -ab 192k" << 0 << 0 << "-acodec libvorbis -ab 192k";
        QTest::newRow("unknown encoder") << "-c:a amr_nb" << 44100 << 2 << "-c:a amr_nb";
    }
    // Uses the default fit; SkipEmptyParts keeps a doubled space from becoming an empty argument.
    void fitsTheCodecArguments() {
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QString, fitted);
        const QStringList result =
            AudioEncoderLimits::fitCodecArguments(codec.split(' ', Qt::SkipEmptyParts), rate, channels);
        QCOMPARE(result.join(' '), fitted);
    }

    // A compression's list never asks more than the source has: its rate and channels are
    // lowered to the source's first, then fitted to the encoder without going above.
    void fitsACompression_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("fitted");
        // An -ar above the source's rate is brought down to it: 28645 asked of an 11025 source
        // gives 11025.
        QTest::newRow("wav at the source's 11.025 kHz")
            << "-acodec pcm_s16le -ar 28645 -ac 1" << 11025 << 1 << "-acodec pcm_s16le -ar 11025 -ac 1";
        // Channels are only lowered: -ac 1 asked of a stereo source stays, while the rate falls to
        // the source's 11025.
        QTest::newRow("flac at the source's 11.025 kHz")
            << "-acodec flac -compression_level 9 -ar 33075 -ac 1" << 11025 << 2
            << "-acodec flac -compression_level 9 -ar 11025 -ac 1";
        QTest::newRow("wav below the source kept")
            << "-acodec pcm_s16le -ar 16000 -ac 1" << 48000 << 2 << "-acodec pcm_s16le -ar 16000 -ac 1";
        // Unlike the default fit, an 8 kHz Vorbis source gets no -ar 44100, which would go above
        // the source; the bit rate is lowered from 120k to 42k.
        QTest::newRow("vorbis 8 kHz at 42k")
            << "-acodec libvorbis -b:a 120k -ac 1" << 8000 << 1 << "-acodec libvorbis -b:a 42k -ac 1";
        QTest::newRow("vorbis 22.05 kHz, 48k asked")
            << "-acodec libvorbis -b:a 48k -ac 1" << 22050 << 2 << "-acodec libvorbis -b:a 48k -ac 1";
        // 28645 lies between Vorbis rates, and the fit goes down to 24000 rather than above the
        // source; the bit rate falls from 192k to 90k.
        QTest::newRow("vorbis 28.6 kHz down to 24 kHz") << "-acodec libvorbis -b:a 192k -ac 1" << 28645 << 1
                                                        << "-acodec libvorbis -ar 24000 -b:a 90k -ac 1";
        QTest::newRow("vorbis 96 kHz down to 48 kHz") << "-acodec libvorbis -b:a 120k -ac 1" << 96000 << 2
                                                      << "-acodec libvorbis -ar 48000 -b:a 120k -ac 1";
        // The 11500 that the default fit raised to 12000 goes down here to 11025, the accepted
        // rate just below it.
        QTest::newRow("mp3 11.5 kHz down to 11.025 kHz") << "-acodec libmp3lame -b:a 64k -ac 1" << 11500 << 1
                                                         << "-acodec libmp3lame -ar 11025 -b:a 64k -ac 1";
        // 44100 is not an Opus rate and 48000 would exceed the source, so 24000, the highest Opus
        // rate below it, is taken.
        QTest::newRow("opus 44.1 kHz down to 24 kHz")
            << "-c:a libopus -b:a 64k -ac 1" << 44100 << 1 << "-c:a libopus -ar 24000 -b:a 64k -ac 1";
        QTest::newRow("mono asked of a mono source")
            << "-acodec aac -b:a 146k -ac 1" << 44100 << 1 << "-acodec aac -b:a 146k -ac 1";
    }
    // Same check as fitsTheCodecArguments, with Fit::compress passed as the fourth argument.
    void fitsACompression() {
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QString, fitted);
        const QStringList result = AudioEncoderLimits::fitCodecArguments(
            codec.split(' ', Qt::SkipEmptyParts), rate, channels, AudioEncoderLimits::Fit::compress);
        QCOMPARE(result.join(' '), fitted);
    }

    // A compression's bit rate comes from the source's own: a share of it that falls with the
    // level, never above the level's figure for the format, never below what the encoder takes.
    void fitsACompressionToTheSourceBitRate_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<qint64>("stated");   // the audio stream's bit rate
        QTest::addColumn<qint64>("average");  // the file's
        QTest::addColumn<bool>("cover");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("fitted");
        // One MP3 list serves these rows; only the bit rate differs between the asked and the
        // expected string.
        const QString mp3 = "-acodec libmp3lame -b:a %1k -ac 1 -f mp3";
        // At 0.1 the 128k source gives 102k, about 80 percent of it, below the asked 235k.
        QTest::newRow("128k mp3 at 0.1")
            << mp3.arg(235) << qint64(128000) << qint64(129134) << false << 48000 << 0.1 << mp3.arg(102);
        // At 0.55 the share is about 59 percent: 75k of 128k, and 51k of the 86984 stream two rows
        // down.
        QTest::newRow("128k mp3 at 0.55")
            << mp3.arg(142) << qint64(128000) << qint64(129134) << false << 48000 << 0.55 << mp3.arg(75);
        // At level 1 the asked 48k is below the source's share and stays, the level's figure being
        // the ceiling.
        QTest::newRow("128k mp3 at 1")
            << mp3.arg(48) << qint64(128000) << qint64(129134) << false << 44100 << 1.0 << mp3.arg(48);
        QTest::newRow("vbr mp3 at 0.55")
            << mp3.arg(142) << qint64(86984) << qint64(87103) << false << 48000 << 0.55 << mp3.arg(51);
        // A cover picture counts in the file's average, not in its sound's.
        QTest::newRow("mp3 with a cover")
            << mp3.arg(142) << qint64(128000) << qint64(400000) << true << 44100 << 0.55 << mp3.arg(75);
        // The level's figure stays the ceiling of a rich source.
        QTest::newRow("320k mp3 at 0.55")
            << mp3.arg(142) << qint64(320000) << qint64(321000) << false << 44100 << 0.55 << mp3.arg(142);
        // An already small file: the encoder's least, and the output cannot shrink.
        QTest::newRow("32k mp3 at 0.55")
            << mp3.arg(142) << qint64(32000) << qint64(32500) << false << 48000 << 0.55 << mp3.arg(32);
        // At 22.05 kHz the share itself, 14k of 24k, is taken, while the 48 kHz row above had its
        // 19k share raised to 32k. The least the encoder takes therefore depends on the sample
        // rate.
        QTest::newRow("24k mp3 at 22.05 kHz")
            << mp3.arg(142) << qint64(24000) << qint64(24500) << false << 22050 << 0.55 << mp3.arg(14);
        // AAC follows the stream's stated 128070, not the file's 132648, giving the same 75k as
        // the 128k MP3 at 0.55.
        QTest::newRow("128k aac at 0.55")
            << "-acodec aac -b:a 146k -ac 1 -f ipod" << qint64(128070) << qint64(132648) << false << 48000
            << 0.55 << "-acodec aac -b:a 75k -ac 1 -f ipod";
        // A Vorbis header states its nominal rate; the file tells what it holds.
        QTest::newRow("128k vorbis at 0.1")
            << "-acodec libvorbis -b:a 178k -ac 1 -f ogg" << qint64(128000) << qint64(96704) << false << 48000
            << 0.1 << "-acodec libvorbis -b:a 77k -ac 1 -f ogg";
        // Vorbis follows the file's average instead: in the row above, 96704 gave 77k at 0.1, the
        // same share as 102k of 128k. At level 1 this 64k source ends at 32k, below the asked 48k.
        QTest::newRow("64k vorbis at 1, the encoder's least")
            << "-acodec libvorbis -b:a 48k -ac 1 -f ogg" << qint64(64000) << qint64(64000) << false << 44100
            << 1.0 << "-acodec libvorbis -b:a 32k -ac 1 -f ogg";
        // Bit rates of 0 in both places leave the source's rate unknown, and the asked 142k stays.
        QTest::newRow("unknown rate keeps the level's")
            << mp3.arg(142) << qint64(0) << qint64(0) << false << 44100 << 0.55 << mp3.arg(142);
        // A list with no -b:a has nothing to fit and comes back unchanged.
        QTest::newRow("wav has no bit rate")
            << "-acodec pcm_s16le -ar 16000 -ac 1 -f wav" << qint64(128000) << qint64(128000) << false
            << 44100 << 1.0 << "-acodec pcm_s16le -ar 16000 -ac 1 -f wav";
    }
    // Builds the probe the rows describe: the file's bit rate, and one stereo audio stream with
    // the row's rate and stated bit rate. A cover row adds a video stream at index 1 flagged as an
    // attached picture. The cover row's 75k shows that its 400000 file average does not pull the
    // result up.
    void fitsACompressionToTheSourceBitRate() {
        QFETCH(QString, codec);
        QFETCH(qint64, stated);
        QFETCH(qint64, average);
        QFETCH(bool, cover);
        QFETCH(int, rate);
        QFETCH(double, level);
        QFETCH(QString, fitted);
        MediaProbe source;
        source.bitRate = average;
        MediaStreamInfo audio;
        audio.kind = MediaStreamKind::Audio;
        audio.sampleRate = rate;
        audio.channels = 2;
        audio.bitRate = stated;
        source.streams << audio;
        if (cover) {
            MediaStreamInfo picture;
            picture.index = 1;
            picture.kind = MediaStreamKind::Video;
            picture.attachedPicture = true;
            source.streams << picture;
        }
        const QStringList result =
            AudioEncoderLimits::fitCompressionBitRate(codec.split(' ', Qt::SkipEmptyParts), source, level);
        QCOMPARE(result.join(' '), fitted);
    }

    // Lossless coding stays where the container holds it.
    void keepsLossless_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("muxer");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("keepCodec");
        QTest::addColumn<QString>("kept");
        // The 16-bit PCM asked is widened to the source's depth: a 24-bit source gives pcm_s24le,
        // and -f wav stays.
        QTest::newRow("24-bit wav") << "-acodec pcm_s16le -f wav"
                                    << "wav"
                                    << "pcm_s24le" << 24 << false << "-acodec pcm_s24le -f wav";
        // The depth decides, not the source codec: 24-bit FLAC into WAV also gives pcm_s24le.
        QTest::newRow("24-bit flac to wav") << "-acodec pcm_s16le"
                                            << "wav"
                                            << "flac" << 24 << false << "-acodec pcm_s24le";
        QTest::newRow("32-bit wav") << "-acodec pcm_s16le"
                                    << "wav"
                                    << "pcm_s32le" << 32 << false << "-acodec pcm_s32le";
        // At 32 bits a float source gives pcm_f32le and an integer one pcm_s32le, so the source
        // codec's sample kind counts as well.
        QTest::newRow("float wav") << "-acodec pcm_s16le"
                                   << "wav"
                                   << "pcm_f32le" << 32 << false << "-acodec pcm_f32le";
        QTest::newRow("16-bit wav stays") << "-acodec pcm_s16le"
                                          << "wav"
                                          << "pcm_s16le" << 16 << false << "-acodec pcm_s16le";
        // A lossy source reports 0 bits and keeps the asked 16-bit PCM.
        QTest::newRow("lossy to wav stays 16 bits") << "-acodec pcm_s16le"
                                                    << "wav"
                                                    << "mp3" << 0 << false << "-acodec pcm_s16le";
        // With keepCodec, an ALAC source into ipod keeps ALAC: aac is replaced by alac, its -ab
        // 256k is dropped, and -f ipod stays.
        QTest::newRow("alac kept") << "-acodec aac -ab 256k -f ipod"
                                   << "ipod"
                                   << "alac" << 16 << true << "-acodec alac -f ipod";
        // Without keepCodec the AAC asked is left as it is, bit rate included.
        QTest::newRow("alac asked as aac") << "-acodec aac -ab 256k -f ipod"
                                           << "ipod"
                                           << "alac" << 16 << false << "-acodec aac -ab 256k -f ipod";
        QTest::newRow("aac source") << "-acodec aac -ab 256k -f ipod"
                                    << "ipod"
                                    << "aac" << 0 << true << "-acodec aac -ab 256k -f ipod";
    }
    void keepsLossless() {
        QFETCH(QString, codec);
        QFETCH(QString, muxer);
        QFETCH(QString, source);
        QFETCH(int, bits);
        QFETCH(bool, keepCodec);
        QFETCH(QString, kept);
        QCOMPARE(AudioEncoderLimits::keepLossless(codec.split(' '), muxer, source, bits, keepCodec).join(' '),
                 kept);
    }

    // PNG and JPEG covers go into MP3, JPEG but not GIF into ipod, PNG into FLAC, and Ogg and WAV
    // keep none.
    void keepsCoverPictures_data() {
        QTest::addColumn<QString>("muxer");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("kept");
        QTest::newRow("mp3 png") << "mp3"
                                 << "png" << true;
        QTest::newRow("mp3 jpeg") << "mp3"
                                  << "mjpeg" << true;
        QTest::newRow("m4a jpeg") << "ipod"
                                  << "mjpeg" << true;
        QTest::newRow("m4a gif") << "ipod"
                                 << "gif" << false;
        QTest::newRow("flac png") << "flac"
                                  << "png" << true;
        QTest::newRow("ogg") << "ogg"
                             << "mjpeg" << false;
        QTest::newRow("wav") << "wav"
                             << "png" << false;
    }
    void keepsCoverPictures() {
        QFETCH(QString, muxer);
        QFETCH(QString, codec);
        QFETCH(bool, kept);
        QCOMPARE(AudioEncoderLimits::keepsCoverPicture(muxer, codec), kept);
    }

    // A cover is a picture stream, not a video: an MP3 with one is audio.
    void coverIsNoVideo() {
        // The PNG stream is typed video, but its disposition marks it as an attached picture. So
        // hasVideo must stay false while attachedPictures returns that stream with its index and
        // codec.
        const QByteArray json = R"({"format": {"format_name": "mp3", "duration": "2.0"},
            "streams": [
              {"index": 0, "codec_type": "audio", "codec_name": "mp3", "sample_rate": "44100", "channels": 2,
               "disposition": {"attached_pic": 0}},
              {"index": 1, "codec_type": "video", "codec_name": "png", "width": 64, "height": 64,
               "disposition": {"attached_pic": 1}}]})";
        const MediaProbe probe = MediaProbe::fromJson(json);
        QVERIFY(!probe.hasVideo());
        QVERIFY(probe.hasAudio());
        QCOMPARE(probe.attachedPictures().size(), 1);
        QCOMPARE(probe.attachedPictures().first().index, 1);
        QCOMPARE(probe.attachedPictures().first().codecName, QStringLiteral("png"));
    }
};

QTEST_GUILESS_MAIN(AudioEncoderLimitsTest)
#include "tst_audio_encoder_limits.moc"
