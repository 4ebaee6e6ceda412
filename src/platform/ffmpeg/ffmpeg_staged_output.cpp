#include "platform/ffmpeg/ffmpeg_staged_output.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/ffmpeg/ffmpeg_input_gaps.h"
#include "platform/ffmpeg/ffmpeg_output_proof.h"
#include "platform/files/file_system.h"
#include "platform/files/flush_to_disk.h"
#include "platform/files/output_name_claim.h"
#include "platform/files/work_file_locks.h"
#include "platform/files/work_file_registry.h"
#include "platform/logging/logger.h"

namespace {
// Lines ffmpeg 5.1 writes when the output could not be written in full, even when it then
// exits 0.
const QLatin1String kWriteErrors[] = {
    QLatin1String("Error writing trailer"),
    QLatin1String("av_interleaved_write_frame()"),
    QLatin1String("Error submitting a packet to the muxer"),
    QLatin1String("Error muxing a packet"),
    QLatin1String("Error closing file"),
    QLatin1String("No space left on device"),
    QLatin1String("Disk quota exceeded"),
};

// Marks a staged output's name; the start-up sweep removes what carries it.
const QLatin1String kStagingMarker(".klipvane-partial");
// How many staging names one preparation tries before the run fails.
constexpr int kStagingNameTries = 4;

// Words of FFmpeg's error lines, as opposed to its stream and progress reports.
const QLatin1String kErrorWords[] = {
    QLatin1String("error"),         QLatin1String("invalid"), QLatin1String("no such"),
    QLatin1String("failed"),        QLatin1String("denied"),  QLatin1String("not found"),
    QLatin1String("unable"),        QLatin1String("cannot"),  QLatin1String("could not"),
    QLatin1String("not supported"), QLatin1String("unknown"), QLatin1String("no space"),
};

// Components that read inputs (playlists, segments, connections): their lines are about what
// was read, and quote the server's text (a skipped tag, a URL), never about the output.
const QLatin1String kInputComponents[] = {
    QLatin1String("[hls @ "),  QLatin1String("[http @ "), QLatin1String("[https @ "),
    QLatin1String("[tcp @ "),  QLatin1String("[tls @ "),  QLatin1String("[crypto @ "),
    QLatin1String("[dash @ "), QLatin1String("[udp @ "),  QLatin1String("[httpproxy @ "),
};

bool isAboutAnInput(QStringView line) {
    for (const QLatin1String& component : kInputComponents) {
        if (line.startsWith(component)) {
            return true;
        }
    }
    return false;
}

// Where an FFmpeg log line starts its text.
qsizetype indentOf(QStringView line) {
    qsizetype at = 0;
    while (at < line.size() && line.at(at).isSpace()) {
        ++at;
    }
    return at;
}

// Lines in which FFmpeg only repeats what it was given: the headings that name an input or an
// output ("Output #0, mp4, to '...':"), the links it opens and the playlist tags it skips,
// whose text may read anything.
bool namesAFile(QStringView text) {
    const bool heading =
        (text.startsWith(QLatin1String("Input #")) || text.startsWith(QLatin1String("Output #"))) &&
        text.endsWith(QLatin1String("':")) &&
        (text.contains(QLatin1String(", from '")) || text.contains(QLatin1String(", to '")));
    const bool opening =
        text.contains(QLatin1String("Opening '")) &&
        (text.endsWith(QLatin1String("' for reading")) || text.endsWith(QLatin1String("' for writing")));
    // The HLS demuxer repeats a tag it passes over, as the server wrote it.
    const bool skippedTag =
        text.startsWith(QLatin1String("[hls @ ")) && text.contains(QLatin1String("] Skip ('"));
    return heading || opening || skippedTag;
}

// A log line without the paths it repeats (given longest first: a path holding another goes
// whole).
QString withoutPaths(QStringView line, const QStringList& paths) {
    QString text = line.toString();
    for (const QString& path : paths) {
        text.remove(path);
    }
    return text;
}

QStringList longestFirst(QStringList paths) {
    std::stable_sort(paths.begin(), paths.end(),
                     [](const QString& left, const QString& right) { return left.size() > right.size(); });
    return paths;
}

QCoro::Task<FFmpegOutputExpectation> known(FFmpegOutputExpectation expectation) {
    co_return expectation;
}

FFmpegOutputResult failedWith(FFmpegOutputResult::Fault fault, FFmpegSessionResult session, QString reason,
                              bool noSpace) {
    FFmpegOutputResult result;
    result.outcome = FFmpegOutputResult::Outcome::Failed;
    result.fault = fault;
    result.session = std::move(session);
    result.noSpace = noSpace;
    result.reason = noSpace ? QStringLiteral("No space left on device") : std::move(reason);
    return result;
}

// The failure of a run whose input was found to lack `missing`, however far FFmpeg got.
FFmpegOutputResult missedInput(FFmpegSessionResult session, const QString& missing) {
    return failedWith(FFmpegOutputResult::Fault::InputGap, std::move(session),
                      QStringLiteral("the input could not be read whole (") + missing + u')', false);
}
}  // namespace

void FFmpegInputLoss::report(const QString& reason) {
    if (isReported() || reason.isEmpty()) {
        return;
    }
    m_reason = reason;
    Q_EMIT reported();
}

FFmpegStagedOutput::FFmpegStagedOutput(QString target, FFmpegRunner* runner)
    : FFmpegStagedOutput(target, stagingPathFor(target), runner) {}

FFmpegStagedOutput::FFmpegStagedOutput(QString target, QString stagingPath, FFmpegRunner* runner)
    : m_target(std::move(target)),
      m_staging(std::move(stagingPath)),
      m_firstStaging(m_staging),
      m_runner(runner) {
    // The FFmpeg layer exists before the file is registered, so at quit its sessions end
    // before the registered files are deleted.
    (void)this->runner();
    (void)prepareStaging();  // read by run() and isStagingHeld()
}

FFmpegStagedOutput::~FFmpegStagedOutput() {
    discard();
    releaseStagingName();
}

namespace {
// The staging names live FFmpegStagedOutput objects of this process have claimed, by owner.
struct StagingClaims {
    std::mutex mutex;
    QHash<QString, const FFmpegStagedOutput*> owners;
};

StagingClaims& stagingClaims() {
    static StagingClaims claims;
    return claims;
}
}  // namespace

bool FFmpegStagedOutput::claimStagingName() {
    if (m_claimed) {
        return true;
    }
    StagingClaims& claims = stagingClaims();
    {
        const std::lock_guard lock(claims.mutex);
        const auto owner = claims.owners.constFind(m_staging);
        if (owner != claims.owners.cend() && owner.value() != this) {
            return false;
        }
        claims.owners.insert(m_staging, this);
    }
    m_claimed = true;
    // Registered before anything is written under it, so a quit in the middle deletes it.
    WorkFileRegistry::add(m_staging);
    return true;
}

void FFmpegStagedOutput::releaseStagingName() {
    if (!m_claimed) {
        return;
    }
    WorkFileRegistry::remove(m_staging);
    StagingClaims& claims = stagingClaims();
    const std::lock_guard lock(claims.mutex);
    claims.owners.remove(m_staging);
    m_claimed = false;
}

QString FFmpegStagedOutput::stagingPathFor(const QString& target, const QString& extension) {
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    QString name = stem + kStagingMarker;
    if (!extension.isEmpty()) {
        name += extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    } else if (!suffix.isEmpty()) {
        name += QLatin1Char('.') + suffix;
    }
    return info.dir().filePath(name);
}

bool FFmpegStagedOutput::isStagingFileName(const QString& fileName) {
    const qsizetype at = fileName.lastIndexOf(kStagingMarker);
    if (at <= 0) {
        return false;
    }
    // Nothing, or one extension without further dots, follows the marker.
    const QStringView rest = QStringView(fileName).mid(at + kStagingMarker.size());
    return rest.isEmpty() || (rest.startsWith(u'.') && rest.size() > 1 && !rest.mid(1).contains(u'.'));
}

QList<QStringView> FFmpegStagedOutput::ownLines(const QString& logs) {
    QList<QStringView> lines;
    // While inside the tags FFmpeg prints of an input or output (under "Metadata:", each a
    // line deeper than the heading, a tag's further lines as deep): the heading's indentation.
    // A title that reads "No space left on device" is the media's text, not FFmpeg's.
    qsizetype tagsIndent = -1;
    for (const QStringView line : QStringView(logs).split(u'\n')) {
        const QStringView text = line.trimmed();
        if (text.isEmpty()) {
            continue;
        }
        const qsizetype indent = indentOf(line);
        if (tagsIndent >= 0 && indent > tagsIndent) {
            continue;
        }
        tagsIndent = -1;
        if (text == QLatin1String("Metadata:")) {
            tagsIndent = indent;
            continue;
        }
        if (!namesAFile(text)) {
            lines.append(text);
        }
    }
    return lines;
}

QStringList FFmpegStagedOutput::pathsIn(const QStringList& arguments) {
    QStringList paths;
    const auto take = [&paths](const QString& argument) {
        if (argument.contains(u'/') && !paths.contains(argument)) {
            paths.append(argument);
        }
    };
    for (qsizetype at = 0; at + 1 < arguments.size(); ++at) {
        if (arguments.at(at) == QLatin1String("-i")) {
            take(arguments.at(at + 1));
        }
    }
    if (!arguments.isEmpty()) {
        take(arguments.last());
    }
    return paths;
}

QString FFmpegStagedOutput::lastErrorLine(const QString& logs, const QStringList& paths) {
    const QStringList named = longestFirst(paths);
    const QList<QStringView> lines = ownLines(logs);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QStringView text = *line;
        // ffmpeg's closing words after the error that matters.
        if (text == QLatin1String("Conversion failed!")) {
            continue;
        }
        const QString words = withoutPaths(text, named);
        for (const QLatin1String& word : kErrorWords) {
            if (words.contains(word, Qt::CaseInsensitive)) {
                return text.toString();
            }
        }
    }
    return {};
}

QString FFmpegOutputResult::userMessage() const {
    const QStringList paths = FFmpegStagedOutput::pathsIn(session.arguments);
    if (noSpace || FFmpegStagedOutput::mentionsNoSpace(session.logs, paths)) {
        return QStringLiteral("No space left on device");
    }
    if (outcome == Outcome::Failed && fault != Fault::NotHeld && !session.isSuccess()) {
        const QString line = FFmpegStagedOutput::lastErrorLine(session.logs, paths);
        return line.isEmpty() ? QStringLiteral("FFmpeg failed with code: ") + session.returnCodeText() : line;
    }
    return reason;
}

bool FFmpegOutputResult::encoderRefused() const {
    if (outcome != Outcome::Failed || fault != Fault::Exit) {
        return false;
    }
    const QStringList paths = FFmpegStagedOutput::pathsIn(session.arguments);
    for (const QStringView line : FFmpegStagedOutput::ownLines(session.logs)) {
        if (line.contains(QLatin1String("Error while opening encoder")) ||
            line.contains(QLatin1String("encoder setup failed"))) {
            bool inPath = false;
            for (const QString& path : paths) {
                inPath = inPath || line.contains(path);
            }
            if (!inPath) {
                return true;
            }
        }
    }
    return false;
}

QString FFmpegOutputResult::failureText(const QString& exitPrefix) const {
    QString detail = userMessage();
    // Without a run there is no exit to name.
    if (fault != Fault::NotHeld && !session.isSuccess()) {
        const QString generic = QStringLiteral("FFmpeg failed with code: ") + session.returnCodeText();
        return detail.isEmpty() || detail == generic ? exitPrefix
                                                     : exitPrefix + QStringLiteral(": ") + detail;
    }
    if (!detail.isEmpty()) {
        detail[0] = detail[0].toUpper();
    }
    return detail;
}

FFmpegRunner& FFmpegStagedOutput::runner() const {
    return m_runner ? *m_runner : FFmpegRunner::instance();
}

void FFmpegStagedOutput::publishUnderFreeName() {
    const QFileInfo wanted(m_target);
    const QString folder = wanted.path();
    const QString name = wanted.fileName();
    for (int attempt = 1;; ++attempt) {
        try {
            FileSystem::instance().publish(m_staging, m_target);
            return;
        } catch (const FileSystemError& error) {
            // A folder that takes name after name as fast as they are looked at is not chased.
            if (error.errorNumber() != EEXIST || attempt >= 16) {
                throw;
            }
        }
        Logger::out(QStringLiteral("📁 [FFmpeg] Something took ") + m_target +
                    QStringLiteral(" during the run; the output takes a free name beside it"));
        // Never a name another live run of this process is to publish under.
        QString next = m_nextFreeName ? m_nextFreeName() : QString();
        if (next.isEmpty()) {
            next = freeFilePath(folder, name, [](const QString& path) {
                const QFileInfo there(path);
                return there.exists() || there.isSymLink() || OutputNameClaim::isClaimed(path);
            });
        }
        m_target = next;
    }
}

void FFmpegStagedOutput::discard() {
    if (!m_claimed) {
        return;  // the name is another run's, or nobody's yet
    }
    if (QFileInfo::exists(m_staging) || QFileInfo(m_staging).isSymLink()) {
        // Another instance's live run under the same name keeps its file.
        if (!WorkFileLocks::isHeld(m_staging) &&
            WorkFileLocks::removeUnlessHeld(m_staging) == WorkFileLocks::Removal::held) {
            Logger::error(QStringLiteral("⚠️ [FFmpeg] Another run is writing ") + m_staging);
            return;
        }
        FileSystem::instance().remove(m_staging);
    }
    WorkFileLocks::release(m_staging);
}

bool FFmpegStagedOutput::prepareStaging() {
    int error = 0;
    for (int attempt = 0; attempt < kStagingNameTries; ++attempt) {
        if (attempt > 0) {
            takeNextStagingName();
        }
        if (!claimStagingName()) {
            // Another run of this process writes under this name.
            error = EWOULDBLOCK;
            Logger::debug(QStringLiteral("[FFmpeg] Another run uses the work file ") + m_staging);
            continue;
        }
        // A leftover of an earlier run must not pass for this run's output.
        discard();
        // Made empty and held before FFmpeg writes into it (-y keeps the file), so the start-up
        // sweep of another instance sharing the folder sees a live run's file. An unheld file
        // is never written: the sweep may just have unlinked it, and FFmpeg's output would go
        // nowhere.
        if (WorkFileLocks::create(m_staging)) {
            m_stagingFailure.clear();
            m_stagingNoSpace = false;
            return true;
        }
        error = errno;
        Logger::error(QStringLiteral("⚠️ [FFmpeg] Could not hold the work file ") + m_staging +
                      QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    m_stagingNoSpace = error == ENOSPC || error == EDQUOT;
    const QString why = error == EWOULDBLOCK ? QStringLiteral("another run holds it")
                        : error == ENOENT    ? QStringLiteral("it was deleted as soon as it was made")
                                             : QString::fromLocal8Bit(std::strerror(error));
    m_stagingFailure = QStringLiteral("the work file %1 could not be held (%2)").arg(m_staging, why);
    return false;
}

void FFmpegStagedOutput::takeNextStagingName() {
    // What the failed name left is nobody's, unless another run holds it.
    discard();
    releaseStagingName();
    ++m_stagingNames;
    const QFileInfo first(m_firstStaging);
    const QString name = first.fileName();
    QString stem = name;
    QString rest;  // the marker and the extension, or the extension alone
    if (isStagingFileName(name)) {
        const qsizetype at = name.lastIndexOf(kStagingMarker);
        stem = name.left(at);
        rest = name.mid(at);
    } else if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0) {
        stem = name.left(dot);
        rest = kStagingMarker + name.mid(dot);
    } else {
        rest = kStagingMarker;
    }
    m_staging = first.dir().filePath(stem + QLatin1Char('~') + QString::number(m_stagingNames) + rest);
}

bool FFmpegStagedOutput::isStagingHeld() const {
    // Held by this process is not enough: another run of it may hold the same name.
    return m_claimed && WorkFileLocks::isHeld(m_staging);
}

FFmpegOutputResult FFmpegStagedOutput::stagingNotHeld() const {
    const QString reason = m_stagingFailure.isEmpty()
                               ? QStringLiteral("the work file %1 is not held").arg(m_staging)
                               : m_stagingFailure;
    return failedWith(FFmpegOutputResult::Fault::NotHeld, FFmpegSessionResult{}, reason, m_stagingNoSpace);
}

QList<QStringView> FFmpegStagedOutput::outputLines(const QString& logs) {
    QList<QStringView> lines = ownLines(logs);
    lines.removeIf([](QStringView line) { return isAboutAnInput(line); });
    return lines;
}

std::optional<QString> FFmpegStagedOutput::writeErrorIn(const QString& logs, const QStringList& paths) {
    const QStringList named = longestFirst(paths);
    for (const QStringView line : outputLines(logs)) {
        const QString words = withoutPaths(line, named);
        for (const QLatin1String& marker : kWriteErrors) {
            if (words.contains(marker)) {
                return line.toString();
            }
        }
    }
    return std::nullopt;
}

bool FFmpegStagedOutput::mentionsNoSpace(const QString& text, const QStringList& paths) {
    const QStringList named = longestFirst(paths);
    for (const QStringView line : outputLines(text)) {
        const QString words = withoutPaths(line, named);
        if (words.contains(QLatin1String("No space left on device")) ||
            words.contains(QLatin1String("Disk quota exceeded"))) {
            return true;
        }
    }
    return false;
}

QCoro::Task<FFmpegOutputResult> FFmpegStagedOutput::run(QStringList arguments,
                                                        FFmpegOutputExpectation expectation,
                                                        FFmpegStatisticsCallback onStatistics,
                                                        std::function<void(FFmpegSessionId)> onStarted) {
    return run(std::move(arguments), known(std::move(expectation)), std::move(onStatistics),
               std::move(onStarted));
}

QCoro::Task<FFmpegOutputResult> FFmpegStagedOutput::run(
    QStringList arguments, QCoro::Task<FFmpegOutputExpectation> expectation,
    FFmpegStatisticsCallback onStatistics, std::function<void(FFmpegSessionId)> onStarted,
    std::function<void(const FFmpegSessionResult&)> onEnded, std::shared_ptr<FFmpegInputLoss> loss) {
    const QString staging = m_staging;
    if (!prepareStaging()) {
        co_return stagingNotHeld();
    }
    if (m_staging != staging) {
        for (QString& argument : arguments) {
            if (argument == staging) {
                argument = m_staging;
            }
        }
    }
    const std::shared_ptr<FFmpegSession> session = runner().start(arguments, std::move(onStatistics));
    if (onStarted) {
        onStarted(session->id());
    }
    if (loss) {
        // What FFmpeg would read past a lost part cannot make the output whole: the run stops.
        FFmpegRunner* stopper = &runner();
        const FFmpegSessionId id = session->id();
        if (loss->isReported()) {
            stopper->cancel(id);
        } else {
            QObject::connect(loss.get(), &FFmpegInputLoss::reported, session.get(),
                             [stopper, id] { stopper->cancel(id); });
        }
    }
    FFmpegSessionResult finished = co_await session->completion();
    if (finished.isCancel() && loss && loss->isReported()) {
        discard();
        Logger::error(QStringLiteral("❌ [FFmpeg] Stopped, parts of the input are missing: ") +
                      loss->reason());
        co_return missedInput(std::move(finished), loss->reason());
    }
    if (finished.isCancel()) {
        // The expectation's own work ends by itself; the cancel is not held up by it.
        co_return co_await commitIfGood(std::move(finished), FFmpegOutputExpectation{});
    }
    if (onEnded) {
        onEnded(finished);
    }
    if (!finished.isSuccess() && loss) {
        // A failed run is judged by its exit alone (commitIfGood reads no expectation for it):
        // what reads the input beside the run (a look at every segment) never holds up a
        // failure already known. Its own work stops once it learns of the end (onEnded).
        // Without such a reader the expectation is awaited: it may refuse the input itself
        // with a plainer reason than FFmpeg's (a fetched picture).
        co_return co_await commitIfGood(std::move(finished), FFmpegOutputExpectation{});
    }
    const FFmpegOutputExpectation expected = co_await std::move(expectation);
    co_return co_await commitIfGood(std::move(finished), expected);
}

QCoro::Task<FFmpegOutputResult> FFmpegStagedOutput::commitIfGood(FFmpegSessionResult session,
                                                                 FFmpegOutputExpectation expectation) {
    if (session.isCancel()) {
        discard();
        FFmpegOutputResult result;
        result.outcome = FFmpegOutputResult::Outcome::Cancelled;
        result.session = std::move(session);
        co_return result;
    }
    // The files the run names in its lines; their names are no words of FFmpeg's.
    QStringList paths = pathsIn(session.arguments);
    if (!paths.contains(m_staging)) {
        paths.append(m_staging);
    }
    if (!session.isSuccess()) {
        discard();
        const bool noSpace = mentionsNoSpace(session.logs, paths);
        // A playlist or first segment that could not be read ends the run too; but a run that
        // something else stopped (a signal not of ours) failed for that, whatever it could not
        // read before, and is not one to run again.
        const std::optional<QString> gap =
            noSpace || session.endSignal ? std::nullopt : FFmpegInputGaps::firstIn(session.logs);
        if (gap) {
            co_return failedWith(FFmpegOutputResult::Fault::InputGap, std::move(session),
                                 QStringLiteral("the input could not be read whole (") + *gap + u')', false);
        }
        // The session layer's own last line names a signal that stopped the run from outside.
        QString reason = session.logs;
        if (reason.trimmed().isEmpty()) {
            reason = QStringLiteral("ffmpeg ended with ") + session.endText();
        }
        co_return failedWith(FFmpegOutputResult::Fault::Exit, std::move(session), std::move(reason), noSpace);
    }
    // ffmpeg 5.1 exits 0 after a write that failed (a full disk): what it says of writing its
    // output tells, where the output may still pass for whole (a Matroska file cut before its
    // index). Only its lines about the output count: the input's components quote the server.
    if (const std::optional<QString> line = writeErrorIn(session.logs, paths)) {
        discard();
        Logger::error(QStringLiteral("❌ [FFmpeg] Exit code 0 with a write error: ") + *line);
        co_return failedWith(FFmpegOutputResult::Fault::WriteError, std::move(session),
                             QStringLiteral("the output could not be written (") + *line + u')',
                             mentionsNoSpace(*line, paths));
    }
    // Exit 0 after segments or reads that failed: the output has holes where they were.
    if (const std::optional<QString> gap = FFmpegInputGaps::firstIn(session.logs)) {
        discard();
        Logger::error(QStringLiteral("❌ [FFmpeg] Exit code 0 with parts of the input missing: ") + *gap);
        co_return failedWith(FFmpegOutputResult::Fault::InputGap, std::move(session),
                             QStringLiteral("the input could not be read whole (") + *gap + u')', false);
    }

    // A part of the input that was no media leaves no line in FFmpeg's log: the demuxer skips
    // bytes it cannot read, and the output may even close the gap behind it.
    if (!expectation.missingInput.isEmpty()) {
        discard();
        Logger::error(QStringLiteral("❌ [FFmpeg] Exit code 0 with parts of the input missing: ") +
                      expectation.missingInput);
        co_return missedInput(std::move(session), expectation.missingInput);
    }

    auto checking = FFmpegOutputProof::check(runner(), m_staging, expectation);
    FFmpegOutputProof::Verdict verdict = co_await std::move(checking);
    if (!verdict.proven) {
        discard();
        FFmpegOutputResult result = failedWith(verdict.fault, std::move(session), verdict.reason, false);
        result.probe = std::move(verdict.probe);
        co_return result;
    }
    std::optional<MediaProbe> probe = std::move(verdict.probe);

    try {
        // The whole output, and the folder that will name it, are on the disk before any name
        // shows it: a power cut never leaves an empty file where the user's was, nor under a
        // new name whose original the edit then deletes.
        auto flushing = flushFileAndFolder(m_staging);
        co_await std::move(flushing);
        if (m_freeNamesOnly) {
            publishUnderFreeName();
        } else {
            FileSystem::instance().replace(m_staging, m_target);
        }
    } catch (const FileSystemError& error) {
        discard();
        FFmpegOutputResult result = failedWith(FFmpegOutputResult::Fault::NotMoved, std::move(session),
                                               error.message(), error.isNoSpace());
        result.probe = probe;
        co_return result;
    }
    try {
        // The new name is on the disk before anything goes that it replaces (a download's
        // input, say): the rename itself survives a power cut.
        auto flushing = flushFileAndFolder(m_target);
        co_await std::move(flushing);
    } catch (const FileSystemError& error) {
        // The whole output was on the disk before the rename; only its name may be lost.
        Logger::error(QStringLiteral("⚠️ [FFmpeg] Could not flush the renamed output: ") +
                      error.message());
    }
    FFmpegOutputResult result;
    result.outcome = FFmpegOutputResult::Outcome::Committed;
    result.session = std::move(session);
    result.probe = probe;
    co_return result;
}
