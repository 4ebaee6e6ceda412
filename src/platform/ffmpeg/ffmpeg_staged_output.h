#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ffmpeg/ffmpeg_runner.h"

// A stream an output must hold for as long as its source lasts (an HLS media playlist's
// segments, say), whatever the other streams' lengths.
struct FFmpegStreamLength {
    MediaStreamKind kind = MediaStreamKind::Video;
    qint64 durationMs = 0;

    bool operator==(const FFmpegStreamLength&) const = default;
};

// What a finished output must show before it may replace anything.
struct FFmpegOutputExpectation {
    bool video = false;     // a video stream is required
    bool audio = false;     // an audio stream is required
    qint64 durationMs = 0;  // the input's duration; 0: any duration above nothing
    // Lengths of single streams, checked within the same tolerance where the output reports
    // the stream's own length.
    QList<FFmpegStreamLength> streamLengths;
    // A copy of whole media has no hole: no step between two packets of its sound longer than
    // this (and than ten of its mean steps). 0: not checked. Read where the output lists every
    // packet (MP4).
    qint64 largestHoleMs = 0;
    // How long a picture may hold still (a slide, a screen recording): its steps are judged
    // past the larger of this and largestHoleMs, with or without sound, since a picture lost
    // beside whole sound is lost all the same.
    qint64 largestStillMs = 0;
    // Where the parts of the picture begin on its own clock (from its first packet), each with
    // a picture of its own (HLS segments, as their list states them): a picture may hold still
    // up to the next such start, never past one. A step between two pictures with a start more
    // than `pictureStartSlackMs` inside it on both sides lost the picture there. Ascending;
    // empty: not checked. Read where the output lists every packet (MP4).
    QList<qint64> pictureStartsMs;
    qint64 pictureStartSlackMs = 0;
    // How far the output's duration may be from `durationMs`: the larger of these.
    qint64 toleranceMs = 1500;
    double toleranceRatio = 0.05;
    // Whether only a shortfall fails the lengths: where the expected lengths are a floor (HLS
    // EXTINF values a server cut to whole seconds), an output that lasts longer lacks nothing.
    bool onlyShortfallFails = false;
    // What the input was found to lack while FFmpeg read it (a segment that answered with a
    // page instead of media): the output cannot be whole, whatever it shows. Empty: nothing.
    QString missingInput;
};

// Told by what reads a run's input while FFmpeg runs that a part of the input is lost (a
// segment that answered with a page): the run is stopped at once and fails as the input gap it
// would fail as at its end, without FFmpeg reading the rest first. Not a cancel: the run fails.
class FFmpegInputLoss : public QObject {
    Q_OBJECT
public:
    // Only the first report counts.
    void report(const QString& reason);
    bool isReported() const { return !m_reason.isEmpty(); }
    // What was found lost, as FFmpegOutputExpectation::missingInput says it.
    const QString& reason() const { return m_reason; }

Q_SIGNALS:
    void reported();

private:
    QString m_reason;
};

// How a staged run ended.
struct FFmpegOutputResult {
    enum class Outcome {
        Committed,  // checked and moved onto the target
        Cancelled,  // the session was cancelled
        Failed,     // anything else; the target was not touched
    };
    Outcome outcome = Outcome::Failed;
    // What was wrong with a Failed run.
    enum class Fault {
        None,
        Exit,          // FFmpeg ended with a code other than 0
        WriteError,    // exit 0, but FFmpeg says the output was not written in full
        InputGap,      // segments or reads of the input failed: the output misses parts, or has a hole
        Empty,         // no output, or an empty one
        Unreadable,    // ffprobe cannot read the output
        WrongStreams,  // a stream the output must hold is missing
        WrongLength,   // the output's length is none or too far from the expected one
        NotMoved,      // the proven output could not be moved onto the target
        NotHeld,       // the staging file could not be made and held: FFmpeg never ran
    };
    Fault fault = Fault::None;
    FFmpegSessionResult session;
    std::optional<MediaProbe> probe;  // of the output, when ffprobe could read it
    bool noSpace = false;             // the disk (or quota) is full
    // A plain reason for the user when Failed: "No space left on device", "the output cannot be
    // read (...)", "the output lasts 0.4 s instead of 2.0 s", or FFmpeg's log (whose last line
    // names the signal of a run stopped from outside).
    QString reason;

    bool isCommitted() const { return outcome == Outcome::Committed; }
    // Whether FFmpeg stopped because an encoder refused the stream it was handed ("Error while
    // opening encoder ... maybe incorrect parameters"): a limit of the chosen format, which a
    // user reads better in their own words than in FFmpeg's.
    bool encoderRefused() const;
    // What a user is told of a failure: "No space left on device" for a full disk, else
    // FFmpeg's own last error line, else the reason.
    QString userMessage() const;
    // The text of a failed edit: after a non-zero exit `exitPrefix` (say "FFmpeg failed with
    // code: 1") and the user message; after exit 0, the user message alone.
    QString failureText(const QString& exitPrefix) const;
};

// One FFmpeg output written beside its target under a staging name and moved onto the target
// only once it is proven good: exit code 0, no write or trailer error in what FFmpeg says of
// its output (ffmpeg 5.1 exits 0 after "Error writing trailer" on a full disk), no input read
// that failed or was found missing beside it, ffprobe reads the expected streams and a
// duration close to the input's. Until then the target
// is never touched, and the staging file is removed whatever happens, also when the object goes away during a
// cancel or an exception.
//
//     FFmpegStagedOutput output(savePath);
//     QStringList arguments{"-i", input, ..., "-y", output.stagingPath()};
//     const FFmpegOutputResult result = co_await output.run(arguments, expectation);
//     if (!result.isCommitted()) { ... result.reason ... }
//
// Keep the object alive until run() has completed. Renames and flushes go through FileSystem;
// the output and its folder are flushed to the disk before any name shows it, and the folder
// again after the rename. While the
// object lives its staging file is registered with WorkFileRegistry, so a quit in the middle
// of a run deletes it; a run killed outright leaves a name StaleWorkFiles recognises. The
// staging file exists (empty) from the start, held by this process (WorkFileLocks), so
// FFmpeg's output must be written with -y. A name that cannot be held (another instance's
// sweep deleting it, another run holding it, in this process or another) gives way to
// "<stem>~<n>" with the same marker and extension, a few times; when none can be held, no
// FFmpeg is started on it.
class FFmpegStagedOutput {
public:
    explicit FFmpegStagedOutput(QString target, FFmpegRunner* runner = nullptr);
    // With a staging path of the caller's (beside the target, on the same file system), for
    // outputs whose container differs from what the target's extension says.
    FFmpegStagedOutput(QString target, QString stagingPath, FFmpegRunner* runner = nullptr);
    ~FFmpegStagedOutput();
    FFmpegStagedOutput(const FFmpegStagedOutput&) = delete;
    FFmpegStagedOutput& operator=(const FFmpegStagedOutput&) = delete;

    // Where the output goes; after a commit under a free name, the name it took.
    const QString& target() const { return m_target; }
    // For a target chosen because its name was free: the commit never replaces a file that
    // appeared there during the run, but takes the first free "<base>_<n><ext>" beside it.
    void keepToFreeNames() { m_freeNamesOnly = true; }
    // The same, with the names to move on to given by `nextName` (the next time stamp of a
    // claimed name, say), so a name taken meanwhile still gives a name of the same form.
    void keepToFreeNames(std::function<QString()> nextName) {
        m_freeNamesOnly = true;
        m_nextFreeName = std::move(nextName);
    }
    // "<dir>/<stem>.klipvane-partial.<ext>": beside the target, keeping its extension so
    // FFmpeg picks the same container (or `extension`, with its dot, when given). Read it
    // after construction: it is the name that could be held.
    const QString& stagingPath() const { return m_staging; }
    // Whether this process holds the staging file now, so FFmpeg may write into it. A caller
    // that runs the session itself starts FFmpeg only then, and else reports stagingNotHeld().
    bool isStagingHeld() const;
    // The failed result (fault NotHeld) of a run whose staging file could not be made and held,
    // with the reason ("the work file ... could not be held (...)", or a full disk).
    FFmpegOutputResult stagingNotHeld() const;
    static QString stagingPathFor(const QString& target, const QString& extension = QString());
    // Whether a file name is one stagingPathFor() makes.
    static bool isStagingFileName(const QString& fileName);

    // Runs ffmpeg with `arguments` (whose output must be stagingPath()), checks the output and
    // commits it. `onStarted` gets the session as soon as it exists (to cancel it). The staging
    // file is made anew first; should it take another name, that argument is changed to it.
    QCoro::Task<FFmpegOutputResult> run(QStringList arguments, FFmpegOutputExpectation expectation,
                                        FFmpegStatisticsCallback onStatistics = {},
                                        std::function<void(FFmpegSessionId)> onStarted = {});
    // The same, with an expectation still being read (a probe of the input, say): it is read
    // while FFmpeg runs and awaited once FFmpeg has ended. A cancelled run does not wait for it,
    // nor does a failed one given a `loss` (the exit alone judges it: what reads the input
    // beside the run has nothing more to say of it).
    // `onEnded` is called with FFmpeg's outcome as soon as it has ended (not after a cancel),
    // before the expectation is awaited: an expectation that needs to know what stood at the
    // end (a playlist read once more) learns it there. A report on `loss` stops FFmpeg at once
    // and fails the run as an input gap with its reason (fault InputGap, "the input could not
    // be read whole (...)"), without waiting for the expectation.
    QCoro::Task<FFmpegOutputResult> run(QStringList arguments,
                                        QCoro::Task<FFmpegOutputExpectation> expectation,
                                        FFmpegStatisticsCallback onStatistics = {},
                                        std::function<void(FFmpegSessionId)> onStarted = {},
                                        std::function<void(const FFmpegSessionResult&)> onEnded = {},
                                        std::shared_ptr<FFmpegInputLoss> loss = {});
    // For a caller that ran the session itself: checks the output of `session` and commits it.
    QCoro::Task<FFmpegOutputResult> commitIfGood(FFmpegSessionResult session,
                                                 FFmpegOutputExpectation expectation);
    // Removes the staging file (done by the destructor as well).
    void discard();

    // The inputs and the output an FFmpeg argument list names (what follows each -i, and the
    // last argument), as FFmpeg repeats them in its lines: a file is named after a title, so a
    // path may read "No space left on device". Only paths (with a slash) and links.
    static QStringList pathsIn(const QStringList& arguments);
    // A write error in an FFmpeg log ("Error writing trailer", "av_interleaved_write_frame()",
    // "No space left on device", ...): the line, or nothing. Only FFmpeg's own lines about its
    // output count (outputLines()), and only their words outside `paths` (a run's pathsIn()):
    // what the input's components quote of a server (a skipped tag, a link) never makes one.
    static std::optional<QString> writeErrorIn(const QString& logs, const QStringList& paths = {});
    // Whether FFmpeg's own lines about its output (or a message) name a full disk or quota
    // outside `paths`.
    static bool mentionsNoSpace(const QString& text, const QStringList& paths = {});
    // The last line of an FFmpeg log that reads as an error (not a progress or an info line)
    // outside `paths`; empty when there is none.
    static QString lastErrorLine(const QString& logs, const QStringList& paths = {});
    // The lines of an FFmpeg log in its own words, trimmed: without the tags it echoes from the
    // media (under "Metadata:") and without the headings and "Opening '...'" lines that only
    // name a file or link, so a title or a name never reads as an error. Views into `logs`.
    static QList<QStringView> ownLines(const QString& logs);
    // Of those, the lines not written by what reads the inputs (the HLS demuxer, the network
    // protocols), which quote the server's text: a skipped tag, a link.
    static QList<QStringView> outputLines(const QString& logs);

private:
    FFmpegRunner& runner() const;
    // Removes a leftover and makes the staging file anew, held by this process, under the next
    // staging name when this one cannot be held. False when no name could be held.
    bool prepareStaging();
    // Moves to the next staging name, letting go of the present one.
    void takeNextStagingName();
    // Claims the staging name for this object within the process: false while another live
    // object has it. A lock on the file tells other processes apart, not two runs of this one
    // (this process holds the file for both), and a second run writing the first's file would
    // hand the first's proof a file still being written, or delete it under its writer.
    bool claimStagingName();
    // Lets go of the claim and the registration of the present name.
    void releaseStagingName();

    // Moves the proven staging file to a free name, the target's or the next one free.
    void publishUnderFreeName();

    QString m_target;
    QString m_staging;
    QString m_firstStaging;    // the name the further staging names are made from
    int m_stagingNames = 1;    // staging names taken so far
    QString m_stagingFailure;  // why the last one could not be held
    bool m_stagingNoSpace = false;
    bool m_freeNamesOnly = false;
    std::function<QString()> m_nextFreeName;
    bool m_claimed = false;  // this object has the staging name (claimStagingName)
    FFmpegRunner* m_runner;
};
