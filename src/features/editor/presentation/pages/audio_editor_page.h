#pragma once

#include <QPointer>

#include <QWidget>
#include <memory>
#include <optional>
#include "features/editor/domain/editor_export_state.h"

#include "features/editor/data/audio_editor_services.h"
#include "features/editor/presentation/pages/editor_page_callbacks.h"
#include "infrastructure/shared/views/trim_range.h"

class AppText;
class AudioPreviewPlayer;
class FFmpegRunner;
class FFmpegSession;
class NeoContainer;
class OverlayRoute;
class QScrollArea;
class QStackedLayout;
class TrimFineTuneRow;
class TrimTrackView;
class EditorFormatChip;
class EditorLoadFailure;
class EditorRoundButton;
class EditorSlider;
struct FFmpegSessionResult;

// The audio editor of a history record, shown in the home screen's content area: it plays the
// file, cuts it to a range, picks a compression level and an output format, and exports the
// result in place of the file (or beside it under the new extension). The new path goes back
// through onClose; the home screen updates the record and removes a replaced file.
//
// While an export runs every option stays usable; only the bottom bar changes. Leaving during
// an export asks first (the stop-export dialog), and a stop that comes before the FFmpeg
// session exists is remembered and applied as soon as it does.
class AudioEditorPage : public QWidget {
    Q_OBJECT
public:
    AudioEditorPage(QString filePath, bool showAppBar, EditorCloseCallback onClose,
                    EditorBackHandlerRegistration onRegisterBackHandler, AudioEditorServices services,
                    QWidget* parent = nullptr);
    ~AudioEditorPage() override;

    const QString& filePath() const { return m_filePath; }

    // The back handler handed to the host; also the idle action of the left button.
    QCoro::Task<> handleBackNavigation();
    // The Export button's action.
    QCoro::Task<> exportAudio();
    // The stop-export dialog; true when the user confirmed and the stop was issued.
    QCoro::Task<bool> showCancelExportDialog(bool leave);
    QCoro::Task<> cancelExport(bool leave);
    QCoro::Task<> togglePlayback();
    QCoro::Task<> seekPreviewBy(qint64 deltaMs);

    // State, for the views and tests.
    bool isAudioInitialized() const { return m_isAudioInitialized; }
    // Why the file could not be opened, in plain words, once that is settled: the page then
    // shows it with a way back instead of its progress indicator.
    std::optional<QString> loadFailure() const;
    bool isExporting() const { return m_export.isExporting; }
    bool isCancelling() const { return m_export.isCancelling; }
    bool isStopDialogOpen() const { return m_export.isStopDialogOpen; }
    qint64 audioDurationMs() const { return m_audioDurationMs; }
    qint64 currentPositionMs() const { return m_currentPositionMs; }
    qint64 trimStartMs() const { return m_trimStartMs; }
    qint64 trimEndMs() const { return m_trimEndMs; }
    qint64 selectedDurationMs() const;
    double compressionLevel() const { return m_compressionLevel; }
    qint64 inputFileSize() const { return m_inputFileSize; }
    const QString& currentFormat() const { return m_currentFormat; }
    const std::optional<QString>& selectedFormat() const { return m_selectedFormat; }
    QString estimatedOutputLabel() const;
    QString estimatedSavingsLabel() const;
    // The text of the estimate row's value.
    QString estimateText() const;
    AudioPreviewPlayer* player() const { return m_player.get(); }

    void setCompressionLevel(double level);
    void setTrimRange(qint64 startMs, qint64 endMs);
    // A tap on a format chip.
    void selectFormat(const QString& key);
    // One fine-tune step of an edge.
    void stepTrim(TrimThumb edge, qint64 deltaMs);

    // Parts of the view, for tests.
    TrimTrackView* trimTrack() const { return m_track; }
    TrimFineTuneRow* fineTuneRow() const { return m_fineTune; }
    QWidget* leftButton() const;
    QWidget* exportButton() const;
    QString leftButtonText() const;
    QString exportButtonText() const;

    static constexpr int kCardSpacing = 20;

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildContent();
    QWidget* buildTrimPreviewSection();
    QWidget* buildCompressionSection();
    QWidget* buildFormatSection();
    QWidget* buildBottomBar();
    void retranslate();
    void refreshTrim();
    void refreshEstimate();
    void refreshFormats();
    void refreshActionBar();
    void refreshPlayButton();
    void restyle();

    QCoro::Task<> loadOriginalFileSize();
    QCoro::Task<> initAudio();
    // A file whose streams hold a picture and no sound (a video under an audio name) is said
    // plainly as soon as it is read, beside the player's own loading.
    QCoro::Task<> sayWhenNoAudio();
    QCoro::Task<> useProbedDurationIfNone();
    // Settles the loading: the plain message and a way back stand in the progress's place.
    void showLoadFailure();
    void onDuration(qint64 durationMs);
    void onPosition(qint64 positionMs);
    QCoro::Task<> resetPreviewToTrimStart();
    QCoro::Task<> closeEditor(std::optional<EditorOutput> output);
    QCoro::Task<> dismissStopDialogIfOpen();
    // Starts the run; the page, when still there, keeps the handle and applies an early stop.
    static QCoro::Task<FFmpegSessionResult> startAudioExportSession(QPointer<AudioEditorPage> self,
                                                                    FFmpegRunner* runner,
                                                                    QStringList arguments);
    QCoro::Task<> handleSuccessfulExport(EditorOutput output, QString message);
    QString buildExportSuccessMessage(bool compressed, qint64 inputBytes, qint64 outputBytes,
                                      qint64 keptMs) const;
    void showSnackBar(const QString& text, QRgb background);

    QString m_filePath;
    EditorCloseCallback m_onClose;
    EditorBackHandlerRegistration m_onRegisterBackHandler;
    AudioEditorServices m_services;

    std::unique_ptr<AudioPreviewPlayer> m_player;
    // The export run's flags and session, the same in both editors.
    EditorExportState m_export;
    bool m_isAudioInitialized = false;
    bool m_loadFailed = false;
    double m_compressionLevel = 0;
    qint64 m_inputFileSize = 0;
    qint64 m_audioDurationMs = 0;
    qint64 m_currentPositionMs = 0;
    qint64 m_trimStartMs = 0;
    qint64 m_trimEndMs = 0;
    std::optional<QString> m_selectedFormat;
    QString m_currentFormat;
    QPointer<OverlayRoute> m_stopDialog;

    // Views.
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    EditorLoadFailure* m_failure = nullptr;
    QWidget* m_content = nullptr;
    TrimTrackView* m_track = nullptr;
    TrimFineTuneRow* m_fineTune = nullptr;
    AppText* m_trimTitle = nullptr;
    AppText* m_selectionPill = nullptr;
    AppText* m_startTime = nullptr;
    AppText* m_positionTime = nullptr;
    AppText* m_endTime = nullptr;
    EditorRoundButton* m_playButton = nullptr;
    AppText* m_compressTitle = nullptr;
    AppText* m_compressSubtitle = nullptr;
    AppText* m_bestQuality = nullptr;
    AppText* m_smallestFile = nullptr;
    EditorSlider* m_slider = nullptr;
    AppText* m_estimateLabel = nullptr;
    AppText* m_estimateValue = nullptr;
    AppText* m_formatTitle = nullptr;
    QList<EditorFormatChip*> m_chips;
    NeoContainer* m_leftButton = nullptr;
    NeoContainer* m_exportButton = nullptr;
};
