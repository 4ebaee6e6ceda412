#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>

enum class MediaStreamKind { Video, Audio, Subtitle, Data, Attachment, Unknown };

struct MediaStreamInfo {
    int index = 0;
    MediaStreamKind kind = MediaStreamKind::Unknown;
    QString codecName{};    // "h264", "aac", ...
    int width = 0;          // video only
    int height = 0;         // video only
    qint64 durationMs = 0;  // 0 when not reported
    int sampleRate = 0;     // audio only
    int channels = 0;       // audio only
    // Audio only: the depth of the samples as coded (24 for 24-bit PCM, FLAC or ALAC); 0 when
    // the codec has none of its own (lossy codecs) or it is not reported.
    int bitsPerRawSample = 0;
    // The stream's bit rate in bit/s as its coding states it (a Vorbis header's nominal rate,
    // an MP3's frames, an MP4's description); 0 when not reported.
    qint64 bitRate = 0;
    // Video only: the clockwise turn (0, 90, 180 or 270 degrees) that stands the stored picture
    // upright, from the track's display matrix. Players show the picture turned, and ffmpeg
    // turns its frames the same way before any filter sees them: a phone's portrait clip is
    // stored 1920x1080 with a turn of 90.
    int rotation = 0;
    // Video only: whether the display matrix also mirrors the picture left to right (a front
    // camera's). The shown picture is the stored one mirrored first, then turned by `rotation`.
    bool mirrored = false;
    // Video only: the width of one stored pixel over its height (4:3 stretches a 1440x1080
    // picture to 16:9 on every player); 0 when the stream does not say (square).
    int sampleAspectNum = 0;
    int sampleAspectDen = 0;
    // Where the stream begins on the file's clock (0 when not reported or before zero): a
    // camera's clip or a cut can begin well after zero.
    qint64 startMs = 0;
    // A still picture the file carries as its cover (a video stream with the attached_pic
    // disposition: an MP3's APIC, an M4A's covr, a FLAC picture), not a moving picture.
    bool attachedPicture = false;

    // The picture as it is shown and as ffmpeg's filters get it: width and height swapped for a
    // quarter turn.
    QSize displaySize() const;
    // The turn for a display matrix's angle (counter-clockwise degrees, as
    // av_display_rotation_get() and ffprobe's "rotation" give it), settled as ffmpeg settles it:
    // within a degree of a quarter turn it is that turn, any other angle keeps the frame's shape
    // and counts as none here.
    static int rotationOfDisplayMatrixAngle(double counterClockwiseDegrees);

    // The turn and mirror of a whole display matrix (its entries a, b, c, d: the first two of
    // the first two rows, any fixed-point scale), settled as ffmpeg settles it when it stands
    // frames upright: a quarter turn with the x and y axes swapped is a mirror and the other
    // quarter turn, a half turn with one axis kept is a mirror, and so on.
    struct Orientation {
        int rotation = 0;
        bool mirrored = false;
    };
    static Orientation orientationOfDisplayMatrix(double a, double b, double c, double d);

    // The stored pixel's width over its height, 1 when the stream does not say.
    double sampleAspect() const;
    // The same for the upright picture: a quarter turn swaps a pixel's sides.
    double uprightSampleAspect() const;
    // The picture as players show it: upright and in square pixels, its rows kept (the stored
    // 1440x1080 of a 4:3 pixel is 1920x1080; turned a quarter, 810x1440).
    QSize shownSize() const;

    // The largest step between two of its packets, where it starts and the mean step, where the
    // container lists every packet (MP4, MOV) and the file was read in-process; 0 otherwise.
    qint64 largestStepMs = 0;
    qint64 largestStepAtMs = 0;
    qint64 typicalStepMs = 0;
    // The steps longer than kLongStepMs, from and to on the stream's own clock (from its first
    // packet), in order; read as the largest step is, at most kLongStepsKept of them.
    struct Step {
        qint64 fromMs = 0;
        qint64 toMs = 0;
    };
    static constexpr qint64 kLongStepMs = 500;
    static constexpr qsizetype kLongStepsKept = 100000;
    QList<Step> longSteps;

    // ffprobe's fields only: its JSON has no steps.
    bool operator==(const MediaStreamInfo& other) const {
        return index == other.index && kind == other.kind && codecName == other.codecName &&
               width == other.width && height == other.height && durationMs == other.durationMs &&
               sampleRate == other.sampleRate && channels == other.channels &&
               bitsPerRawSample == other.bitsPerRawSample && bitRate == other.bitRate &&
               rotation == other.rotation && mirrored == other.mirrored &&
               sampleAspect() == other.sampleAspect() && startMs == other.startMs &&
               attachedPicture == other.attachedPicture;
    }
};

// What ffprobe tells of a media file.
struct MediaProbe {
    QString formatName;  // ffprobe's format_name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    // Of the container (else the longest stream; else, for a Matroska, WebM or FLAC file that
    // states none, where its last packet ends); 0 when not known.
    qint64 durationMs = 0;
    qint64 size = 0;     // bytes; 0 when not reported
    qint64 bitRate = 0;  // bit/s; 0 when not reported
    // The earliest stream's start (0 when not reported or before zero). ffmpeg's input seek
    // counts from here, and so do the editors' times.
    qint64 startMs = 0;
    QList<MediaStreamInfo> streams;
    // Where the media really ends: the last packets' time, read at the end of a Matroska or
    // WebM file, whose header keeps the full length even when the file was cut off behind it;
    // for an MP4/MOV file, where the packets its index names run past the end of the file, and
    // for a FLAC, WAV or MP3 file whose header states its size, where its data runs out (0 when
    // all of it is there; see MediaStatedLength). 0 when not read (ffprobe's JSON has no such field, so
    // equality leaves it out).
    qint64 contentEndMs = 0;
    // The length a FLAC, WAV or MP3 header states when its data runs out before it (with
    // contentEndMs); 0 otherwise. FFmpeg reports it as the duration of the first two, but a
    // WAV's duration as far as its data goes.
    qint64 statedDurationMs = 0;

    std::optional<MediaStreamInfo> firstStream(MediaStreamKind kind) const;
    // The first moving picture: a cover picture is no video.
    std::optional<MediaStreamInfo> firstVideo() const;
    bool hasVideo() const { return firstVideo().has_value(); }
    // The cover pictures, in stream order.
    QList<MediaStreamInfo> attachedPictures() const;
    bool hasAudio() const { return firstStream(MediaStreamKind::Audio).has_value(); }
    // A picture file (GIF, PNG, JPEG, WebP, BMP, ...), read by one of FFmpeg's image readers: it
    // reads as a video stream, but it is an image, not a moving picture.
    bool isStillPicture() const;

    // Reads the JSON of "ffprobe -print_format json -show_format -show_streams". Throws
    // AppException when it is not such a document.
    static MediaProbe fromJson(const QByteArray& json);

    bool operator==(const MediaProbe& other) const {
        return formatName == other.formatName && durationMs == other.durationMs && size == other.size &&
               bitRate == other.bitRate && startMs == other.startMs && streams == other.streams;
    }
};
