/*
 * Stacks a framed download icon above a centred caption and bounces the icon's box with a
 * repeating animation. Every animation tick calls layoutParts, which places the box higher by the
 * current lift while the caption stays where the resting box puts it; sizeHint reserves
 * kBounceHeight above the box so the lift never leaves the widget.
 */
#include "infrastructure/shared/views/neo_loader.h"

#include <QLabel>
#include <cmath>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"

NeoLoader::NeoLoader(const QString& message, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* icon = new IconView(MaterialIcons::downloading, 30, QColor::fromRgba(AppPalette::indigo));
    m_box = new NeoContainer(
        {QColor::fromRgba(AppPalette::periwinkle), 12, false, QMargins(15, 15, 15, 15), 4}, icon, this);
    m_caption = new QLabel(this);
    // Plain text keeps the message from being read as rich text.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFont(AppTypography::sora(14, 600).font());
    QPalette p = m_caption->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(AppPalette::black87));
    m_caption->setPalette(p);
    m_caption->setText(message);
    m_bounce = new AnimationController(kBounceMs, this);
    m_bounce->setCurve(Curve::EaseInOut);
    // The same easing on the way back makes the fall mirror the rise.
    m_bounce->setReverseCurve(Curve::EaseInOut);
    connect(m_bounce, &AnimationController::changed, this, &NeoLoader::layoutParts);
    m_bounce->repeat(true);
    layoutParts();
}

QString NeoLoader::message() const {
    return m_caption->text();
}

qreal NeoLoader::bounceOffset() const {
    // An animation value of 0.5 gives -5, so the box sits 5 pixels above rest.
    return -kBounceHeight * m_bounce->value();
}

QSize NeoLoader::sizeHint() const {
    const QSize box = m_box->sizeHint();
    const QSize caption = m_caption->sizeHint();
    return QSize(std::max(box.width(), caption.width()),
                 kBounceHeight + box.height() + kGap + caption.height());
}

void NeoLoader::layoutParts() {
    const QSize box = m_box->sizeHint();
    const int lift = int(std::lround(bounceOffset()));
    // The box's top is 10 at rest and 0 at full lift, centred horizontally.
    m_box->setGeometry((width() - box.width()) / 2, kBounceHeight + lift, box.width(), box.height());
    // The caption is measured from the resting box, so it does not bounce.
    const int captionTop = kBounceHeight + box.height() + kGap;
    m_caption->setGeometry(0, captionTop, width(), m_caption->sizeHint().height());
}

void NeoLoader::resizeEvent(QResizeEvent*) {
    layoutParts();
}
