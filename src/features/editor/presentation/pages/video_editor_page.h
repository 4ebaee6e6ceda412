#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointF>
#include <QPointer>

#include <QSizeF>
#include <QWidget>
#include <memory>
#include <optional>
#include "features/editor/domain/editor_export_state.h"

#include "features/editor/presentation/pages/editor_page_callbacks.h"
#include "features/editor/presentation/pages/video_editor_services.h"
#include "features/editor/presentation/widgets/watermark_position.h"
#include "infrastructure/shared/views/trim_range.h"

class AppText;
class EditorChipWrap;
class EditorFormatChip;
class EditorSlider;
class EditorSwitch;
class FFmpegRunner;
class FFmpegSession;
class IconView;
class NeoContainer;
class OverlayRoute;
class QScrollArea;
class QVBoxLayout;
class TextEditingController;
class TrimFineTuneRow;
class TrimTrackView;
struct TrimDragUpdate;
class VideoController;
class VideoEditorPreview;
class VideoEditorWatermarkState;
class WatermarkCard;

// The video editor of one saved file, shown in the home screen's content area: a preview
// that plays inside the kept range, the trim, watermark, remove-audio, compression and format
// cards, and the action bar that exports through FFmpeg and hands the new file to the host.
//
// The export belongs to the process-wide FFmpeg layer: the page going away never stops it.
// After every wait the page checks it is still there before it touches itself.
class VideoEditorPage : public QWidget {
    Q_OBJECT
public:
    VideoEditorPage(QString filePath, bool showAppBar, EditorCloseCallback onClose,
                    EditorBackHandlerRegistration onRegisterBackHandler, VideoEditorServices services,
                    QWidget* parent = nullptr);
    ~VideoEditorPage() override;

    // --- state, as the cards and tests read it ---
    const QString& filePath() const { return m_filePath; }
    VideoController* videoController() const { return m_videoController.get(); }
    const std::shared_ptr<FFmpegSession>& exportSession() const { return m_export.session; }
    bool isVideoInitialized() const { return m_isVideoInitialized; }
    // Why the video could not be opened, in plain words, once that is settled: the page then
    // shows it with a way back instead of its progress indicator.
    std::optional<QString> loadFailure() const;
    bool isExporting() const { return m_export.isExporting; }
    bool isCancelling() const { return m_export.isCancelling; }
    bool isStopDialogOpen() const { return m_export.isStopDialogOpen; }
    bool leaveAfterCancel() const { return m_export.leaveAfterCancel; }
    bool cancelBeforeSession() const { return m_export.cancelBeforeSession; }
    qint64 videoDurationMs() const { return m_videoDurationMs; }
    qint64 currentPositionMs() const { return m_currentPositionMs; }
    qint64 trimStartMs() const { return m_trimStartMs; }
    qint64 trimEndMs() const { return m_trimEndMs; }
    std::optional<QSizeF> previewSize() const { return m_previewSize; }
    bool removeAudioTrack() const { return m_removeAudioTrack; }
    double compressionLevel() const { return m_compressionLevel; }
    std::optional<QString> selectedFormat() const { return m_selectedFormat; }
    const QString& currentFormat() const { return m_currentFormat; }
    // selectedFormat when chosen, else currentFormat.
    QString outputFormat() const { return m_selectedFormat.value_or(m_currentFormat); }

    // --- the watermark: its state, shown by the watermark card and the box over the preview ---
    VideoEditorWatermarkState* watermarkState() const { return m_watermark; }
    TextEditingController* watermarkTextController() const;
    std::optional<QString> watermarkImagePath() const;
    WatermarkPosition watermarkPosition() const;
    QPointF customWatermarkOffset() const;
    double watermarkSize() const;
    // Whether a watermark is burnt in: an image, or text that is not only white space.
    virtual bool hasWatermark() const;
    WatermarkCard* watermarkCard() const { return m_watermarkCard; }

    // --- actions of the cards (the views call these; tests too) ---
    // Sets the kept range, keeping start >= 0, end <= the duration and the span >= 500 ms.
    void setTrimRange(qint64 startMs, qint64 endMs);
    // One applied drag update of the trim track: the range, and the playhead pulled into it
    // with a seek that is not awaited.
    void applyTrimDrag(const TrimDragUpdate& update);
    // One fine-tune step; moves neither the playhead nor the player.
    void stepTrim(TrimThumb edge, qint64 deltaMs);
    void setRemoveAudioTrack(bool remove);
    void setCompressionLevel(double level);
    // A tap on a format chip: the current format's chip clears the choice.
    void tapFormat(const QString& formatKey);
    // The tap area: plays when paused, pauses when playing.
    void togglePlayback();

    // Listener of the player: keeps playback inside the kept range, moves the playhead.
    void handleVideoProgress();
    QCoro::Task<> resetPreviewToTrimStart();

    // --- the close protocol ---
    QCoro::Task<> handleBackNavigation();
    QCoro::Task<> closeEditor(std::optional<EditorOutput> output = std::nullopt);
    QCoro::Task<> dismissStopDialogIfOpen();

    // --- the export ---
    QCoro::Task<> exportVideo();
    QCoro::Task<bool> showCancelExportDialog(bool leave);
    QCoro::Task<> cancelExport(bool leave);

    // The compression card's level text ("50%" or the "Off" text).
    QString compressionLabel() const;
    // Views for tests and screenshots.
    VideoEditorPreview* preview() const { return m_preview; }
    QWidget* optionsPanel() const;
    QWidget* actionBar() const { return m_actionBar; }
    const QList<EditorFormatChip*>& formatChips() const { return m_formatChipList; }
    TrimTrackView* trimTrack() const { return m_trimTrack; }
    TrimFineTuneRow* fineTuneRow() const { return m_fineTune; }
    OverlayRoute* stopDialog() const;

Q_SIGNALS:
    // Any change of the page state the views show.
    void stateChanged();
    // An export run ended (after its last state change).
    void exportFinished();

protected:
    // The watermark seam: renders the overlay image for the export and answers its path.
    virtual QCoro::Task<QString> createWatermarkOverlayFile(QString documentsFolder, QSizeF previewSize,
                                                            double scale);
    // Top-left of the watermark box in preview coordinates.
    virtual QPointF calculateWatermarkPosition(QSizeF previewSize) const;

    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> initVideo();
    // What stops the video from opening, said plainly.
    enum class LoadFailure { cannotOpen, audioOnly };
    // Settles the loading: the plain message and a way back stand in the progress's place.
    void showLoadFailure(LoadFailure failure);
    QWidget* buildLoadFailure();
    // Starts the run; the page, when still there, keeps the handle and applies an early stop.
    static QCoro::Task<std::shared_ptr<FFmpegSession>> startVideoExportSession(QPointer<VideoEditorPage> self,
                                                                               VideoEditorServices services,
                                                                               QStringList arguments);
    QCoro::Task<> handleSuccessfulExport(EditorOutput output);
    void showSnackBar(const QString& text, std::optional<QColor> background);

    void buildContent();
    QWidget* buildPreviewBand();
    QWidget* buildOptions();
    QWidget* buildTrimSection();
    QWidget* buildWatermarkSection();
    QWidget* buildRemoveAudioSection();
    QWidget* buildCompressionSection();
    QWidget* buildFormatSection();
    QWidget* buildActionBar();
    NeoContainer* buildCard(QWidget* body);
    QWidget* buildCardHeader(char16_t icon, const QString& title, const QString& subtitle, QWidget* trailing);
    void refresh();
    void refreshActionBar();

    QString m_filePath;
    bool m_showAppBar;
    EditorCloseCallback m_onClose;
    EditorBackHandlerRegistration m_onRegisterBackHandler;
    VideoEditorServices m_services;

    // Page state.
    std::unique_ptr<VideoController> m_videoController;
    // The export run's flags and session, the same in both editors.
    EditorExportState m_export;
    bool m_isVideoInitialized = false;
    std::optional<LoadFailure> m_loadFailure;
    qint64 m_videoDurationMs = 0;
    qint64 m_currentPositionMs = 0;
    qint64 m_trimStartMs = 0;
    qint64 m_trimEndMs = 0;
    VideoEditorWatermarkState* m_watermark;
    std::optional<QSizeF> m_previewSize;
    bool m_removeAudioTrack = false;
    double m_compressionLevel = 0;
    std::optional<QString> m_selectedFormat;
    QString m_currentFormat;

    // Views.
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_content = nullptr;
    VideoEditorPreview* m_preview = nullptr;
    QScrollArea* m_options = nullptr;
    QWidget* m_actionBar = nullptr;
    AppText* m_trimPill = nullptr;
    TrimTrackView* m_trimTrack = nullptr;
    TrimFineTuneRow* m_fineTune = nullptr;
    IconView* m_audioIcon = nullptr;
    EditorSwitch* m_audioSwitch = nullptr;
    AppText* m_compressionLabel = nullptr;
    EditorSlider* m_compressionSlider = nullptr;
    EditorChipWrap* m_formatChips = nullptr;
    QList<EditorFormatChip*> m_formatChipList;
    QPointer<OverlayRoute> m_stopDialogRoute;
    WatermarkCard* m_watermarkCard = nullptr;
};
