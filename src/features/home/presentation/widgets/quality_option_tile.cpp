/*
 * Builds a tappable format tile on a NeoContainer: a bold white label, an optional faded subtitle
 * and, when selected, a check icon, all in one body widget handed to the container. The tile's
 * colour and depth are fixed from the selection state at construction and nothing here changes
 * them later, so a new selection needs a new tile.
 */
#include "features/home/presentation/widgets/quality_option_tile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"

namespace {
// Scales the colour's own alpha rather than replacing it: an opaque colour ends at 0.6, one
// already at 0.5 ends at 0.3.
QColor tileColor(QColor color, bool selected) {
    if (!selected) {
        color.setAlphaF(color.alphaF() * 0.6);
    }
    return color;
}
}  // namespace

QualityOptionTile::QualityOptionTile(const QString& label, const QString& subtitle, const QColor& color,
                                     bool isSelected, std::function<void()> onTap, QWidget* parent)
    : NeoContainer({tileColor(color, isSelected), 12, true, QMargins(14, 10, 12, 10), isSelected ? 1.0 : 3.0},
                   nullptr, parent),
      m_label(label),
      m_subtitle(subtitle),
      m_selected(isSelected) {
    setObjectName(QStringLiteral("QualityOptionTile"));
    setCursor(Qt::PointingHandCursor);
    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    const QColor white = QColor::fromRgba(AppPalette::white);
    auto* title = new AppText(label, AppTypography::sora(14, 700).withColor(white), body);
    title->setObjectName(QStringLiteral("QualityOptionLabel"));
    title->setMinimumWidth(10);
    texts->addWidget(title);
    // showsSubtitle reads m_subtitle, which the initialiser list has already set by this point.
    if (showsSubtitle()) {
        QColor faded = white;
        faded.setAlphaF(0.7);
        auto* sub = new AppText(subtitle, AppTypography::sora(11).withColor(faded), body);
        sub->setObjectName(QStringLiteral("QualityOptionSubtitle"));
        sub->setMinimumWidth(10);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    if (isSelected) {
        row->addWidget(new IconView(MaterialIcons::checkCircle, 20, white, body), 0, Qt::AlignVCenter);
    }
    setChild(body);
    setOnTap(std::move(onTap));
}

bool QualityOptionTile::showsSubtitle() const {
    // Trimming first means a subtitle of spaces, or "-" with spaces around it, also counts as
    // nothing to show.
    const QString trimmed = m_subtitle.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("-");
}
