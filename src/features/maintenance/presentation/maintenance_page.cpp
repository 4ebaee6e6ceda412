/*
 * Builds the maintenance screen: a vertically centred column of icon box, title, message and a
 * retry button, inside a scroll area over the page's themed background. Pressing the button runs
 * checkAgain, which sets the busy state, swapping the label for a spinner, and starts runCheck,
 * which asks the remote config service whether maintenance is still on. A still-on answer shows a
 * snack bar, and the button comes back while the page is still shown. Texts follow language
 * changes through retranslate and colours follow theme changes through restyle.
 */
#include "features/maintenance/presentation/maintenance_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/paragraph_text.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"

namespace {
// Page padding and the icon box and icon sides, in pixels.
constexpr int kInset = 32;
constexpr int kIconBoxSize = 96;
constexpr int kIconSize = 48;

// The tinted square with the worker icon above the title.
class IconBox : public QWidget {
public:
    explicit IconBox(QWidget* parent) : QWidget(parent) {
        setFixedSize(kIconBoxSize, kIconBoxSize);
        auto* icon =
            new IconView(MaterialIcons::engineering, kIconSize, QColor::fromRgba(AppPalette::indigo), this);
        // Centres the icon: (96 - 48) / 2 puts it 24 px from each edge.
        icon->setGeometry((kIconBoxSize - kIconSize) / 2, (kIconBoxSize - kIconSize) / 2, kIconSize,
                          kIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal border = 2;
        constexpr qreal radius = 24;
        painter.setPen(QPen(AppThemeContextX::surfaces(this).border, border));
        painter.setBrush(QColor::fromRgba(AppPalette::periwinkle));
        // Inset by half the 2 px pen so the whole stroke lies inside; the radius shrinks by the
        // same amount so the outer edge keeps the 24 px curve.
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.drawRoundedRect(box, radius - border / 2, radius - border / 2);
    }
};
}  // namespace

MaintenancePage::MaintenancePage(QWidget* parent, std::shared_ptr<RemoteConfigService> remoteConfig)
    : QWidget(parent),
      m_flags(remoteConfig ? std::move(remoteConfig) : FirebaseRemoteConfigService::shared()) {
    setObjectName(QStringLiteral("MaintenancePage"));

    auto* scroll = new TransparentScrollArea(this);
    m_scroll = scroll;
    // The area itself stays clear; its bar is the kit's.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);
    // The stretches above and below centre the column when it is shorter than the view; when it is
    // taller, the scroll area scrolls it.
    column->addStretch(1);

    m_iconBox = new IconBox(content);
    column->addWidget(m_iconBox, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("MaintenanceTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(AppTypography::sora(24, 700).font());
    column->addWidget(m_title);
    column->addSpacing(12);

    // Starts empty; retranslate fills it before the button is built.
    m_message = new ParagraphText(QString(), AppTypography::sora(14).withHeight(1.5), content);
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);
    column->addSpacing(28);

    auto* buttonContent = new QWidget();
    auto* buttonRow = new QHBoxLayout(buttonContent);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_retryLabel = new QLabel(buttonContent);
    m_retryLabel->setObjectName(QStringLiteral("MaintenanceRetryLabel"));
    m_retryLabel->setTextFormat(Qt::PlainText);
    m_retryLabel->setFont(AppTypography::sora(15, 700).font());
    QPalette white = m_retryLabel->palette();
    white.setColor(QPalette::WindowText, QColor::fromRgba(AppPalette::white));
    m_retryLabel->setPalette(white);
    buttonRow->addWidget(m_retryLabel, 0, Qt::AlignCenter);
    m_spinner = new CircularProgress(20, 2.5, QColor::fromRgba(AppPalette::white), buttonContent);
    m_spinner->setObjectName(QStringLiteral("MaintenanceSpinner"));
    m_spinner->setFixedSize(20, 20);
    // Hidden until busy; setBusy swaps it with the label.
    m_spinner->hide();
    buttonRow->addWidget(m_spinner, 0, Qt::AlignCenter);

    // The texts first, so the button is measured with its label from the start.
    retranslate();
    m_button = new NeoContainer({QColor::fromRgba(AppPalette::indigo), 14, true, QMargins(28, 14, 28, 14), 4},
                                buttonContent, content);
    m_button->setObjectName(QStringLiteral("MaintenanceRetryButton"));
    m_button->setCursor(Qt::PointingHandCursor);
    // The lambda captures this; the button sits inside the page's widget tree and is destroyed
    // with it.
    m_button->setOnTap([this] { checkAgain(); });
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);

    scroll->setContent(content);  // the page's own fill shows through
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // Restyled now and again on every theme change.
    ActiveTheme::onChanged(this, &MaintenancePage::restyle);
    restyle();
}

MaintenancePage::~MaintenancePage() = default;

void MaintenancePage::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_title->setText(l10n.maintenanceTitle());
    m_message->setParagraph(l10n.maintenanceMessage());
    m_retryLabel->setText(l10n.maintenanceRetry());
}

void MaintenancePage::restyle() {
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    // The title is a plain QLabel, so its colour goes through the palette, while the message takes
    // it in its text style.
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, s.textPrimary);
    m_title->setPalette(title);
    m_message->setTextStyle(m_message->textStyle().withColor(s.textSecondary));
    // The icon box reads the border colour when painting, so a repaint is enough to pick up the
    // new theme.
    m_iconBox->update();
    update();
}

void MaintenancePage::changeEvent(QEvent* event) {
    // Rereads all three strings on a language change, before the base handler sees the event.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void MaintenancePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppThemeContextX::surfaces(this).background);
}

void MaintenancePage::setBusy(bool busy) {
    // An unchanged state returns early, so busyChanged fires only on an actual change.
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    m_retryLabel->setVisible(!busy);
    m_spinner->setVisible(busy);
    Q_EMIT busyChanged(busy);
}

void MaintenancePage::checkAgain() {
    // A press while a check is running is ignored, so this page starts at most one check at a
    // time.
    if (m_busy) {
        return;
    }
    setBusy(true);
    spawn(runCheck(), QStringLiteral("MaintenancePage"));
}

QCoro::Task<> MaintenancePage::runCheck() {
    // The page may be deleted while the fetch is awaited; the QPointer is null then, and
    // stillShown checks it before any member is touched.
    QPointer<MaintenancePage> self(this);
    // True only while the page exists and is not hidden.
    const auto stillShown = [&self] { return self && !self->isHidden(); };
    bool stillDown = false;
    try {
        stillDown = co_await m_flags->fetchIsMaintenance();
    } catch (...) {
        // The user only sees the button come back.
        Logger::error(QStringLiteral("⚠️ [Maintenance] Re-check failed: ") + describeCurrentException());
        if (stillShown()) {
            setBusy(false);
        }
        co_return;
    }
    // Only a still-on answer on a shown page leads to a snack bar, and only when an overlay host
    // is found above the page.
    if (stillDown && stillShown()) {
        if (OverlayHost* host = OverlayHost::of(this)) {
            host->showSnackBar(SnackBarRequest(AppLocalizations::of(this).maintenanceStillDown()), this);
        }
    }
    // Runs on the success path after any snack bar; the failure path above clears busy the same
    // way.
    if (stillShown()) {
        setBusy(false);
    }
}
