#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "features/gallery/domain/gallery_editor_tool.h"
#include "features/gallery/presentation/pages/gallery_tool_services.h"
#include "infrastructure/database/download_history_model.h"
#include "platform/ffmpeg/media_probe.h"

class HistoryCubit;
class QWidget;

// The chosen medium of a tool run.
struct GalleryMediaSelection {
    QString path;
    GalleryMediaKind kind = GalleryMediaKind::video;
    bool operator==(const GalleryMediaSelection&) const = default;
};

// The home screen's side of a gallery tool run: ask where the medium comes from, pick a file
// or a completed download, open the tool's sheet, check its output and offer it in a dialog
// that saves a copy into the download folder under a unique name or shares it. Every step
// runs on the UI event loop and ends silently when the home screen is gone.
class GalleryToolFlow : public QObject {
    Q_OBJECT
public:
    GalleryToolFlow(QWidget* home, GalleryToolServices services, HistoryCubit* historyCubit,
                    std::function<void()> showAllTools);

    QCoro::Task<> handleGalleryToolSelected(GalleryEditorTool tool);

    // The steps of a run.
    QCoro::Task<std::optional<GalleryMediaSelection>> chooseGalleryMediaForTool(GalleryEditorTool tool);
    QCoro::Task<std::optional<QString>> pickGalleryMedia(GalleryMediaKind kind);
    QCoro::Task<std::optional<GalleryMediaSelection>> showHistoryMediaPickerSheet(
        std::optional<GalleryMediaKind> filter);
    std::optional<GalleryMediaSelection> validateHistoryMediaSelection(
        const GalleryMediaSelection& selection);
    // The selection with the kind its streams show (the name can say video for sound alone);
    // nothing, said plainly, when the tool cannot take what the file holds.
    QCoro::Task<std::optional<GalleryMediaSelection>> settleMediaKind(GalleryEditorTool tool,
                                                                      GalleryMediaSelection selection);
    QCoro::Task<std::optional<QString>> openToolSheet(GalleryEditorTool tool,
                                                      GalleryMediaSelection selection);
    QCoro::Task<> showGalleryToolResultActions(std::optional<QString> path);
    // The saved copy's path, or nothing when storage was refused. Throws when the copy failed
    // (after showing it).
    QCoro::Task<std::optional<QString>> saveGalleryToolResult(QString path);
    QCoro::Task<> shareGalleryToolResult(QString path);

    // Pure parts.
    static QList<DownloadHistoryModel> historyMediaItems(const QList<DownloadHistoryModel>& downloads,
                                                         std::optional<GalleryMediaKind> filter);
    static std::optional<GalleryMediaKind> mediaKindForPath(const QString& path);
    // What the streams hold decides over the name: a moving picture is video, sound alone is
    // audio (a cover picture is no video); an unread file keeps `byName`.
    static GalleryMediaKind mediaKindFromStreams(const std::optional<MediaProbe>& probe,
                                                 GalleryMediaKind byName);
    // The first free name among name, base_1.ext, base_2.ext, ... in `folder`.
    static QString uniqueSavePath(const QString& folder, const QString& name);
    // The share type by the path's ending; empty when the table has none.
    static QString mimeTypeForPath(const QString& path);
    // "--" for 0 or less, then B, KB, MB and GB with one decimal.
    static QString formatHistoryFileSize(qint64 bytes);
    // The file dialog's filter for a kind, lower case without dots.
    static QStringList extensionsFor(GalleryMediaKind kind);
    // Copies `source` into `folder` (made with its parents) under a unique name, through a
    // hidden temporary name renamed at the end; never overwrites. Blocking: run on a pool.
    static QString copyToStorageDirectory(const QString& source, const QString& folder);

    static const QString kShareSubject;

private:
    bool homeShown() const;
    void showSnack(const QString& message, std::optional<QRgb> background = std::nullopt) const;

    QPointer<QWidget> m_home;
    GalleryToolServices m_services;
    QPointer<HistoryCubit> m_historyCubit;
    std::function<void()> m_showAllTools;
    // Results handed to a share target, which may read them after their dialog has closed.
    QSet<QString> m_sharedResults;
};
