#include "platform/ffmpeg/audio_encoder_limits.h"

#include <algorithm>
#include <cmath>

namespace AudioEncoderLimits {
namespace {
const QList<Limits>& table() {
    static const QList<Limits> limits{
        {QStringLiteral("libmp3lame"), {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}, 0, 2},
        {QStringLiteral("aac"),
         {7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000},
         0,
         8},
        // libvorbis names no rates, but its managed bit rates hold only for some: at 8, 16 or
        // 32 kHz it refuses 192k (and 8 kHz every rate from 48k up). 44.1 and 48 kHz take every
        // rate the formats ask (48k-192k mono, 192k-320k stereo, 96k+ for six channels); eight
        // channels at 192k are refused.
        // Seven or eight channels it takes from 224k and 256k on.
        {QStringLiteral("libvorbis"), {44100, 48000}, 0, 8, 6, 320},
        {QStringLiteral("libopus"), {8000, 12000, 16000, 24000, 48000}, 0, 8},
        {QStringLiteral("flac"), {}, 655350, 8},
        {QStringLiteral("pcm_s16le"), {}, 2147483647, 64},
    };
    return limits;
}

// The rates libvorbis takes mono below 44.1 kHz, each with the highest bit rate it takes
// there (kbit/s): a compression keeps such a source's rate at that bit rate at most.
const QList<std::pair<int, int>>& vorbisMonoCeilings() {
    static const QList<std::pair<int, int>> ceilings{
        {8000, 42}, {11025, 50}, {12000, 50}, {16000, 100}, {22050, 90}, {24000, 90}, {32000, 190},
    };
    return ceilings;
}

const std::initializer_list<const char*> kBitRateNames{"-b:a", "-ab"};

// A bit rate such as "192k" in kbit/s; 0 when it is no such figure.
int kbpsOf(const QString& value) {
    return value.endsWith(QLatin1Char('k')) ? value.chopped(1).toInt() : 0;
}

// The highest rate the encoder takes at or below `wanted`, else its lowest.
int fitRateAtMost(const Limits& limits, int wanted) {
    if (wanted <= 0) {
        return wanted;
    }
    if (limits.sampleRates.isEmpty()) {
        return std::min(wanted, limits.maxRate);
    }
    int rate = limits.sampleRates.first();
    for (int taken : limits.sampleRates) {
        if (taken <= wanted) {
            rate = taken;
        }
    }
    return rate;
}

// The value after the first of `names` in the list, and its index; -1 when none is there.
qsizetype valueIndex(const QStringList& arguments, std::initializer_list<const char*> names) {
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        for (const char* name : names) {
            if (arguments.at(i) == QLatin1String(name)) {
                return i + 1;
            }
        }
    }
    return -1;
}
}  // namespace

std::optional<Limits> of(const QString& encoder) {
    for (const Limits& limits : table()) {
        if (limits.encoder == encoder) {
            return limits;
        }
    }
    return std::nullopt;
}

int fitRate(const Limits& limits, int sourceRate) {
    if (sourceRate <= 0) {
        return sourceRate;
    }
    if (limits.sampleRates.isEmpty()) {
        return std::min(sourceRate, limits.maxRate);
    }
    if (limits.sampleRates.contains(sourceRate)) {
        return sourceRate;
    }
    for (int rate : limits.sampleRates) {
        if (rate > sourceRate) {
            return rate;
        }
    }
    return limits.sampleRates.last();
}

int fitChannels(const Limits& limits, int sourceChannels) {
    if (sourceChannels <= 0) {
        return sourceChannels;
    }
    return std::min(sourceChannels, limits.maxChannels);
}

QStringList fitCodecArguments(QStringList arguments, int sourceRate, int sourceChannels, Fit fit) {
    const qsizetype encoderAt = valueIndex(arguments, {"-acodec", "-c:a", "-codec:a"});
    if (encoderAt < 0) {
        return arguments;
    }
    const std::optional<Limits> limits = of(arguments.at(encoderAt));
    if (!limits) {
        return arguments;
    }
    // The rate and channels asked for by the list (a compression level's) come first; the
    // source's count where the list asks none.
    const bool compress = fit == Fit::compress;
    const qsizetype rateAt = valueIndex(arguments, {"-ar"});
    int wantedRate = rateAt >= 0 ? arguments.at(rateAt).toInt() : sourceRate;
    if (compress && sourceRate > 0) {
        wantedRate = std::min(wantedRate, sourceRate);
    }
    int rate = compress ? fitRateAtMost(*limits, wantedRate) : fitRate(*limits, wantedRate);
    const qsizetype bitRateAt = valueIndex(arguments, kBitRateNames);
    if (compress && limits->encoder == QLatin1String("libvorbis") && rate > 0 && wantedRate < rate) {
        // Below 44.1 kHz Vorbis takes the source's own rate at lower bit rates only.
        int highest = 0;
        for (const auto& [taken, ceiling] : vorbisMonoCeilings()) {
            if (taken <= wantedRate) {
                rate = taken;
                highest = ceiling;
            }
        }
        if (highest > 0 && bitRateAt >= 0 && kbpsOf(arguments.at(bitRateAt)) > highest) {
            arguments[bitRateAt] = QString::number(highest) + QLatin1Char('k');
        }
    }
    if (rateAt >= 0) {
        arguments[rateAt] = QString::number(rate);
    } else if (rate > 0 && rate != sourceRate) {
        arguments.insert(encoderAt + 1, QString::number(rate));
        arguments.insert(encoderAt + 1, QStringLiteral("-ar"));
    }
    const qsizetype channelsAt = valueIndex(arguments, {"-ac"});
    int wantedChannels = channelsAt >= 0 ? arguments.at(channelsAt).toInt() : sourceChannels;
    if (compress && sourceChannels > 0) {
        wantedChannels = std::min(wantedChannels, sourceChannels);
    }
    const int channels = fitChannels(*limits, wantedChannels);
    if (limits->manyChannels > 0 && channels > limits->manyChannels) {
        const qsizetype at = valueIndex(arguments, kBitRateNames);
        if (at >= 0 && kbpsOf(arguments.at(at)) < limits->manyChannelsMinKbps) {
            arguments[at] = QString::number(limits->manyChannelsMinKbps) + QLatin1Char('k');
        }
    }
    if (channelsAt >= 0) {
        arguments[channelsAt] = QString::number(channels);
    } else if (channels > 0 && channels != sourceChannels) {
        const qsizetype at = valueIndex(arguments, {"-acodec", "-c:a", "-codec:a"});
        arguments.insert(at + 1, QString::number(channels));
        arguments.insert(at + 1, QStringLiteral("-ac"));
    }
    return arguments;
}

int minimumKbps(const QString& encoder, int rate, int channels) {
    const int count = std::max(1, channels);
    if (encoder == QLatin1String("libvorbis")) {
        // Mono: 32k from 32 kHz up, 16k from 11.025 kHz, 8k at 8 kHz; a second channel at
        // 44.1 kHz asks 45k, so each channel counts whole.
        const int mono = rate >= 32000 ? 32 : rate >= 11025 ? 16 : 8;
        return mono * count;
    }
    if (encoder == QLatin1String("libmp3lame")) {
        // MPEG-1 Layer III starts at 32k; the MPEG-2 and 2.5 rates at 8k.
        return rate >= 32000 || rate <= 0 ? 32 : 8;
    }
    if (encoder == QLatin1String("aac") || encoder == QLatin1String("libopus")) {
        return 8 * count;
    }
    return 0;
}

qint64 sourceAudioBitRate(const MediaProbe& source) {
    const std::optional<MediaStreamInfo> audio = source.firstStream(MediaStreamKind::Audio);
    const qint64 stated = audio ? audio->bitRate : 0;
    // The file's own average counts only where the sound is all it holds: a cover picture or
    // another stream would raise it.
    bool soundAlone = audio.has_value();
    for (const MediaStreamInfo& stream : source.streams) {
        soundAlone = soundAlone && stream.kind == MediaStreamKind::Audio;
    }
    const qint64 held = soundAlone ? source.bitRate : 0;
    if (stated > 0 && held > 0) {
        return std::min(stated, held);
    }
    return std::max(stated, held);
}

int compressionKbps(int askedKbps, qint64 sourceBitRate, double level, int minimumKbps) {
    if (sourceBitRate <= 0) {
        return std::max(askedKbps, minimumKbps);
    }
    const double v = std::clamp(level, 0.0, 1.0);
    const double share = 0.85 - 0.475 * v;
    const int derived = static_cast<int>(std::floor(static_cast<double>(sourceBitRate) * share / 1000.0));
    return std::max(std::min(askedKbps, derived), minimumKbps);
}

QStringList fitCompressionBitRate(QStringList arguments, const MediaProbe& source, double level) {
    const qsizetype encoderAt = valueIndex(arguments, {"-acodec", "-c:a", "-codec:a"});
    const qsizetype bitRateAt = valueIndex(arguments, kBitRateNames);
    if (encoderAt < 0 || bitRateAt < 0 || !of(arguments.at(encoderAt))) {
        return arguments;
    }
    const int asked = kbpsOf(arguments.at(bitRateAt));
    if (asked <= 0) {
        return arguments;
    }
    const std::optional<MediaStreamInfo> audio = source.firstStream(MediaStreamKind::Audio);
    const qsizetype rateAt = valueIndex(arguments, {"-ar"});
    const qsizetype channelsAt = valueIndex(arguments, {"-ac"});
    const int rate = rateAt >= 0 ? arguments.at(rateAt).toInt() : audio ? audio->sampleRate : 0;
    const int channels = channelsAt >= 0 ? arguments.at(channelsAt).toInt() : audio ? audio->channels : 0;
    const int kbps = compressionKbps(asked, sourceAudioBitRate(source), level,
                                     minimumKbps(arguments.at(encoderAt), rate, channels));
    arguments[bitRateAt] = QString::number(kbps) + QLatin1Char('k');
    return arguments;
}

QStringList keepLossless(QStringList arguments, const QString& muxer, const QString& sourceCodec,
                         int sourceBits, bool keepCodec) {
    const qsizetype encoderAt = valueIndex(arguments, {"-acodec", "-c:a", "-codec:a"});
    if (encoderAt < 0) {
        return arguments;
    }
    const QString encoder = arguments.at(encoderAt);
    if (muxer == QLatin1String("wav") && encoder == QLatin1String("pcm_s16le")) {
        // Lossy sources decode to floating point without a depth of their own: 16 bits.
        static const QStringList lossless{
            QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("wavpack"), QStringLiteral("tta"),
            QStringLiteral("ape"),  QStringLiteral("mlp"),  QStringLiteral("truehd")};
        const bool pcm = sourceCodec.startsWith(QLatin1String("pcm_"));
        if (pcm && (sourceCodec.startsWith(QLatin1String("pcm_f32")) ||
                    sourceCodec.startsWith(QLatin1String("pcm_f64")))) {
            arguments[encoderAt] = QStringLiteral("pcm_f32le");
        } else if ((pcm || lossless.contains(sourceCodec)) && sourceBits > 24) {
            arguments[encoderAt] = QStringLiteral("pcm_s32le");
        } else if ((pcm || lossless.contains(sourceCodec)) && sourceBits > 16) {
            arguments[encoderAt] = QStringLiteral("pcm_s24le");
        }
        return arguments;
    }
    const bool mp4 =
        muxer == QLatin1String("ipod") || muxer == QLatin1String("mp4") || muxer == QLatin1String("mov");
    if (mp4 && keepCodec && sourceCodec == QLatin1String("alac") && encoder == QLatin1String("aac")) {
        arguments[encoderAt] = QStringLiteral("alac");
        // A lossless coder has no bit rate to ask.
        const qsizetype bitRateAt = valueIndex(arguments, kBitRateNames);
        if (bitRateAt >= 0) {
            arguments.remove(bitRateAt - 1, 2);
        }
    }
    return arguments;
}

QStringList fitToSource(QStringList arguments, const MediaProbe& source, const QString& muxer, Fit fit,
                        bool keepCodec) {
    const std::optional<MediaStreamInfo> audio = source.firstStream(MediaStreamKind::Audio);
    if (!audio) {
        return arguments;
    }
    if (fit == Fit::convert) {
        arguments = keepLossless(arguments, muxer, audio->codecName, audio->bitsPerRawSample, keepCodec);
    }
    return fitCodecArguments(arguments, audio->sampleRate, audio->channels, fit);
}

bool keepsCoverPicture(const QString& muxer, const QString& pictureCodec) {
    // The picture types FFmpeg's muxers write: ID3v2 APIC and FLAC METADATA_BLOCK_PICTURE name
    // a MIME type FFmpeg knows; MP4's covr holds JPEG, PNG or BMP.
    static const QStringList tagged{QStringLiteral("mjpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
                                    QStringLiteral("gif")};
    static const QStringList covr{QStringLiteral("mjpeg"), QStringLiteral("png"), QStringLiteral("bmp")};
    if (muxer == QLatin1String("mp3") || muxer == QLatin1String("flac")) {
        return tagged.contains(pictureCodec);
    }
    if (muxer == QLatin1String("ipod") || muxer == QLatin1String("mp4") || muxer == QLatin1String("mov")) {
        return covr.contains(pictureCodec);
    }
    return false;
}

}  // namespace AudioEncoderLimits
