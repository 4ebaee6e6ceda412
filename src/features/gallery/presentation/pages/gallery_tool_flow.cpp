/*
 * Drives one gallery tool run from a home widget: the user picks a source (the file picker or
 * completed download history), the file is probed to settle its kind, the tool's sheet runs, and
 * the produced file is offered for saving or sharing. Each step is a coroutine that, after every
 * await, checks that the flow object and the home widget still exist, and ends quietly when either
 * is gone or the user cancels. Saving copies the output through a locked, registered .part file
 * and then renames it into place. Shared outputs are recorded in m_sharedResults, so closing the
 * result dialog does not delete a file another application may still read.
 */
#include "features/gallery/presentation/pages/gallery_tool_flow.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <QtConcurrent>
#include <cerrno>
#include <cstring>

#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_tool_flow_views.h"
#include "features/gallery/presentation/widgets/gallery_trim_sheet.h"
#include "features/gallery/presentation/widgets/gallery_watermark_sheet.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "infrastructure/shared/media/media_kind.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_output_expectation.h"
#include "platform/files/file_system.h"
#include "platform/files/work_file_locks.h"
#include "platform/files/work_file_registry.h"
#include "platform/logging/logger.h"
#include "platform/share/share_service.h"

// Subject line attached to every share request.
const QString GalleryToolFlow::kShareSubject = QStringLiteral("VaneKit export");

// The flow is parented to the home widget, so it is destroyed with it, and m_home is then null,
// which homeShown reports.
GalleryToolFlow::GalleryToolFlow(QWidget* home, GalleryToolServices services, HistoryCubit* historyCubit,
                                 std::function<void()> showAllTools)
    : QObject(home),
      m_home(home),
      m_services(std::move(services)),
      m_historyCubit(historyCubit),
      m_showAllTools(std::move(showAllTools)) {}

// False once the home widget is gone; every coroutine step checks this before touching the
// interface again.
bool GalleryToolFlow::homeShown() const {
    return !m_home.isNull();
}

// Does nothing without a home or an overlay host. The background is an ARGB value; when none is
// given, no colour is passed to the snack request.
void GalleryToolFlow::showSnack(const QString& message, std::optional<QRgb> background) const {
    if (!m_home) {
        return;
    }
    if (OverlayHost* host = OverlayHost::of(m_home)) {
        host->showSnackBar(SnackBarRequest(
            message, background ? std::optional<QColor>(QColor::fromRgba(*background)) : std::nullopt));
    }
}

// --- pure parts ------------------------------------------------------------------------------

std::optional<GalleryMediaKind> GalleryToolFlow::mediaKindForPath(const QString& path) {
    // The kind is decided by file name alone. Video is tested first, so a path matching both lists
    // counts as video, and a path matching neither yields nullopt.
    if (MediaKind::isVideoPath(path)) {
        return GalleryMediaKind::video;
    }
    if (MediaKind::isAudioPath(path)) {
        return GalleryMediaKind::audio;
    }
    return std::nullopt;
}

// Streams outrank the name: a file with any video stream is video, and one with only audio is
// audio. A failed probe (nullopt) or a file with neither stream keeps byName.
GalleryMediaKind GalleryToolFlow::mediaKindFromStreams(const std::optional<MediaProbe>& probe,
                                                       GalleryMediaKind byName) {
    if (probe && probe->hasVideo()) {
        return GalleryMediaKind::video;
    }
    if (probe && probe->hasAudio()) {
        return GalleryMediaKind::audio;
    }
    return byName;
}

// Keeps only completed downloads. A video filter admits video paths only, while nullopt or audio
// admits both video and audio paths. For example, an .mp3 passes with nullopt or audio, but not
// with video.
QList<DownloadHistoryModel> GalleryToolFlow::historyMediaItems(const QList<DownloadHistoryModel>& downloads,
                                                               std::optional<GalleryMediaKind> filter) {
    QList<DownloadHistoryModel> items;
    for (const DownloadHistoryModel& record : downloads) {
        if (record.status != DownloadStatus::completed) {
            continue;
        }
        const bool video = MediaKind::isVideoPath(record.savePath);
        if (filter == GalleryMediaKind::video ? video : (video || MediaKind::isAudioPath(record.savePath))) {
            items << record;
        }
    }
    return items;
}

// Returns a name in folder that is not on disk at the moment of the check. A file may still appear
// under that name before it is used, which is why copyToStorageDirectory retries when its rename
// fails.
QString GalleryToolFlow::uniqueSavePath(const QString& folder, const QString& name) {
    return freeFilePath(folder, name, [](const QString& path) { return QFileInfo::exists(path); });
}

// Matching ignores case, so "Clip.MOV" gives video/quicktime. An unknown ending returns an empty
// string, which the share step replaces with application/octet-stream.
QString GalleryToolFlow::mimeTypeForPath(const QString& path) {
    static const std::pair<const char*, const char*> table[] = {
        {".mp4", "video/mp4"},   {".mov", "video/quicktime"}, {".mkv", "video/x-matroska"},
        {".webm", "video/webm"}, {".avi", "video/x-msvideo"}, {".flv", "video/x-flv"},
        {".3gp", "video/3gpp"},  {".mp3", "audio/mpeg"},      {".wav", "audio/wav"},
        {".m4a", "audio/mp4"},   {".aac", "audio/aac"},       {".ogg", "audio/ogg"},
        {".flac", "audio/flac"},
    };
    const QString lower = path.toLower();
    for (const auto& [ending, type] : table) {
        if (lower.endsWith(QLatin1String(ending))) {
            return QString::fromLatin1(type);
        }
    }
    return QString();
}

// Uses 1024-based units with one decimal: 5 gives "5 B", 1536 gives "1.5 KB", and zero or negative
// sizes show "--". The 1024LL keeps the gigabyte bound in 64-bit arithmetic.
QString GalleryToolFlow::formatHistoryFileSize(qint64 bytes) {
    if (bytes <= 0) {
        return QStringLiteral("--");
    }
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < 1024 * 1024) {
        return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    }
    if (bytes < 1024LL * 1024 * 1024) {
        return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(bytes / (1024.0 * 1024.0 * 1024.0), 'f', 1) + QStringLiteral(" GB");
}

// Drops the first character of each extension MediaKind lists before the list goes to the file
// picker.
QStringList GalleryToolFlow::extensionsFor(GalleryMediaKind kind) {
    QStringList list;
    for (const QString& extension :
         kind == GalleryMediaKind::video ? MediaKind::videoExtensions() : MediaKind::audioExtensions()) {
        list << extension.mid(1);
    }
    return list;
}

// Runs on a pool thread and reports every failure as an AppException. Each attempt copies into a
// hidden partial file beside the target, checks that its size matches the source, and then renames
// it. Up to 100 attempts cover names that are taken between the free-name check and the rename.
QString GalleryToolFlow::copyToStorageDirectory(const QString& source, const QString& folder) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        throw AppException(QStringLiteral("Could not create ") + folder);
    }
    const QString name = QFileInfo(source).fileName();
    // A rename never replaces an existing file here, so a name taken meanwhile means: try the
    // next free one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = uniqueSavePath(folder, name);
        // For a target named clip.mp4, the partial file is .clip.mp4.part in the same folder, so
        // the rename never leaves that directory.
        const QString part =
            QDir(folder).filePath(QLatin1Char('.') + QFileInfo(target).fileName() + QStringLiteral(".part"));
        // A partial copy of another run saving under the same name stays; a dead one goes.
        if (WorkFileLocks::removeUnlessHeld(part) == WorkFileLocks::Removal::held) {
            throw AppException(QStringLiteral("Could not save ") + target +
                               QStringLiteral(": another save is writing it"));
        }
        // Held from its making to its rename (the hold follows the file), so another instance's
        // start-up sweep leaves it; registered, so a quit in the middle deletes it.
        if (!WorkFileLocks::create(part)) {
            // errno is read at once, before any other call can change it.
            const int error = errno;
            throw AppException(QStringLiteral("Could not copy ") + source + QStringLiteral(" to ") + folder +
                               QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
        }
        // The guard covers the partial file until it is either renamed (release) or given up after
        // a failed rename (dispose).
        WorkFileGuard partial(part);
        try {
            copyFileDurablyInto(source, part);
        } catch (const FileSystemError& error) {
            // The system's reason ("No space left on device") tells the user what to do.
            throw AppException(
                QStringLiteral("Could not copy ") + source + QStringLiteral(" to ") + folder +
                QStringLiteral(": ") +
                (error.isNoSpace() ? QStringLiteral("No space left on device") : error.message()));
        }
        // A short copy fails the save instead of leaving a truncated file under the target name.
        if (QFileInfo(part).size() != QFileInfo(source).size()) {
            throw AppException(QStringLiteral("Could not copy ") + source + QStringLiteral(" to ") + folder);
        }
        if (QFile::rename(part, target)) {
            partial.release();
            return target;
        }
        // If the rename failed and the target now exists, another writer took that name, so the
        // loop tries the next free one. If the target does not exist, the rename failed for some
        // other reason and the save stops.
        partial.dispose();
        if (!QFileInfo::exists(target)) {
            throw AppException(QStringLiteral("Could not save ") + target);
        }
    }
    // Reached only after 100 names were taken during the copy.
    throw AppException(QStringLiteral("Could not find a free name in ") + folder);
}

// --- the run ---------------------------------------------------------------------------------

QCoro::Task<> GalleryToolFlow::handleGalleryToolSelected(GalleryEditorTool tool) {
    // all does not run a tool; it asks the host to show the full tool list.
    if (tool == GalleryEditorTool::all) {
        if (m_showAllTools) {
            m_showAllTools();
        }
        co_return;
    }
    // Without a runner, picker and the other services in place, the run only logs and stops.
    if (!m_services.isComplete()) {
        Logger::error(QStringLiteral("❌ [GalleryTools] The gallery tools are not wired"));
        co_return;
    }
    // The flow can be destroyed during any await, so every later step goes through self and stops
    // when it is null or the home is gone.
    QPointer<GalleryToolFlow> self(this);
    auto choosing = chooseGalleryMediaForTool(tool);
    const std::optional<GalleryMediaSelection> selection = co_await std::move(choosing);
    if (!self || !self->homeShown() || !selection) {
        co_return;
    }
    auto settling = self->settleMediaKind(tool, *selection);
    const std::optional<GalleryMediaSelection> settled = co_await std::move(settling);
    if (!self || !self->homeShown() || !settled) {
        co_return;
    }
    auto sheet = self->openToolSheet(tool, *settled);
    // nullopt when the sheet closes without producing a file; the result step then shows nothing.
    const std::optional<QString> output = co_await std::move(sheet);
    if (!self || !self->homeShown()) {
        co_return;
    }
    auto result = self->showGalleryToolResultActions(output);
    co_await std::move(result);
}

// Probes the chosen file so its actual streams, not its name, set the kind. Remove-audio and
// watermark need video, so an audio-only file, such as an .mp4 holding only sound, is refused with
// an error snack.
QCoro::Task<std::optional<GalleryMediaSelection>> GalleryToolFlow::settleMediaKind(
    GalleryEditorTool tool, GalleryMediaSelection selection) {
    QPointer<GalleryToolFlow> self(this);
    auto probing = probeEditInput(*m_services.runner, selection.path);
    const std::optional<MediaProbe> probe = co_await std::move(probing);
    if (!self || !self->homeShown()) {
        co_return std::nullopt;
    }
    selection.kind = mediaKindFromStreams(probe, selection.kind);
    const bool needsVideo = tool == GalleryEditorTool::removeAudio || tool == GalleryEditorTool::watermark;
    if (needsVideo && selection.kind == GalleryMediaKind::audio) {
        self->showSnack(AppLocalizations::of(self->m_home).mediaAudioOnlyNoVideo(),
                        GallerySheetPalette::snackError);
        co_return std::nullopt;
    }
    co_return selection;
}

QCoro::Task<std::optional<QString>> GalleryToolFlow::openToolSheet(GalleryEditorTool tool,
                                                                   GalleryMediaSelection selection) {
    // Taken before the first await; the coroutine's remaining work happens inside the sheet it
    // opens.
    QWidget* context = m_home;
    FFmpegRunner& runner = *m_services.runner;
    switch (tool) {
        case GalleryEditorTool::removeAudio: {
            auto shown = GalleryMediaActionSheet::showRemoveAudio(context, runner, selection.path);
            co_return co_await std::move(shown);
        }
        case GalleryEditorTool::watermark: {
            auto shown = GalleryWatermarkSheet::show(context, runner, selection.path);
            co_return co_await std::move(shown);
        }
        case GalleryEditorTool::trim: {
            auto shown = GalleryTrimSheet::show(context, runner, selection.path, selection.kind);
            co_return co_await std::move(shown);
        }
        case GalleryEditorTool::convertFormat: {
            auto shown =
                GalleryMediaActionSheet::showConvert(context, runner, selection.path, selection.kind);
            co_return co_await std::move(shown);
        }
        // compress lands here. all would land here too, but handleGalleryToolSelected returns
        // before reaching this step.
        default: {
            auto shown =
                GalleryMediaActionSheet::showCompress(context, runner, selection.path, selection.kind);
            co_return co_await std::move(shown);
        }
    }
}

QCoro::Task<std::optional<GalleryMediaSelection>> GalleryToolFlow::chooseGalleryMediaForTool(
    GalleryEditorTool tool) {
    QPointer<GalleryToolFlow> self(this);
    // The source sheet returns the chosen GalleryMediaPickOption as an int, and closing it yields
    // nullopt.
    ContentBuilder builder = [tool](QWidget* parent) -> QWidget* {
        return new GalleryMediaSourceSheet(tool, parent);
    };
    auto shown = AppBottomSheet::showFor<int>(m_home, builder);
    const std::optional<int> option = co_await std::move(shown);
    if (!self || !self->homeShown() || !option) {
        co_return std::nullopt;
    }
    const auto picked = static_cast<GalleryMediaPickOption>(*option);
    // Downloads are reloaded before they are listed, so the list matches the stored history. A
    // failed read ends the run with an error snack instead of showing a stale list.
    if (picked == GalleryMediaPickOption::history) {
        bool readFailed = false;
        if (self->m_historyCubit) {
            QPointer<HistoryCubit> cubit = self->m_historyCubit;
            try {
                auto loading = cubit->loadDownloads(true);
                co_await std::move(loading);
            } catch (...) {
                // Reported by the holder already; nothing loaded, so the history's next show
                // reads it again.
                readFailed = true;
            }
        }
        if (!self || !self->homeShown()) {
            co_return std::nullopt;
        }
        if (readFailed) {
            self->showSnack(AppLocalizations::of(self->m_home).historyDamagedTitle(),
                            GallerySheetPalette::snackError);
            co_return std::nullopt;
        }
        // Tools that need video list only video downloads.
        const bool videoOnly = tool == GalleryEditorTool::removeAudio || tool == GalleryEditorTool::watermark;
        auto picking = self->showHistoryMediaPickerSheet(videoOnly ? std::optional(GalleryMediaKind::video)
                                                                   : std::nullopt);
        const std::optional<GalleryMediaSelection> chosen = co_await std::move(picking);
        if (!self || !chosen) {
            co_return std::nullopt;
        }
        co_return self->validateHistoryMediaSelection(*chosen);
    }
    // Any option other than audio and history picks video.
    const GalleryMediaKind kind =
        picked == GalleryMediaPickOption::audio ? GalleryMediaKind::audio : GalleryMediaKind::video;
    auto picking = self->pickGalleryMedia(kind);
    const std::optional<QString> path = co_await std::move(picking);
    // An empty path counts as a cancelled pick.
    if (!path || path->isEmpty()) {
        co_return std::nullopt;
    }
    co_return GalleryMediaSelection{*path, kind};
}

QCoro::Task<std::optional<QString>> GalleryToolFlow::pickGalleryMedia(GalleryMediaKind kind) {
    QPointer<GalleryToolFlow> self(this);
    // The shared copy keeps the picker alive for the whole awaited pick, even if the flow is
    // destroyed meanwhile.
    std::shared_ptr<MediaFilePicker> picker = m_services.filePicker;
    auto picking = picker->pickMediaFile(extensionsFor(kind));
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path || path->isEmpty()) {
        co_return std::nullopt;
    }
    // The returned name is checked again against the requested kind, and a mismatch gets a snack
    // instead of a run.
    const bool fits =
        kind == GalleryMediaKind::video ? MediaKind::isVideoPath(*path) : MediaKind::isAudioPath(*path);
    if (!fits) {
        self->showSnack(AppLocalizations::of(self->m_home).galleryUnsupportedMediaFormat());
        co_return std::nullopt;
    }
    co_return path;
}

QCoro::Task<std::optional<GalleryMediaSelection>> GalleryToolFlow::showHistoryMediaPickerSheet(
    std::optional<GalleryMediaKind> filter) {
    QPointer<GalleryToolFlow> self(this);
    // items is captured by value for the sheet, so the index it returns refers to this same list,
    // and any index outside the list counts as a cancel.
    const QList<DownloadHistoryModel> items = historyMediaItems(
        m_historyCubit ? m_historyCubit->state().downloads : QList<DownloadHistoryModel>(), filter);
    const bool videoOnly = filter == GalleryMediaKind::video;
    ContentBuilder builder = [items, videoOnly](QWidget* parent) -> QWidget* {
        return new GalleryHistoryPickerSheet(items, videoOnly, parent);
    };
    auto shown = AppBottomSheet::showFor<int>(m_home, builder);
    const std::optional<int> index = co_await std::move(shown);
    if (!self || !index || *index < 0 || *index >= items.size()) {
        co_return std::nullopt;
    }
    const DownloadHistoryModel& record = items.at(*index);
    // The kind comes from the file name. historyMediaItems kept only video or audio paths, so this
    // returns nullopt only when neither test matches.
    const std::optional<GalleryMediaKind> kind = mediaKindForPath(record.savePath);
    if (!kind) {
        co_return std::nullopt;
    }
    co_return GalleryMediaSelection{record.savePath, *kind};
}

std::optional<GalleryMediaSelection> GalleryToolFlow::validateHistoryMediaSelection(
    const GalleryMediaSelection& selection) {
    // A history record may name a file that has since moved or been deleted, so the file's
    // presence is checked before the run goes on.
    const bool fits = selection.kind == GalleryMediaKind::video ? MediaKind::isVideoPath(selection.path)
                                                                : MediaKind::isAudioPath(selection.path);
    if (!fits || !QFileInfo(selection.path).isFile()) {
        showSnack(AppLocalizations::of(m_home).galleryHistoryFileUnavailable());
        return std::nullopt;
    }
    return selection;
}

QCoro::Task<> GalleryToolFlow::showGalleryToolResultActions(std::optional<QString> path) {
    // No output means the sheet was cancelled; a missing or empty file is reported as an
    // incomplete export.
    if (!path || path->isEmpty()) {
        co_return;
    }
    const QFileInfo output(*path);
    if (!output.isFile() || output.size() < 1) {
        showSnack(AppLocalizations::of(m_home).galleryExportIncomplete(), GallerySheetPalette::snackError);
        co_return;
    }
    QPointer<GalleryToolFlow> self(this);
    const QString outputPath = *path;
    // The save and share actions hold a QPointer, so pressing them after the flow is gone resolves
    // to nothing instead of using a destroyed object.
    ContentBuilder builder = [self, outputPath](QWidget* parent) -> QWidget* {
        GalleryExportResultDialog::SaveAction save = [self,
                                                      outputPath]() -> QCoro::Task<std::optional<QString>> {
            if (!self) {
                return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
            }
            return self->saveGalleryToolResult(outputPath);
        };
        GalleryExportResultDialog::ShareAction share = [self, outputPath]() -> QCoro::Task<> {
            if (!self) {
                return []() -> QCoro::Task<> { co_return; }();
            }
            return self->shareGalleryToolResult(outputPath);
        };
        return new GalleryExportResultDialog(outputPath, save, share, parent);
    };
    RouteOptions options = RouteOptions::dialog(false, QColor::fromRgba(0x4D000000));
    options.maxWidth = 420;
    options.name = QStringLiteral("galleryExportResult");
    OverlayHost* host = OverlayHost::of(m_home);
    if (!host) {
        co_return;
    }
    auto opened = host->open(options, builder);
    // Holds the path the file was saved to when the dialog closes with one.
    const std::optional<QVariant> saved = co_await std::move(opened);
    // The result lives in the private temporary folder only until its dialog closes (saved
    // or not); a shared one stays for the application it went to, and the next start sweeps it.
    if (!self || !self->m_sharedResults.contains(outputPath)) {
        QFile::remove(outputPath);
        WorkFileLocks::release(outputPath);
    }
    // Only a string result, the saved path, earns the success snack; closing without saving shows
    // nothing more.
    if (!self || !self->homeShown() || !saved || !saved->canConvert<QString>()) {
        co_return;
    }
    self->showSnack(AppLocalizations::of(self->m_home).gallerySavedToPath(saved->toString()),
                    GallerySheetPalette::snackSuccess);
}

// Returns the saved path, or nullopt when permission is refused or the flow is gone. Any other
// failure is logged, shown as a snack, and then thrown, so the dialog's save action sees it fail.
QCoro::Task<std::optional<QString>> GalleryToolFlow::saveGalleryToolResult(QString path) {
    QPointer<GalleryToolFlow> self(this);
    // Permission is asked first; a refusal stops the save before any folder is resolved.
    auto asking = m_services.storagePermission();
    const bool allowed = co_await std::move(asking);
    if (!self) {
        co_return std::nullopt;
    }
    if (!allowed) {
        self->showSnack(AppLocalizations::of(self->m_home).galleryStoragePermissionRequired(),
                        GallerySheetPalette::snackError);
        co_return std::nullopt;
    }
    // Finding (and making) the download folder fails like the copy does: reported in red.
    QString folder;
    QString failure;
    try {
        auto resolving = self->m_services.storagePath();
        folder = co_await std::move(resolving);
    } catch (const std::exception& error) {
        // The exception is reduced to text, so it takes the same reporting path as a failed copy.
        failure = describeException(error);
    }
    if (!self) {
        co_return std::nullopt;
    }
    if (failure.isEmpty()) {
        // The copy runs on a pool thread; its failure comes back as text, not as an exception
        // across threads.
        QFuture<std::pair<QString, QString>> copy =
            QtConcurrent::run([path, folder]() -> std::pair<QString, QString> {
                try {
                    return {copyToStorageDirectory(path, folder), QString()};
                } catch (const std::exception& error) {
                    return {QString(), describeException(error)};
                }
            });
        // Awaiting the future resumes this coroutine once the pool task ends; an empty second
        // element means the copy succeeded.
        const std::pair<QString, QString> outcome = co_await copy;
        if (outcome.second.isEmpty()) {
            co_return outcome.first;
        }
        failure = outcome.second;
    }
    Logger::error(QStringLiteral("❌ [GalleryTools] Save failed: ") + failure);
    if (self) {
        self->showSnack(AppLocalizations::of(self->m_home).galleryErrorExportingMedia(failure),
                        GallerySheetPalette::snackError);
    }
    // The snack has already been shown; the rethrow only tells the awaiting save action that the
    // save failed.
    throw AppException(failure);
}

// Shares the output as one file. The path is recorded before the share, so the result dialog's
// closing does not delete it.
QCoro::Task<> GalleryToolFlow::shareGalleryToolResult(QString path) {
    QPointer<GalleryToolFlow> self(this);
    ShareService* share = m_services.share;
    ShareRequest request;
    request.files = {path};
    const QString mime = mimeTypeForPath(path);
    // An unknown ending still gets a generic binary type, so the request always carries one.
    request.mimeType = mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime;
    request.subject = kShareSubject;
    request.origin = m_home.data();
    // Before the share: the target may read the file after the dialog has closed.
    m_sharedResults.insert(path);
    QString failure;
    try {
        auto sharing = share->share(request);
        const ShareResult result = co_await std::move(sharing);
        // Only an unavailable share counts as a failure; a dismissed share sheet returns normally
        // and reports nothing.
        if (result.status == ShareResult::Status::unavailable) {
            failure = AppException(QStringLiteral("Could not share ") + QFileInfo(path).fileName()).text();
        }
    } catch (const std::exception& error) {
        failure = describeException(error);
    }
    // A dismissed choice is no failure; one that could not run is reported as a failed save is.
    if (failure.isEmpty()) {
        co_return;
    }
    Logger::error(QStringLiteral("❌ [GalleryTools] Share failed: ") + failure);
    // The failure is logged even after the flow is gone, but a snack needs the flow to still
    // exist.
    if (self) {
        self->showSnack(AppLocalizations::of(self->m_home).galleryErrorExportingMedia(failure),
                        GallerySheetPalette::snackError);
    }
}
