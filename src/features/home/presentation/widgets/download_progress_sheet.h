#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "infrastructure/di/app_services.h"
#include "infrastructure/service/download_progress.h"
#include "infrastructure/shared/views/side_sheet_surface.h"
#include "platform/core/event_stream.h"

class AppText;
class IconView;
class ProgressStrip;
class QVBoxLayout;
class NeoContainer;

// Follows one download from its start to its end: phase, percent, bar and Cancel Download.
// On completion it hands the link on (onCompleted), waits two seconds, asks for the review
// prompt when one is available and closes; the first completed download ever then opens the
// history. On failure it shows the error and closes two seconds later. The engine, the
// preferences and the review prompt are the ones provided above it (ServicesScope).
class DownloadProgressSheet : public SideSheetSurface {
    Q_OBJECT
public:
    struct Args {
        QString downloadId;
        std::optional<QString> title;
        std::optional<QString> thumbnail;
        QString format;
        std::function<void()> onOpenHistory;
        std::function<void()> onCompleted;
    };

    static constexpr int kCloseDelayMs = 2000;
    static inline const QString kFirstDownloadKey = QStringLiteral("has_shown_history_after_first_download");

    DownloadProgressSheet(Args args, QWidget* parent = nullptr);
    ~DownloadProgressSheet() override;

    // Opens the sheet (not dismissible) on the window of `context` and completes when it closes.
    static QCoro::Task<> show(QWidget* context, Args args);

    int progress() const { return m_progress; }
    bool isCompleted() const { return m_completed; }
    const std::optional<QString>& errorMessage() const { return m_error; }
    const QString& statusText() const { return m_statusText; }
    bool terminalHandled() const { return m_terminalHandled; }
    QString headingText() const;
    QString percentText() const;
    // The bar: its filled part (nothing while it runs without a value) and its colour.
    std::optional<double> barFraction() const;
    QColor barColor() const;
    bool showsCancel() const;

private:
    void apply(const DownloadProgress& event);
    void render();
    void handleTerminalState();
    QCoro::Task<> finishTerminal(bool completed, bool openHistory);
    void closeSheet(bool openHistory);
    bool consumeFirstDownloadFlag();
    void cancelDownload();

    Args m_args;
    AppServices m_services;
    EventStream<DownloadProgress>::Subscription m_subscription;
    int m_progress = 0;
    bool m_completed = false;
    std::optional<QString> m_error;
    QString m_statusText = QStringLiteral("Connecting...");
    bool m_terminalHandled = false;

    IconView* m_headingIcon = nullptr;
    AppText* m_heading = nullptr;
    QWidget* m_progressBlock = nullptr;
    AppText* m_statusLabel = nullptr;
    AppText* m_percentLabel = nullptr;
    ProgressStrip* m_bar = nullptr;
    NeoContainer* m_cancelButton = nullptr;
    QWidget* m_errorBox = nullptr;
    AppText* m_errorLabel = nullptr;
};
