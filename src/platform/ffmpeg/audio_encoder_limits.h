#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/ffmpeg/media_probe.h"

// What each audio encoder the app writes with takes (sample rates, channel counts), and what
// each audio container keeps of a file's cover picture. An encoder handed a rate or a channel
// count it refuses stops with "Error while opening encoder" (libvorbis refuses a mono 8 kHz
// source at every bit rate the app asks), so every command that encodes audio fits its codec
// arguments to the source here first. Pure: no I/O.
namespace AudioEncoderLimits {

struct Limits {
    QString encoder;         // FFmpeg's name: "libmp3lame", "aac", ...
    QList<int> sampleRates;  // the rates taken, ascending; empty: any rate up to maxRate
    int maxRate = 0;         // with no list: the highest rate taken
    int maxChannels = 0;     // the most channels taken
    // Where more channels than `manyChannels` need a higher bit rate (libvorbis refuses 7 or 8
    // channels at 192k and takes them at 320k): the lowest rate asked for them, in kbit/s.
    int manyChannels = 0;
    int manyChannelsMinKbps = 0;
};

// How a codec list is fitted. A conversion writes what the encoder takes, nearest to the
// source (a mono 8 kHz source becomes 44.1 kHz Vorbis); a compression never writes a higher
// rate or more channels than the source has, lowering the bit rate instead where the encoder
// takes the source's rate only at lower bit rates.
enum class Fit { convert, compress };

// The limits of an encoder; nothing for one the table does not know (left as it is).
std::optional<Limits> of(const QString& encoder);

// The rate to write a source of `sourceRate` with: the source's own when the encoder takes
// it, else the lowest taken rate above it (nothing is lost), else the highest taken rate.
// 0 (unknown) stays 0.
int fitRate(const Limits& limits, int sourceRate);
// The channels to write: the source's, at most the encoder's maximum (5.1 into MP3 is
// mixed down to stereo). 0 (unknown) stays 0.
int fitChannels(const Limits& limits, int sourceChannels);

// A codec argument list ("-acodec libvorbis -ab 192k ...", "-c:a aac ...") fitted to a source
// of `sourceRate` Hz and `sourceChannels` channels: a rate or channel count the list asks for
// (-ar, -ac) is fitted to the encoder; where the list asks none and the source's would be
// refused, "-ar N" / "-ac N" is added. A list without a known encoder ("copy" included), or an
// unknown source (0), is left as it is.
// With Fit::compress the rate and channels the list asks are first lowered to the source's.
QStringList fitCodecArguments(QStringList arguments, int sourceRate, int sourceChannels,
                              Fit fit = Fit::convert);

// The lowest bit rate (kbit/s) `encoder` takes at `rate` Hz for `channels` channels: libvorbis
// refuses a mono 44.1 kHz stream below 32k, and libmp3lame writes nothing below 32k at the
// MPEG-1 rates (32 kHz and up), whatever is asked. 0 for an encoder without a bit rate.
int minimumKbps(const QString& encoder, int rate, int channels);

// The audio bit rate a source runs at, in bit/s: the lower of what its stream states and what
// the file holds on average (a Vorbis stream states its nominal rate and often runs below it;
// an MP3's cover picture counts in the file's figure, not in its sound's). 0 when neither is
// known.
qint64 sourceAudioBitRate(const MediaProbe& source);

// The bit rate (kbit/s) of a compression at `level` (0..1) of a source whose sound runs at
// `sourceBitRate` bit/s: a share of the source's own rate that falls from 0.85 near level 0 to
// 0.375 at level 1, never above `askedKbps` (the level's own figure for the format), at least
// `minimumKbps`. Without a known source rate, `askedKbps`.
int compressionKbps(int askedKbps, qint64 sourceBitRate, double level, int minimumKbps);

// A compression's codec list ("-acodec libmp3lame -b:a 152k -ac 1 ...") with its bit rate
// taken from the source's own (compressionKbps), at the rate and channels the list writes, so
// that an ordinary file comes out smaller at every level. A list without a bit rate (PCM,
// FLAC) or an encoder the table does not know is left as it is.
QStringList fitCompressionBitRate(QStringList arguments, const MediaProbe& source, double level);

// A conversion or trim that keeps the source's lossless coding where the output's container
// (FFmpeg's `muxer`) holds it: 24- or 32-bit PCM stays as deep in WAV (pcm_s16le becomes
// pcm_s24le, pcm_s32le or pcm_f32le), and ALAC stays ALAC in M4A when `keepCodec` (a trim, or
// the container's own key) instead of becoming AAC. FLAC and ALAC keep their depth by
// themselves. Anything else is left as it is.
QStringList keepLossless(QStringList arguments, const QString& muxer, const QString& sourceCodec,
                         int sourceBits, bool keepCodec);

// A codec list fitted to the first audio stream of `source`: to what the encoder takes
// (fitCodecArguments) and, unless compressing, keeping the source's lossless coding where the
// output's `muxer` holds it (keepLossless). A source without audio leaves the list as it is.
QStringList fitToSource(QStringList arguments, const MediaProbe& source, const QString& muxer, Fit fit,
                        bool keepCodec);

// Whether an output of FFmpeg's format `muxer` ("mp3", "ipod", "flac", ...) keeps a cover
// picture coded with `pictureCodec` ("mjpeg", "png", ...). Ogg cannot (FFmpeg 5.1 writes no
// picture into it), nor can WAV.
bool keepsCoverPicture(const QString& muxer, const QString& pictureCodec);

}  // namespace AudioEncoderLimits
