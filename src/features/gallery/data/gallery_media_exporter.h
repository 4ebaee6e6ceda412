#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "features/gallery/domain/gallery_editor_tool.h"
#include "platform/ffmpeg/ffmpeg_output_expectation.h"
#include "platform/ffmpeg/media_probe.h"
#include "platform/files/work_file_registry.h"

class FFmpegRunner;
class FFmpegSession;
struct FFmpegSessionResult;
struct FFmpegOutputResult;

// Where the gallery's watermark image sits on the video; also the reading order of the
// watermark sheet's position grid.
enum class GalleryWatermarkPosition {
    topLeft,
    topCenter,
    topRight,
    centerLeft,
    center,
    centerRight,
    bottomLeft,
    bottomCenter,
    bottomRight,
};

// "GalleryWatermarkPosition." followed by the value's name.
QString galleryWatermarkPositionText(GalleryWatermarkPosition position);

// How a gallery audio output keeps its source.
struct GalleryAudioOutputOptions {
    bool compress = false;   // fitted as a compression: never above the source's rate or channels
    double level = 0;        // of a compression: its bit rate is a share of the source's that falls with it
    bool keepCodec = false;  // a trim, or the container's own key: ALAC stays ALAC
    QString coverMetadataPath;  // an Ogg source's cover comments for an Ogg output (OggComments)
};

// The failure of a gallery export run: `message` is shown to the user unchanged.
class GalleryMediaExportException : public std::exception {
public:
    explicit GalleryMediaExportException(QString message, bool canceled = false)
        : m_message(std::move(message)), m_canceled(canceled), m_utf8(m_message.toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    bool canceled() const noexcept { return m_canceled; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    bool m_canceled;
    QByteArray m_utf8;
};

// The engine of the gallery tools: builds one FFmpeg argument list per request (convert,
// compress, remove audio, trim, burn in a watermark image), runs it as one session and answers
// with a new file in the application's private temporary folder. The input is never changed.
//
// A run writes "<tag>_<ms>_tmp.tmp" first and renames it to "<tag>_<ms><ext>" only once the
// output has proved usable (FFmpegStagedOutput): FFmpeg's exit code alone proves nothing, so
// the log must show no write error, and the file must hold a stream of the medium's kind and
// last as long as the input (or the kept range). Any failure leaves neither file behind.
// A name another run of this process holds, or one a file has, is passed over for the next
// millisecond's: a run never replaces a file it did not make.
//
// One run at a time. The run's state is shared with the running coroutine, so dropping the
// exporter during a run is safe (the run still ends and cleans up).
class GalleryMediaExporter {
public:
    // Format key (also the chip label) to extension, in chip order.
    using FormatTable = QList<std::pair<QString, QString>>;

    struct Environment {
        // The folder outputs are written to; the app's private temporary folder by default.
        std::function<QString()> temporaryDir;
        // Milliseconds since the epoch, for the output name.
        std::function<qint64()> nowMs;
    };

    explicit GalleryMediaExporter(FFmpegRunner& runner);
    GalleryMediaExporter(FFmpegRunner& runner, Environment environment);
    ~GalleryMediaExporter();
    GalleryMediaExporter(const GalleryMediaExporter&) = delete;
    GalleryMediaExporter& operator=(const GalleryMediaExporter&) = delete;

    static const FormatTable& formats(GalleryMediaKind kind);
    static QString extensionFor(GalleryMediaKind kind, const QString& format);
    // The first key whose extension matches the path's last extension (lower-cased), else
    // "MP4" for video and "MP3" for audio. ".aac" stands in no row, so it reads "MP3".
    static QString detectCurrentFormat(const QString& path, GalleryMediaKind kind);

    // Convert, compress or remove audio. The tag is "no_audio", else "compressed", else
    // "converted"; `level` counts only when compressing and is then clamped to 0..1. A format
    // key outside the kind's table fails at once.
    QCoro::Task<QString> exportMedia(QString inputPath, GalleryMediaKind kind, QString format, double level,
                                     bool compress, bool removeAudio);
    // Keeps start..end of the input in its own format, re-encoded at level 0 ("trimmed").
    QCoro::Task<QString> trim(QString inputPath, GalleryMediaKind kind, std::chrono::microseconds start,
                              std::chrono::microseconds end);
    // Burns the PNG at `overlayPath` into the video at its own pixel size ("watermarked"). The
    // overlay belongs to the caller.
    QCoro::Task<QString> watermarkVideo(QString inputPath, QString overlayPath,
                                        GalleryWatermarkPosition position);
    // Cancels the running session, if any; the run then fails with "Export canceled.".
    QCoro::Task<> cancel();
    bool isRunning() const;

    // Argument lists without the work path that the run appends. With the input's reading
    // (`source`), audio is encoded at a rate and channel count the encoder takes, and an
    // audio output keeps the input's cover pictures where its format holds them.
    // `coverMetadataPath`: an ffmetadata file with an Ogg source's cover comments, for an Ogg
    // output (OggComments).
    static QStringList exportArguments(const QString& inputPath, GalleryMediaKind kind, const QString& format,
                                       double level, bool compress, bool removeAudio,
                                       const std::optional<MediaProbe>& source = std::nullopt,
                                       const QString& coverMetadataPath = QString());
    static QStringList trimArguments(const QString& inputPath, GalleryMediaKind kind,
                                     std::chrono::microseconds start, std::chrono::microseconds end,
                                     const std::optional<MediaProbe>& source = std::nullopt,
                                     const QString& coverMetadataPath = QString());
    static QStringList watermarkArguments(const QString& inputPath, const QString& overlayPath,
                                          GalleryWatermarkPosition position,
                                          const std::optional<MediaProbe>& source = std::nullopt);
    // The audio part of an audio output: the codec arguments (with their "-f") fitted to the
    // source, after "-vn", or after the maps of the audio and the cover pictures kept; the tags
    // of an Ogg source mapped to another container, and an Ogg source's cover comments read
    // from the ffmetadata input an Ogg output is given.
    static QStringList audioOutputArgs(QStringList codec, const std::optional<MediaProbe>& source,
                                       const GalleryAudioOutputOptions& options = {});
    // FFmpeg's format named by a codec list's "-f"; empty without one.
    static QString muxerOf(const QStringList& codec);
    // The video kind's audio codec arguments fitted to the source's first audio stream.
    static QStringList fittedVideoAudioArgs(const QString& format, double level,
                                            const std::optional<MediaProbe>& source);

    // The codec parts of the lists.
    static QStringList videoArgs(const QString& format, double level);
    static QStringList videoAudioArgs(const QString& format, double level);
    static QStringList videoCopyArgs(const QString& format);
    static QStringList convertedAudioArgs(const QString& format);
    static QStringList compressedAudioArgs(const QString& format, double level);
    // a + (b - a) * level rounded half away from zero, in decimal.
    static QString lerpInt(int a, int b, double level);
    // HH:MM:SS.mmm, hours unbounded.
    static QString formatFfmpegDuration(std::chrono::microseconds duration);
    // The overlay's x and y expressions, 40 pixels from the near edges.
    static std::pair<QString, QString> watermarkOverlayXY(GalleryWatermarkPosition position);
    static QString watermarkFilter(GalleryWatermarkPosition position);

    static const QString kEmptyOutputMessage;
    static const QString kCanceledMessage;
    static const QString kFailedMessage;

private:
    struct RunState {
        std::shared_ptr<FFmpegSession> session;
        bool reading = false;         // the input is being read; no session yet
        bool cancelledEarly = false;  // cancel() came while it was
    };
    // Reads the input of a run; a cancel that came meanwhile ends the run before FFmpeg starts.
    static QCoro::Task<std::optional<MediaProbe>> readInput(FFmpegRunner& runner,
                                                            std::shared_ptr<RunState> state,
                                                            QString inputPath);

    static QCoro::Task<QString> runExportArgs(FFmpegRunner& runner, Environment environment,
                                              std::shared_ptr<RunState> state, QStringList arguments,
                                              QString extension, QString tag, GalleryMediaKind kind,
                                              FFmpegOutputExpectation expected, qint64 smallerThanBytes = 0);
    // The ffmetadata file carrying an Ogg source's cover into an Ogg output, when it needs one.
    static QCoro::Task<WorkFileGuard> coverMetadataFor(QString inputPath, std::optional<MediaProbe> source,
                                                       QStringList codec, QString folder);
    // A video tool handed a file whose streams hold sound alone: said plainly, before FFmpeg
    // would fail on a missing picture.
    static void requireVideo(const std::optional<MediaProbe>& source);
    // What a user reads of a run whose output did not pass.
    static QString failureMessage(const FFmpegOutputResult& outcome, GalleryMediaKind kind);
    static QCoro::Task<FFmpegSessionResult> runSession(FFmpegRunner& runner, std::shared_ptr<RunState> state,
                                                       QStringList arguments);

    FFmpegRunner& m_runner;
    Environment m_environment;
    std::shared_ptr<RunState> m_state;
};
