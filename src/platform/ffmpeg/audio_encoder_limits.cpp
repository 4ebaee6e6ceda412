#include "platform/ffmpeg/audio_encoder_limits.h"

#include <algorithm>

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
        {QStringLiteral("libvorbis"), {44100, 48000}, 0, 6},
        {QStringLiteral("libopus"), {8000, 12000, 16000, 24000, 48000}, 0, 8},
        {QStringLiteral("flac"), {}, 655350, 8},
        {QStringLiteral("pcm_s16le"), {}, 2147483647, 64},
    };
    return limits;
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

QStringList fitCodecArguments(QStringList arguments, int sourceRate, int sourceChannels) {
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
    const qsizetype rateAt = valueIndex(arguments, {"-ar"});
    const int wantedRate = rateAt >= 0 ? arguments.at(rateAt).toInt() : sourceRate;
    const int rate = fitRate(*limits, wantedRate);
    if (rateAt >= 0) {
        arguments[rateAt] = QString::number(rate);
    } else if (rate > 0 && rate != sourceRate) {
        arguments.insert(encoderAt + 1, QString::number(rate));
        arguments.insert(encoderAt + 1, QStringLiteral("-ar"));
    }
    const qsizetype channelsAt = valueIndex(arguments, {"-ac"});
    const int wantedChannels = channelsAt >= 0 ? arguments.at(channelsAt).toInt() : sourceChannels;
    const int channels = fitChannels(*limits, wantedChannels);
    if (channelsAt >= 0) {
        arguments[channelsAt] = QString::number(channels);
    } else if (channels > 0 && channels != sourceChannels) {
        const qsizetype at = valueIndex(arguments, {"-acodec", "-c:a", "-codec:a"});
        arguments.insert(at + 1, QString::number(channels));
        arguments.insert(at + 1, QStringLiteral("-ac"));
    }
    return arguments;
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
