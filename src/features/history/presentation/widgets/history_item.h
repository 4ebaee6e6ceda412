#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/database/download_history_model.h"
#include "platform/media/audio_preview_player.h"
#include "platform/media/video_controller.h"

class NetworkImageCache;
class QVBoxLayout;
class QHBoxLayout;
class HistoryThumbnailView;
class IconView;
class NeoContainer;

// The players and picture source every history card uses; tests hand in their own.
struct HistoryItemMedia {
    VideoControllerFactory createVideoController;
    AudioPreviewPlayerFactory createAudioPlayer;
    NetworkImageCache* images = nullptr;

    // The real ones unless a test replaced them.
    static const HistoryItemMedia& current();
    static void setCurrent(std::optional<HistoryItemMedia> media);
};

// The card of one download record: its thumbnail or site icon framed in the status colour,
// title and tags, the progress bar or the failure line with Retry, and for a completed audio
// or video file an inline player. The card owns its players; the parent rebuilds it with
// setParams() from every history state, keeping one card per record id.
class HistoryItem : public QWidget {
    Q_OBJECT
public:
    struct Params {
        DownloadHistoryModel download;
        bool isSelected = false;
        bool isSelectionMode = false;
        std::function<void(const DownloadHistoryModel&)> onOpenEditor;
        int thumbnailSize = 56;
    };

    explicit HistoryItem(Params params, QWidget* parent = nullptr);
    ~HistoryItem() override;

    const Params& params() const { return m_params; }
    // The parent's rebuild with a new record or flags.
    void setParams(Params params);

    // Replaces the failure line's Retry action (by default the provided cubit's resumeDownload).
    void setOnRetry(std::function<void(const DownloadHistoryModel&)> onRetry) {
        m_onRetry = std::move(onRetry);
    }
    // Replace what a tap on the card outside its buttons, and a press held on it, do (by
    // default: in selection mode a tap toggles the record's selection; outside it a long press
    // on a completed record enters selection mode).
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setOnLongPress(std::function<void()> onLongPress) { m_onLongPress = std::move(onLongPress); }
    static constexpr int kLongPressMs = 500;

    // Replace the trailing button (right of the title) and the actions row; the card calls
    // them at every build with itself as parent. Without a builder the card builds its own
    // (HistoryItemActions).
    using SlotBuilder = std::function<QWidget*(HistoryItem* card)>;
    static void setTrailingBuilder(SlotBuilder builder);
    static void setActionsBuilder(SlotBuilder builder);

    // State the actions read.
    std::optional<bool> fileExists() const { return m_fileExists; }
    bool isVideoInitialized() const { return m_isVideoInitialized; }
    VideoController* videoController() const { return m_videoController.get(); }
    // Made when the audio preview first opens (or plays); none before.
    AudioPreviewPlayer* audioPlayer() const { return m_audioPlayer.get(); }
    bool showVideoPreview() const { return m_showVideoPreview; }
    bool showAudioPreview() const { return m_showAudioPreview; }
    bool isCompleted() const;
    bool isAudio() const;
    bool isVideo() const;
    // The preview can open now (a completed video that did not fail to open, or completed audio).
    bool canPreview() const;
    // The Preview / Hide action: opens or closes the inline player (a hidden one pauses).
    void togglePreview();

    void toggleVideo();
    void toggleAudio();
    void openFullscreen();

    // The builds done so far (tests wait for the next one).
    int buildCount() const { return m_buildCount; }

Q_SIGNALS:
    void built();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void markNeedsBuild();
    void build();
    QWidget* buildContent();
    // The card's fill for the record's selection.
    QColor selectionFill() const;
    // Shows the record's selection on the built content without building it again: selecting
    // all of a long history changes only this on every card.
    void showSelection();
    QWidget* buildThumbnail(QWidget* parent);
    QWidget* buildInfo(QWidget* parent);
    QWidget* buildStatusLine(QWidget* parent);
    QWidget* buildAudioBar(QWidget* parent);
    QWidget* buildVideoPreview(QWidget* parent);
    QWidget* buildVideoLoading(QWidget* parent);
    void loadThumbnail();
    void checkFileExists();
    void initMediaPreview();
    void initAudio();
    void ensureAudioPlayer();
    void ensureVideoInitialized();
    void cleanupControllers();
    void releaseVideoController(std::unique_ptr<VideoController> controller);
    void handleTap();
    void handleLongPress();
    void gesturePress(QPoint at);
    void gestureMove(QPoint at);
    void gestureRelease(bool inside);

    Params m_params;
    HistoryItemMedia m_media;
    std::unique_ptr<AudioPreviewPlayer> m_audioPlayer;
    std::unique_ptr<VideoController> m_videoController;
    bool m_isVideoInitialized = false;
    bool m_isInitializingVideo = false;
    bool m_videoFailed = false;
    bool m_showVideoPreview = false;
    bool m_showAudioPreview = false;
    std::optional<bool> m_fileExists;
    bool m_audioSubscribed = false;
    qint64 m_audioDuration = 0;
    qint64 m_audioPosition = 0;
    qint64 m_audioBufferedPosition = 0;
    quint64 m_fileCheckGeneration = 0;

    QString m_thumbnailUrl;
    QImage m_thumbnail;
    QSize m_thumbnailPixels;  // the size it was asked for
    enum class ThumbnailState { None, Loading, Loaded, Failed } m_thumbnailState = ThumbnailState::None;

    std::function<void(const DownloadHistoryModel&)> m_onRetry;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    QVBoxLayout* m_outer = nullptr;
    QPointer<QWidget> m_content;
    // The parts of the built content that show whether the record is selected.
    QPointer<NeoContainer> m_frame;
    QPointer<IconView> m_selectionMark;
    bool m_buildScheduled = false;
    int m_buildCount = 0;
    bool m_pressed = false;
    QPoint m_downAt;
    quint64 m_pressGeneration = 0;
};
