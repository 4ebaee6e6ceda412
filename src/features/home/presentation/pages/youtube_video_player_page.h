#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/media/video_controller.h"

class AppText;
class CircularProgress;
class IconView;
class VideoFrameView;
class YoutubeSourceSession;

// Plays a resolved YouTube item before it is downloaded, on a black full-window page. It
// streams the active URL of the item's session: the direct URL first and, after one failure,
// the backend's proxy stream. The session is shared with the format sheet and the download
// it starts, so a switch made here holds for that download; the page never resets it.
class YoutubeVideoPlayerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInitializeTimeout{15000};

    YoutubeVideoPlayerPage(std::shared_ptr<YoutubeSourceSession> session, std::optional<QString> title,
                           QWidget* parent = nullptr);
    ~YoutubeVideoPlayerPage() override;

    // Pushes the page as a full-window route over the window of `context` and completes once
    // it is closed.
    static QCoro::Task<> open(QWidget* context, std::shared_ptr<YoutubeSourceSession> session,
                              std::optional<QString> title);

    // The players the page makes; network players over Qt Multimedia unless another is set.
    static void setControllerFactory(VideoControllerFactory factory);
    // How long opening a source may take before it counts as failed (kInitializeTimeout
    // unless set; zero or less restores it).
    static void setInitializeTimeout(std::chrono::milliseconds timeout);

    bool isLoading() const { return m_loading; }
    bool isSwitching() const { return m_switching; }
    bool isPlayingShown() const { return m_playing; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    VideoController* currentController() const { return m_controller.get(); }
    QString titleText() const;
    // The cover's message, or empty while no cover is shown.
    QString statusText() const;
    // "Source: ..." while the pill shows, else empty.
    QString sourcePillText() const;

    // A tap on the video or on the round button.
    void togglePlayback();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    using ControllerRef = std::shared_ptr<VideoController>;

    static QCoro::Task<> loadActiveSource(QPointer<YoutubeVideoPlayerPage> page);
    static QCoro::Task<> handlePlaybackFailure(QPointer<YoutubeVideoPlayerPage> page, QString reason);
    void handleControllerUpdate();
    void listenTo(VideoController* controller);
    void stopListening(VideoController* controller);
    // Takes the current controller away (none is current afterwards) and releases it.
    void dropCurrentController();
    void dispose();
    bool isMounted() const { return !m_disposed; }
    void refresh();
    void layoutBody();

    std::shared_ptr<YoutubeSourceSession> m_session;
    std::optional<QString> m_title;
    ControllerRef m_controller;
    bool m_loading = true;
    bool m_switching = false;
    bool m_playing = false;
    bool m_handlingFailure = false;
    std::optional<QString> m_errorText;
    bool m_disposed = false;

    QWidget* m_appBar = nullptr;
    QWidget* m_titleLabel = nullptr;
    QWidget* m_body = nullptr;
    VideoFrameView* m_video = nullptr;
    QWidget* m_playButton = nullptr;
    IconView* m_playIcon = nullptr;
    QWidget* m_cover = nullptr;
    CircularProgress* m_spinner = nullptr;
    IconView* m_errorIcon = nullptr;
    AppText* m_status = nullptr;
    QWidget* m_pill = nullptr;
    AppText* m_pillText = nullptr;
};
