/*
 * Assembles the onboarding screen. A column holding Skip, the slide pager, the dots and the action
 * button sits in m_content; a rounded card wraps it, and the page places the card by hand on
 * resize. The pager's pageChanged drives setCurrent, which keeps the dots, the button colour and
 * its label in step. The button either animates the pager or finishes. Finishing writes the
 * preference in a coroutine guarded by m_finishing, so repeated taps start one write, and emits
 * finished() only after a successful write while the page still exists and is shown.
 */
#include "features/onboarding/presentation/onboarding_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/onboarding/presentation/onboarding_data.h"
#include "features/onboarding/presentation/widgets/onboarding_slide.h"
#include "features/onboarding/presentation/widgets/page_indicator.h"
#include "features/onboarding/presentation/widgets/slide_pager.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/neo_container.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "platform/preferences/preference_store.h"

namespace {
const QString kHasSeenOnboardingKey = QStringLiteral("hasSeenOnboarding");
}  // namespace

OnboardingPage::OnboardingPage(PreferenceStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("OnboardingPage"));
    const QList<OnboardingData>& slides = OnboardingData::slides();

    // m_content is created without a parent and handed to the card below as its content, so the
    // card, not a layout of the page, decides where it sits.
    m_content = new QWidget();
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* skipRow = new QHBoxLayout();
    skipRow->setContentsMargins(20, 20, 20, 20);
    skipRow->addStretch(1);
    m_skip = new QPushButton(QStringLiteral("Skip"), m_content);
    m_skip->setObjectName(QStringLiteral("OnboardingSkip"));
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setFocusPolicy(Qt::TabFocus);
    connect(m_skip, &QPushButton::clicked, this, &OnboardingPage::finishOnboarding);
    skipRow->addWidget(m_skip);
    column->addLayout(skipRow);

    m_pager = new SlidePager(m_content);
    for (const OnboardingData& slide : slides) {
        m_pager->addPage(new OnboardingSlide(slide));
    }
    // Every page change, whether by drag, wheel or animation, arrives here, so the dots and the
    // button follow the pager however it moved.
    connect(m_pager, &SlidePager::pageChanged, this, &OnboardingPage::setCurrent);
    column->addWidget(m_pager, 1);

    m_indicator = new PageIndicator(int(slides.size()), m_content);
    auto* dotsRow = new QVBoxLayout();
    dotsRow->setContentsMargins(0, 24, 0, 24);
    dotsRow->addWidget(m_indicator);
    column->addLayout(dotsRow);

    m_actionLabel = new QLabel(m_content);
    m_actionLabel->setTextFormat(Qt::PlainText);
    m_actionLabel->setAlignment(Qt::AlignCenter);
    m_actionLabel->setFont(AppTypography::button().font());
    QPalette white = m_actionLabel->palette();
    white.setColor(QPalette::WindowText, QColor::fromRgba(AppPalette::white));
    m_actionLabel->setPalette(white);
    m_action = new NeoContainer({slides.first().color, 12, true, QMargins(0, 16, 0, 16), 4}, m_actionLabel,
                                m_content);
    m_action->setObjectName(QStringLiteral("OnboardingAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setOnTap([this] { nextPage(); });
    auto* actionRow = new QVBoxLayout();
    actionRow->setContentsMargins(24, 0, 24, 36);
    actionRow->addWidget(m_action);
    column->addLayout(actionRow);

    m_card = new NeoContainer({QColor(), kCardRadius, false, QMargins(), kCardShadow}, m_content, this);
    m_card->setObjectName(QStringLiteral("OnboardingCard"));
    // The filter re-masks m_content to the card's rounded shape each time it is resized; see
    // eventFilter.
    m_content->installEventFilter(this);

    ActiveTheme::onChanged(this, &OnboardingPage::restyle);
    // m_current is already 0, so this emits nothing. It still sets the label text and the accent,
    // which nothing else sets before the first show.
    setCurrent(0);
    restyle();
}

OnboardingPage::~OnboardingPage() = default;

QString OnboardingPage::actionLabel() const {
    return m_actionLabel->text();
}

void OnboardingPage::setCurrent(int index) {
    const QList<OnboardingData>& slides = OnboardingData::slides();
    // Out-of-range indices are pinned to the ends, so 5 with three slides becomes 2. changed is
    // computed after the clamp, so a clamped repeat emits nothing.
    index = std::clamp(index, 0, int(slides.size()) - 1);
    const bool changed = index != m_current;
    m_current = index;
    const QColor accent = slides[index].color;
    m_indicator->setCurrent(index, accent);
    m_action->setColor(accent);
    // Only the last slide, index 2 of 3, reads Get Started.
    m_actionLabel->setText(index == slides.size() - 1 ? QStringLiteral("Get Started")
                                                      : QStringLiteral("Next"));
    if (changed) {
        Q_EMIT currentIndexChanged(index);
    }
}

void OnboardingPage::restyle() {
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    m_card->setColor(s.card);
    const TextStyle style = AppThemeContextX::textTheme(this).labelLarge;
    m_skip->setFont(style.font());
    const QColor c = s.textSecondary;
    // Hover reuses the secondary text colour at alpha 20 of 255 as a faint background behind the
    // text.
    m_skip->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 8px 12px;"
                       " color: rgba(%1, %2, %3, %4); }"
                       "QPushButton:hover { background: rgba(%1, %2, %3, 20); border-radius: 8px; }")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha()));
    update();
}

void OnboardingPage::nextPage() {
    const int last = int(OnboardingData::slides().size()) - 1;
    // m_current changes only once the pager passes halfway and reports the new page. A second tap
    // before that re-targets the same next slide; a tap after it goes one further.
    if (m_current < last) {
        m_pager->animateToPage(m_current + 1, kPageMs, Curve::EaseInOut);
        return;
    }
    finishOnboarding();
}

void OnboardingPage::finishOnboarding() {
    // Skip and Get Started both end here; once a finish has started, further taps do nothing.
    if (m_finishing) {
        return;
    }
    m_finishing = true;
    spawn(finish(), QStringLiteral("Onboarding"));
}

QCoro::Task<> OnboardingPage::finish() {
    // self is checked before members are touched after the write, so a page destroyed meanwhile is
    // not written to.
    QPointer<OnboardingPage> self(this);
    try {
        m_store.setValue(kHasSeenOnboardingKey, true);
    } catch (...) {
        // The user stays here and may try again.
        Logger::error(QStringLiteral("⚠️ [Onboarding] Failed to store hasSeenOnboarding: ") +
                      describeCurrentException());
        if (self) {
            // Clearing the flag lets Skip or Get Started try the write again.
            m_finishing = false;
        }
        co_return;
    }
    // A page that is gone or hidden emits nothing, and m_finishing stays set, so no second write
    // follows.
    if (!self || self->isHidden()) {
        co_return;
    }
    Q_EMIT finished();
}

void OnboardingPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppThemeContextX::surfaces(this).background);
}

void OnboardingPage::resizeEvent(QResizeEvent*) {
    layoutCard();
}

void OnboardingPage::layoutCard() {
    // The card with its margin is at most kMaxCardWidth wide and centred; its face lies
    // kCardShadow up and to the left of its shadow, which fills that box.
    const int outerWidth = std::min(kMaxCardWidth, width());
    // Example: a page 800 wide gives outerWidth 620 and a box at x 114, y 24, 572 wide and 48 less
    // than the height. The adjust then moves the card to x 106, y 16 and makes it 580 wide.
    const QRect box((width() - outerWidth) / 2 + kCardMargin, kCardMargin,
                    std::max(0, outerWidth - 2 * kCardMargin), std::max(0, height() - 2 * kCardMargin));
    m_card->setGeometry(box.adjusted(-kCardShadow, -kCardShadow, 0, 0));
}

bool OnboardingPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::Resize && !m_content->rect().isEmpty()) {
        // Slides moving past the card's rounded corners are clipped to them.
        const qreal r = kCardRadius - NeoContainer::kBorderWidth;
        QPainterPath path;
        path.addRoundedRect(QRectF(m_content->rect()), r, r);
        // A QRegion built from the filled polygon clips the corners without antialiasing.
        m_content->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    return QWidget::eventFilter(watched, event);
}
