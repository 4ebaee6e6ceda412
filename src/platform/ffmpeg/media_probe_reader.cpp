#include "platform/ffmpeg/media_probe_reader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/stepwise_library_loader.h"
#include "platform/ffmpeg/media_stated_length.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/codec_desc.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/version.h>
}

#include "platform/logging/logger.h"

namespace {
// The functions used, typed by the headers this file is built with and taken from the library
// of the same major version (libavformat brings libavcodec and libavutil with it).
struct AvApi {
    decltype(&::avformat_network_init) networkInit = nullptr;
    decltype(&::avformat_alloc_context) allocContext = nullptr;
    decltype(&::avformat_open_input) openInput = nullptr;
    decltype(&::avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&::avformat_close_input) closeInput = nullptr;
    decltype(&::avio_size) ioSize = nullptr;
    decltype(&::av_dict_set) dictSet = nullptr;
    decltype(&::av_dict_free) dictFree = nullptr;
    decltype(&::av_strerror) strError = nullptr;
    decltype(&::avcodec_descriptor_get) codecDescriptor = nullptr;
    decltype(&::av_log_set_level) logSetLevel = nullptr;
    decltype(&::avio_seek) ioSeek = nullptr;
    decltype(&::av_read_frame) readFrame = nullptr;
    decltype(&::av_packet_alloc) packetAlloc = nullptr;
    decltype(&::av_packet_free) packetFree = nullptr;
    decltype(&::av_packet_unref) packetUnref = nullptr;
    decltype(&::avformat_version) formatVersion = nullptr;
    decltype(&::avcodec_version) codecVersion = nullptr;
    decltype(&::avutil_version) utilVersion = nullptr;
    decltype(&::av_log_set_callback) logSetCallback = nullptr;
    decltype(&::av_log_default_callback) logDefaultCallback = nullptr;
    decltype(&::av_stream_get_side_data) streamSideData = nullptr;
    decltype(&::avformat_index_get_entries_count) indexCount = nullptr;
    decltype(&::avformat_index_get_entry) indexEntry = nullptr;
};

// The library's own printer, which keeps the level set once at loading.
decltype(&::av_log_default_callback) g_printLog = nullptr;
// Set while this thread reads on purpose where the demuxer complains (see QuietLog).
thread_local bool t_quietLog = false;

// Every library line passes here: the level is the libraries' one global setting, so a probe
// that wants silence says so for its own thread instead of switching the level for all.
void printLog(void* context, int level, const char* format, va_list arguments) {
    if (t_quietLog && level > AV_LOG_FATAL) {
        return;
    }
    g_printLog(context, level, format, arguments);
}

// Silences the libraries' notes on this thread while it lives.
class QuietLog {
public:
    QuietLog() : m_was(std::exchange(t_quietLog, true)) {}
    ~QuietLog() { t_quietLog = m_was; }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    bool m_was;
};

template <class Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const AvApi* loadApi() {
    const QByteArray name = "libavformat.so." + QByteArray::number(LIBAVFORMAT_VERSION_MAJOR);
    // Stays loaded for the life of the process, as a linked library would. Opened one
    // dependency at a time: one dlopen() of the whole tree would hold up every thread start in
    // the process, the UI thread's among them, until it ends.
    void* library = StepwiseLibraryLoader::open(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return nullptr;
    }
    static AvApi api;
    // Structures are read as the headers lay them out: a library older than them (or of
    // another major version) is not used, and the probe falls back to ffprobe.
    if (!resolve(library, "avformat_version", api.formatVersion) ||
        !resolve(library, "avcodec_version", api.codecVersion) ||
        !resolve(library, "avutil_version", api.utilVersion)) {
        dlclose(library);
        return nullptr;
    }
    const MediaProbeReader::LibraryVersions runtime{api.formatVersion(), api.codecVersion(),
                                                    api.utilVersion()};
    if (!MediaProbeReader::isCompatible(runtime, MediaProbeReader::headerVersions())) {
        Logger::debug(QStringLiteral("[FFmpeg] libavformat %1, libavcodec %2, libavutil %3 do not match "
                                     "this build's headers: media are read with ffprobe")
                          .arg(runtime.format)
                          .arg(runtime.codec)
                          .arg(runtime.util));
        dlclose(library);
        return nullptr;
    }
    const bool complete =
        resolve(library, "avformat_network_init", api.networkInit) &&
        resolve(library, "avformat_alloc_context", api.allocContext) &&
        resolve(library, "avformat_open_input", api.openInput) &&
        resolve(library, "avformat_find_stream_info", api.findStreamInfo) &&
        resolve(library, "avformat_close_input", api.closeInput) &&
        resolve(library, "avio_size", api.ioSize) && resolve(library, "av_dict_set", api.dictSet) &&
        resolve(library, "av_dict_free", api.dictFree) && resolve(library, "av_strerror", api.strError) &&
        resolve(library, "avcodec_descriptor_get", api.codecDescriptor) &&
        resolve(library, "av_log_set_level", api.logSetLevel) && resolve(library, "avio_seek", api.ioSeek) &&
        resolve(library, "av_read_frame", api.readFrame) &&
        resolve(library, "av_packet_alloc", api.packetAlloc) &&
        resolve(library, "av_packet_free", api.packetFree) &&
        resolve(library, "av_packet_unref", api.packetUnref) &&
        resolve(library, "av_log_set_callback", api.logSetCallback) &&
        resolve(library, "av_log_default_callback", api.logDefaultCallback) &&
        resolve(library, "av_stream_get_side_data", api.streamSideData) &&
        resolve(library, "avformat_index_get_entries_count", api.indexCount) &&
        resolve(library, "avformat_index_get_entry", api.indexEntry);
    if (!complete) {
        return nullptr;
    }
    api.networkInit();
    // As "ffprobe -v error": the libraries' notes on every playlist and segment they open would
    // otherwise fill the application's standard error. Their errors still show there; the
    // reason of a failure reaches the caller as the exception's text. Set once, here: the level
    // and the printer are global to the process, shared by every probe.
    api.logSetLevel(AV_LOG_ERROR);
    g_printLog = api.logDefaultCallback;
    api.logSetCallback(printLog);
    return &api;
}

const AvApi* avApi() {
    static const AvApi* const api = loadApi();  // thread-safe once
    return api;
}

struct Interruption {
    std::shared_ptr<const std::atomic<bool>> abort;
    std::chrono::steady_clock::time_point deadline;
};

int interrupted(void* opaque) {
    const auto* interruption = static_cast<const Interruption*>(opaque);
    return (interruption->abort && interruption->abort->load()) ||
                   std::chrono::steady_clock::now() > interruption->deadline
               ? 1
               : 0;
}

QString errorText(const AvApi& api, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (api.strError(code, text, sizeof text) < 0) {
        return QStringLiteral("error %1").arg(code);
    }
    return QString::fromUtf8(text);
}

// ffprobe prints seconds with six decimals; rounding the same way first gives the same
// milliseconds as reading its output.
qint64 millisecondsOf(int64_t timestamp, AVRational timeBase) {
    if (timestamp == AV_NOPTS_VALUE) {
        return 0;
    }
    const double seconds = std::round(static_cast<double>(timestamp) * av_q2d(timeBase) * 1e6) / 1e6;
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return std::llround(seconds * 1000.0);
}

MediaStreamKind kindOf(AVMediaType type) {
    switch (type) {
        case AVMEDIA_TYPE_VIDEO:
            return MediaStreamKind::Video;
        case AVMEDIA_TYPE_AUDIO:
            return MediaStreamKind::Audio;
        case AVMEDIA_TYPE_SUBTITLE:
            return MediaStreamKind::Subtitle;
        case AVMEDIA_TYPE_DATA:
            return MediaStreamKind::Data;
        case AVMEDIA_TYPE_ATTACHMENT:
            return MediaStreamKind::Attachment;
        default:
            return MediaStreamKind::Unknown;
    }
}

MediaStreamInfo streamInfo(const AvApi& api, const AVStream& stream) {
    const AVCodecParameters& parameters = *stream.codecpar;
    MediaStreamInfo info;
    info.index = stream.index;
    info.kind = kindOf(parameters.codec_type);
    if (const AVCodecDescriptor* descriptor = api.codecDescriptor(parameters.codec_id)) {
        info.codecName = QString::fromLatin1(descriptor->name);
    }
    // The fields ffprobe shows for each kind of stream.
    if (info.kind == MediaStreamKind::Video || info.kind == MediaStreamKind::Subtitle) {
        info.width = parameters.width;
        info.height = parameters.height;
    }
    if (info.kind == MediaStreamKind::Video) {
        size_t size = 0;
        const uint8_t* matrix = api.streamSideData(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && size >= 9 * sizeof(int32_t)) {
            // Read whole: a front camera's matrix mirrors as well as turns.
            int32_t entries[9];
            memcpy(entries, matrix, sizeof entries);
            const MediaStreamInfo::Orientation orientation =
                MediaStreamInfo::orientationOfDisplayMatrix(entries[0], entries[1], entries[3], entries[4]);
            info.rotation = orientation.rotation;
            info.mirrored = orientation.mirrored;
        }
        // As ffprobe guesses it: the container's word first, else the codec's.
        const AVRational sampleAspect =
            stream.sample_aspect_ratio.num > 0 ? stream.sample_aspect_ratio : parameters.sample_aspect_ratio;
        if (sampleAspect.num > 0 && sampleAspect.den > 0) {
            info.sampleAspectNum = sampleAspect.num;
            info.sampleAspectDen = sampleAspect.den;
        }
    }
    info.startMs = millisecondsOf(stream.start_time, stream.time_base);
    if (info.kind == MediaStreamKind::Audio) {
        info.sampleRate = parameters.sample_rate;
        info.channels = parameters.ch_layout.nb_channels;
        info.bitsPerRawSample = parameters.bits_per_raw_sample;
    }
    // As ffprobe shows it: the figure of every kind of stream.
    info.bitRate = std::max<int64_t>(parameters.bit_rate, 0);
    info.durationMs = millisecondsOf(stream.duration, stream.time_base);
    info.attachedPicture =
        info.kind == MediaStreamKind::Video && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    return info;
}

// The time of the last audio or video packet in the last MiB of a Matroska/WebM file: a file
// cut off on the disk keeps the whole length in its header, its clusters tell the truth; and a
// file written as it was recorded (a browser's, a live recorder's) has no length in its header
// at all. A packet without a duration of its own lasts until the next one would begin.
qint64 contentEndOf(const AvApi& api, AVFormatContext& context, qint64 size) {
    const QLatin1String name(context.iformat->name);
    if (!name.startsWith(QLatin1String("matroska")) || size <= 0 || !context.pb) {
        return 0;
    }
    // The demuxer finds the next cluster by itself after a jump into the middle of the file. A
    // file of less than that is read on from where the stream info stopped: a jump back to its
    // start would land on the header, where the demuxer stops, and the packets the stream info
    // held back come first either way.
    const int64_t from = std::max<int64_t>(0, size - (1 << 20));
    if (from > 0 && api.ioSeek(context.pb, from, SEEK_SET) < 0) {
        return 0;
    }
    AVPacket* packet = api.packetAlloc();
    if (!packet) {
        return 0;
    }
    // A jump into the middle of a cluster makes the demuxer complain while it finds the next
    // one: expected here, so not worth a line on standard error.
    const QuietLog quiet;
    // The step between a stream's last two packets stands in for a missing duration, up to a
    // slide's length: the packets held back from the start lie far before those of the tail.
    constexpr qint64 kLongestStepMs = 10'000;
    std::vector<int64_t> previous(context.nb_streams, AV_NOPTS_VALUE);
    qint64 end = 0;
    for (int count = 0; count < 20000 && api.readFrame(&context, packet) >= 0; ++count) {
        const AVStream* stream = context.streams[packet->stream_index];
        const AVMediaType type = stream->codecpar->codec_type;
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && time != AV_NOPTS_VALUE) {
            const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            int64_t lasts = std::max<int64_t>(packet->duration, 0);
            int64_t& before = previous[size_t(packet->stream_index)];
            if (lasts == 0 && before != AV_NOPTS_VALUE && time > before &&
                millisecondsOf(time - before, stream->time_base) <= kLongestStepMs) {
                lasts = time - before;
            }
            before = time;
            end = std::max(end, millisecondsOf(time - start + lasts, stream->time_base));
        }
        api.packetUnref(packet);
    }
    api.packetFree(&packet);
    return end;
}

// Where the data of an MP4/MOV file runs out: the time of the first audio or video packet its
// index places (wholly or partly) past the end of the file. A file cut off behind its header
// (the index at the front) still claims its whole length there. 0 when every packet is there.
qint64 indexedContentEndOf(const AvApi& api, const AVFormatContext& context, qint64 size) {
    if (!QLatin1String(context.iformat->name).startsWith(QLatin1String("mov")) || size <= 0) {
        return 0;
    }
    qint64 end = 0;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        AVStream* stream = context.streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int count = api.indexCount(stream);
        for (int at = 0; at < count; ++at) {
            const AVIndexEntry* entry = api.indexEntry(stream, at);
            if (!entry || entry->pos < 0 || entry->pos + entry->size <= size) {
                continue;
            }
            const qint64 missingFrom =
                entry->timestamp == AV_NOPTS_VALUE
                    ? 0
                    : millisecondsOf(std::max<int64_t>(0, entry->timestamp - start), stream->time_base);
            // At least a millisecond: 0 stands for "nothing missing".
            const qint64 cut = std::max<qint64>(1, missingFrom);
            end = end == 0 ? cut : std::min(end, cut);
            break;
        }
    }
    return end;
}

// The largest step between two packets of a stream, where it begins and the mean step, read
// from the index
// of a format that lists every packet in its header (MP4, MOV): a part missing from a copy
// shows there while the stream still spans its whole length.
void readGaps(const AvApi& api, AVStream& stream, MediaStreamInfo& info) {
    const int count = api.indexCount(&stream);
    int64_t first = AV_NOPTS_VALUE;
    int64_t previous = AV_NOPTS_VALUE;
    int64_t widest = 0;
    int64_t widestAt = 0;
    int steps = 0;
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    for (int at = 0; at < count; ++at) {
        const AVIndexEntry* entry = api.indexEntry(&stream, at);
        if (!entry || entry->timestamp == AV_NOPTS_VALUE) {
            continue;
        }
        if (first == AV_NOPTS_VALUE) {
            first = entry->timestamp;
        } else {
            ++steps;
        }
        if (previous != AV_NOPTS_VALUE && entry->timestamp - previous > widest) {
            widest = entry->timestamp - previous;
            widestAt = previous;
        }
        if (previous != AV_NOPTS_VALUE && info.longSteps.size() < MediaStreamInfo::kLongStepsKept &&
            millisecondsOf(entry->timestamp - previous, stream.time_base) > MediaStreamInfo::kLongStepMs) {
            // Where the stream holds still or has a hole, on its own clock: from its first packet.
            info.longSteps.append(MediaStreamInfo::Step{
                millisecondsOf(std::max<int64_t>(0, previous - first), stream.time_base),
                millisecondsOf(std::max<int64_t>(0, entry->timestamp - first), stream.time_base)});
        }
        previous = entry->timestamp;
    }
    if (steps == 0) {
        return;
    }
    info.typicalStepMs = millisecondsOf((previous - first) / steps, stream.time_base);
    info.largestStepMs = millisecondsOf(widest, stream.time_base);
    info.largestStepAtMs = millisecondsOf(std::max<int64_t>(0, widestAt - start), stream.time_base);
}

MediaProbe probeOf(const AvApi& api, AVFormatContext& context) {
    MediaProbe probe;
    probe.formatName = QString::fromLatin1(context.iformat->name);
    probe.durationMs = millisecondsOf(context.duration, AVRational{1, AV_TIME_BASE});
    probe.size = context.pb ? std::max<int64_t>(api.ioSize(context.pb), 0) : 0;
    probe.bitRate = std::max<int64_t>(context.bit_rate, 0);
    probe.startMs = millisecondsOf(context.start_time, AVRational{1, AV_TIME_BASE});
    qint64 longestStream = 0;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        MediaStreamInfo stream = streamInfo(api, *context.streams[i]);
        if (QLatin1String(context.iformat->name).startsWith(QLatin1String("mov")) &&
            (stream.kind == MediaStreamKind::Video || stream.kind == MediaStreamKind::Audio)) {
            readGaps(api, *context.streams[i], stream);
        }
        longestStream = std::max(longestStream, stream.durationMs);
        probe.streams.append(std::move(stream));
    }
    if (probe.durationMs == 0) {
        probe.durationMs = longestStream;
    }
    return probe;
}
}  // namespace

bool MediaProbeReader::isCompatible(LibraryVersions runtime, LibraryVersions headers) {
    const auto fits = [](unsigned library, unsigned built) {
        return AV_VERSION_MAJOR(library) == AV_VERSION_MAJOR(built) && library >= built;
    };
    return fits(runtime.format, headers.format) && fits(runtime.codec, headers.codec) &&
           fits(runtime.util, headers.util);
}

MediaProbeReader::LibraryVersions MediaProbeReader::headerVersions() {
    return {LIBAVFORMAT_VERSION_INT, LIBAVCODEC_VERSION_INT, LIBAVUTIL_VERSION_INT};
}

bool MediaProbeReader::isAvailable() {
    return avApi() != nullptr;
}

MediaProbeReader::Outcome MediaProbeReader::read(const QString& location, const QString& protocolWhitelist,
                                                 std::shared_ptr<const std::atomic<bool>> abort,
                                                 std::chrono::milliseconds timeout) {
    Outcome outcome;
    const AvApi* api = avApi();
    if (!api) {
        outcome.status = Status::Unavailable;
        outcome.error = QStringLiteral("The FFmpeg libraries cannot be loaded");
        return outcome;
    }
    Interruption interruption{std::move(abort), std::chrono::steady_clock::now() + timeout};
    AVFormatContext* context = api->allocContext();
    if (!context) {
        outcome.error = QStringLiteral("Out of memory");
        return outcome;
    }
    context->interrupt_callback.callback = interrupted;
    context->interrupt_callback.opaque = &interruption;
    AVDictionary* options = nullptr;
    api->dictSet(&options, "protocol_whitelist", protocolWhitelist.toUtf8().constData(), 0);
    api->dictSet(&options, "scan_all_pmts", "1", 0);  // as ffprobe opens MPEG-TS
    // On failure avformat_open_input frees the context itself.
    int result = api->openInput(&context, location.toUtf8().constData(), nullptr, &options);
    api->dictFree(&options);
    if (result >= 0) {
        // One decoder thread per stream: the few frames read here do not repay starting a
        // thread per core for each stream.
        std::vector<AVDictionary*> streamOptions(context->nb_streams, nullptr);
        for (AVDictionary*& streamOption : streamOptions) {
            api->dictSet(&streamOption, "threads", "1", 0);
        }
        result = api->findStreamInfo(context, streamOptions.data());
        for (AVDictionary*& streamOption : streamOptions) {
            api->dictFree(&streamOption);
        }
        if (result >= 0) {
            MediaProbe& probe = outcome.probe;
            probe = probeOf(*api, *context);
            probe.contentEndMs = contentEndOf(*api, *context, probe.size);
            if (probe.durationMs == 0) {
                // A file that does not state its length lasts until its last packet.
                probe.durationMs = probe.contentEndMs;
            }
            if (probe.contentEndMs == 0) {
                probe.contentEndMs = indexedContentEndOf(*api, *context, probe.size);
            }
            const bool local = !location.contains(QLatin1String("://"));
            if (probe.durationMs == 0 && local) {
                probe.durationMs = MediaStatedLength::unstatedLengthMs(location, probe.formatName);
            }
            if (probe.contentEndMs == 0 && local) {
                const std::optional<MediaStatedLength::Shortfall> shortfall =
                    MediaStatedLength::shortfall(location, probe.formatName, probe.durationMs);
                if (shortfall) {
                    probe.statedDurationMs = shortfall->statedMs;
                    probe.contentEndMs = std::max<qint64>(1, shortfall->endMs);
                }
            }
            outcome.status = Status::Read;
        }
        api->closeInput(&context);
    }
    if (result < 0) {
        outcome.error = location + QStringLiteral(": ") + errorText(*api, result);
    }
    return outcome;
}
