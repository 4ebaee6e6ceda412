/*
 * Builds a side sheet for one download (heading, media card, progress block, error box) and
 * subscribes to the engine's progress stream. Each event with the sheet's download id goes through
 * apply, which stores progress, completion, error and status, then render rebuilds every widget
 * from those fields. The first completed or failed event runs handleTerminalState once; it calls
 * onCompleted, and after kCloseDelayMs a coroutine may request a review before closeSheet pops the
 * sheet and possibly opens the history. Cancel asks the engine to cancel in the background and
 * pops the sheet at once.
 */
#include "features/home/presentation/widgets/download_progress_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "infrastructure/service/ffmpeg_download_service.h"
#include "infrastructure/service/review_service.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/network_thumbnail.h"
#include "infrastructure/shared/views/services_scope.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "platform/preferences/preference_store.h"

namespace {
constexpr QRgb kErrorTint = 0x1AFF6B6B;
constexpr QRgb kChipTint = 0x266366F1;

// Label passed to spawn for the sheet's background tasks.
QString tag() {
    return QStringLiteral("DownloadProgressSheet");
}
}  // namespace

// The 12-high bar: filled to a fraction, or a sliding segment while the size is unknown.
class ProgressStrip : public QWidget {
public:
    // A 1200 ms controller drives the sliding segment; every tick repaints the strip.
    explicit ProgressStrip(QWidget* parent) : QWidget(parent), m_motion(new AnimationController(1200, this)) {
        setFixedHeight(12);
        connect(m_motion, &AnimationController::changed, this, qOverload<>(&QWidget::update));
    }

    void set(std::optional<double> fraction, const QColor& color) {
        m_fraction = fraction;
        m_color = color;
        // The repeat starts only when not already running, so indeterminate events arriving back
        // to back do not restart the segment; a known fraction stops it.
        if (!fraction && !m_motion->isAnimating()) {
            m_motion->repeat(false);
        } else if (fraction) {
            m_motion->stop();
        }
        update();
    }
    std::optional<double> fraction() const { return m_fraction; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel border on pixel centres so antialiasing keeps it
        // sharp.
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(track, 6, 6);
        painter.fillPath(clip, AppThemeContextX::surfaces(this).cardMuted);
        painter.setClipPath(clip);
        if (m_fraction) {
            // The fraction is clamped: 1.5 fills the whole track and a negative value fills
            // nothing.
            painter.fillRect(QRectF(track.left(), track.top(), track.width() * qBound(0.0, *m_fraction, 1.0),
                                    track.height()),
                             m_color);
        } else {
            const double w = track.width() * 0.3;
            // The segment's left edge runs from one segment width left of the track at value 0 to
            // the track's right edge at 1; with a 200-wide track, w = 60 and value 0.5 it sits
            // near x = 70.
            const double x = track.left() - w + (track.width() + w) * m_motion->value();
            painter.fillRect(QRectF(x, track.top(), w, track.height()), m_color);
        }
        // Clipping is dropped so the border stroke is not cut in half by its own path.
        painter.setClipping(false);
        painter.setPen(QPen(AppThemeContextX::surfaces(this).border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }

private:
    AnimationController* m_motion;
    // Starts as an empty determinate bar, so nothing slides before the first render.
    std::optional<double> m_fraction = 0.0;
    QColor m_color = QColor::fromRgba(AppPalette::indigo);
};

namespace {
// A box filled with a tint and rounded corners.
class TintBox : public QWidget {
public:
    TintBox(QRgb tint, qreal radius, QWidget* parent) : QWidget(parent), m_tint(tint), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_tint));
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QRgb m_tint;
    qreal m_radius;
};
}  // namespace

DownloadProgressSheet::DownloadProgressSheet(Args args, QWidget* parent)
    : SideSheetSurface(parent), m_args(std::move(args)) {
    setObjectName(QStringLiteral("DownloadProgressSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(20);

    // Heading row.
    auto* heading = new QHBoxLayout();
    heading->setSpacing(12);
    m_headingIcon = new IconView(MaterialIcons::downloading, 28, QColor::fromRgba(AppPalette::indigo), this);
    heading->addWidget(m_headingIcon, 0, Qt::AlignVCenter);
    m_heading = new AppText(QString(), AppTypography::sora(20, 700), this);
    m_heading->setObjectName(QStringLiteral("ProgressHeading"));
    m_heading->setWordWrap(true);
    heading->addWidget(m_heading, 1);
    column->addLayout(heading);

    // Media card.
    auto* cardBody = new QWidget();
    auto* cardRow = new QHBoxLayout(cardBody);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(12);
    cardRow->addWidget(new NetworkThumbnail(m_args.thumbnail, QSize(80, 60),
                                            NetworkThumbnail::Placeholder::playBox, 8, cardBody),
                       0, Qt::AlignTop);
    auto* cardTexts = new QVBoxLayout();
    cardTexts->setSpacing(8);
    auto* title = new AppText(m_args.title.value_or(QStringLiteral("Downloading...")),
                              AppTypography::sora(14, 600), cardBody);
    title->setObjectName(QStringLiteral("ProgressTitle"));
    title->setWordWrap(true);
    // At most two lines: a longer title is cut below the second one, never above the first.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    title->setLogicalAlignment(Qt::AlignLeft | Qt::AlignTop);
    title->setMinimumWidth(40);
    cardTexts->addWidget(title);
    auto* chip = new TintBox(kChipTint, 6, cardBody);
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(8, 3, 8, 3);
    auto* chipText = new AppText(
        m_args.format, AppTypography::sora(11, 600).withColor(QColor::fromRgba(AppPalette::indigo)), chip);
    chipText->setObjectName(QStringLiteral("ProgressFormat"));
    chipRow->addWidget(chipText);
    cardTexts->addWidget(chip, 0, Qt::AlignLeft);
    cardTexts->addStretch(1);
    cardRow->addLayout(cardTexts, 1);
    auto* card = new NeoContainer({QColor(), 12, false, QMargins(12, 12, 12, 12), 4}, cardBody, this);
    card->setSurfaceColor(&AppSurfaces::card);
    column->addWidget(card);

    // Progress block.
    m_progressBlock = new QWidget(this);
    auto* block = new QVBoxLayout(m_progressBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(10);
    auto* statusRow = new QHBoxLayout();
    m_statusLabel =
        new AppText(QString(), AppTypography::sora(13), m_progressBlock, AppText::Tone::Secondary);
    m_statusLabel->setObjectName(QStringLiteral("ProgressStatus"));
    m_percentLabel = new AppText(QString(), AppTypography::sora(14, 700), m_progressBlock);
    m_percentLabel->setObjectName(QStringLiteral("ProgressPercent"));
    // Room for "100%" from the start: the row does not shift while the number grows.
    m_percentLabel->setMinimumWidth(m_percentLabel->fontMetrics().horizontalAdvance(QStringLiteral("100%")) +
                                    2);
    m_percentLabel->setLogicalAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusRow->addWidget(m_statusLabel, 1);
    statusRow->addWidget(m_percentLabel);
    block->addLayout(statusRow);
    m_bar = new ProgressStrip(m_progressBlock);
    block->addWidget(m_bar);
    block->addSpacing(8);
    auto* cancelBody = new QWidget();
    auto* cancelRow = new QHBoxLayout(cancelBody);
    cancelRow->setContentsMargins(0, 0, 0, 0);
    cancelRow->setSpacing(8);
    const QColor white = QColor::fromRgba(AppPalette::white);
    cancelRow->addStretch(1);
    cancelRow->addWidget(new IconView(MaterialIcons::cancel, 20, white, cancelBody));
    cancelRow->addWidget(new AppText(QStringLiteral("Cancel Download"),
                                     AppTypography::sora(15, 700).withColor(white), cancelBody));
    cancelRow->addStretch(1);
    m_cancelButton =
        new NeoContainer({QColor::fromRgba(AppPalette::coral), 12, true, QMargins(16, 14, 16, 14), 4},
                         cancelBody, m_progressBlock);
    m_cancelButton->setObjectName(QStringLiteral("CancelDownloadButton"));
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    // A tap on the coral button cancels and closes the sheet.
    m_cancelButton->setOnTap([this] { cancelDownload(); });
    block->addWidget(m_cancelButton);
    column->addWidget(m_progressBlock);

    // Error box.
    m_errorBox = new TintBox(kErrorTint, 12, this);
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(14, 14, 14, 14);
    errorRow->setSpacing(10);
    errorRow->addWidget(
        new IconView(MaterialIcons::warningAmber, 22, QColor::fromRgba(AppPalette::coral), m_errorBox), 0,
        Qt::AlignTop);
    m_errorLabel = new AppText(
        QString(), AppTypography::sora(13).withColor(QColor::fromRgba(AppPalette::coral)), m_errorBox);
    m_errorLabel->setObjectName(QStringLiteral("ProgressError"));
    m_errorLabel->setWordWrap(true);
    errorRow->addWidget(m_errorLabel, 1);
    column->addWidget(m_errorBox);
    column->addStretch(1);

    // Without a scope the default AppServices stays, its engine is null, and the sheet shows its
    // initial state only.
    if (const AppServices* services = ServicesScope::of(this)) {
        m_services = *services;
    }
    // Rendering before subscribing gives the "Connecting..." heading and 0% even when no engine
    // follows.
    render();
    FfmpegDownloadService* engine = m_services.engine;
    if (!engine) {
        Logger::error(QStringLiteral("❌ [DownloadProgressSheet] No download engine to follow"));
        return;
    }
    // The QPointer drops deliveries that arrive after the sheet is gone.
    QPointer<DownloadProgressSheet> self(this);
    m_subscription = engine->progressStream().listen(this, [self](const DownloadProgress& event) {
        if (self) {
            self->apply(event);
        }
    });
    // Events published before the sheet listened never reach it: start from the last one.
    if (const std::optional<DownloadProgress> last = engine->lastEvent(m_args.downloadId)) {
        // A stored terminal event reaches handleTerminalState here, while the constructor is still
        // running.
        apply(*last);
    }
}

DownloadProgressSheet::~DownloadProgressSheet() = default;

QCoro::Task<> DownloadProgressSheet::show(QWidget* context, Args args) {
    // The builder holds its own copy of the args and copies them again into each sheet it builds.
    ContentBuilder builder = [args = std::move(args)](QWidget* parent) -> QWidget* {
        return new DownloadProgressSheet(args, parent);
    };
    AppBottomSheet::Options options;
    // With dismissal and drag off, the sheet closes only through closeSheet or Cancel Download.
    options.isDismissible = false;
    options.enableDrag = false;
    co_await AppBottomSheet::show(context, std::move(builder), options);
}

void DownloadProgressSheet::apply(const DownloadProgress& event) {
    // The stream carries every download's events; those for other ids are dropped.
    if (event.downloadId != m_args.downloadId) {
        return;
    }
    m_progress = event.progress;
    m_completed = event.isCompleted;
    // The error is replaced on every event, so an event without one clears a previous error.
    m_error = event.errorMessage;
    // An event without status text keeps the last phase shown.
    if (event.statusText) {
        m_statusText = *event.statusText;
    }
    render();
    // m_terminalHandled makes the close sequence run once even when the engine sends several
    // completed or failed events.
    if ((m_completed || m_error) && !m_terminalHandled) {
        m_terminalHandled = true;
        handleTerminalState();
    }
}

QString DownloadProgressSheet::headingText() const {
    if (m_completed) {
        return QStringLiteral("Download Complete!");
    }
    if (m_error) {
        return QStringLiteral("Download Failed");
    }
    return m_statusText;
}

QString DownloadProgressSheet::percentText() const {
    // A negative value means the size is unknown and shows "..."; 42 shows "42%".
    return m_progress < 0 ? QStringLiteral("...") : QString::number(m_progress) + QLatin1Char('%');
}

std::optional<double> DownloadProgressSheet::barFraction() const {
    // Read back from the strip, so it reflects the last render.
    return m_bar->fraction();
}

QColor DownloadProgressSheet::barColor() const {
    return m_bar->color();
}

bool DownloadProgressSheet::showsCancel() const {
    return !m_error && !m_completed;
}

void DownloadProgressSheet::render() {
    m_heading->setText(headingText());
    if (m_completed) {
        m_headingIcon->setGlyph(MaterialIcons::checkCircle);
        m_headingIcon->setColor(QColor::fromRgba(AppPalette::teal));
    } else if (m_error) {
        m_headingIcon->setGlyph(MaterialIcons::error);
        m_headingIcon->setColor(QColor::fromRgba(AppPalette::coral));
    } else {
        m_headingIcon->setGlyph(MaterialIcons::downloading);
        m_headingIcon->setColor(QColor::fromRgba(AppPalette::indigo));
    }
    // An error hides the whole progress block, Cancel Download included, and shows the error box
    // instead.
    m_progressBlock->setVisible(!m_error);
    m_errorBox->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_statusLabel->setText(m_statusText);
    m_percentLabel->setText(percentText());
    std::optional<double> fraction;
    // 42 becomes 0.42; a negative progress leaves the fraction empty and the strip slides.
    if (m_progress >= 0) {
        fraction = m_progress / 100.0;
    }
    m_bar->set(fraction, QColor::fromRgba(m_completed ? AppPalette::teal : AppPalette::indigo));
    // While an error is set the block around the button is already hidden, so it is in view only
    // while neither state holds.
    m_cancelButton->setVisible(!m_completed);
}

bool DownloadProgressSheet::consumeFirstDownloadFlag() {
    // A store that cannot be read or written counts as "already shown": the sheet still closes.
    try {
        if (!m_services.preferences) {
            // Without a store the history never opens.
            return false;
        }
        PreferenceStore& store = *m_services.preferences;
        // Only a stored true means the history was already opened; a missing key counts as false.
        if (store.getBool(kFirstDownloadKey).value_or(false)) {
            return false;
        }
        // The flag is written before returning true, so only this completion opens the history and
        // later ones see it set.
        store.setValue(kFirstDownloadKey, true);
        return true;
    } catch (...) {
        Logger::error(QStringLiteral("❌ [DownloadProgressSheet] First-download flag: ") +
                      describeCurrentException());
        return false;
    }
}

void DownloadProgressSheet::handleTerminalState() {
    const bool completed = m_completed;
    // Only a completed download consumes the flag; a failure leaves it for a later success.
    const bool openHistory = completed ? consumeFirstDownloadFlag() : false;
    if (completed && m_args.onCompleted) {
        // onCompleted runs immediately, before the two-second wait.
        m_args.onCompleted();
    }
    QPointer<DownloadProgressSheet> self(this);
    // The captured values are copies, and the QPointer skips the close if the sheet is destroyed
    // during the wait.
    Motion::after(this, kCloseDelayMs, [self, completed, openHistory] {
        if (self) {
            spawn(self->finishTerminal(completed, openHistory), tag());
        }
    });
}

QCoro::Task<> DownloadProgressSheet::finishTerminal(bool completed, bool openHistory) {
    // The sheet may be destroyed while the review check is awaited, so the close goes through this
    // guard.
    QPointer<DownloadProgressSheet> self(this);
    if (completed) {
        ReviewService* review = m_services.review;
        bool available = false;
        // A failing review check is logged and counts as unavailable; the sheet still closes.
        try {
            if (review) {
                auto asked = review->isAvailable();
                available = co_await std::move(asked);
            }
        } catch (...) {
            Logger::error(QStringLiteral("❌ [DownloadProgressSheet] Review check failed: ") +
                          describeCurrentException());
        }
        if (available) {
            // available can be true only when review was non-null, so this call has a target.
            review->requestReview();
        }
    }
    if (self) {
        self->closeSheet(openHistory);
    }
}

void DownloadProgressSheet::closeSheet(bool openHistory) {
    // A sheet already taken off its route, for example by Cancel Download during the wait, is not
    // popped again.
    OverlayRoute* route = OverlayHost::routeOf(this);
    if (!route || !route->isShown()) {
        return;
    }
    // The callback is taken into a local before the pop, so it is invoked from that copy rather
    // than from the sheet's members.
    std::function<void()> onOpenHistory = m_args.onOpenHistory;
    OverlayHost::pop(this);
    if (openHistory && onOpenHistory) {
        onOpenHistory();
    }
}

void DownloadProgressSheet::cancelDownload() {
    if (m_services.engine) {
        // The cancellation runs in the background; the sheet closes without waiting for it.
        spawn(m_services.engine->cancelDownload(m_args.downloadId), tag());
    }
    OverlayHost::pop(this);
}
