// The link history: the links the user downloaded from, and the header's button with their
// number. For now the button opens nothing.
#include <QHBoxLayout>
#include <QPainter>

#include "app/theme/app_palette.h"
#include "app/theme/app_typography.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_link_history.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "l10n/app_localizations.h"

namespace {
class CountBadge : public QWidget {
public:
    explicit CountBadge(int count) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->addWidget(new AppText(QString::number(count), AppTypography::sora(11, 700).withColor(Qt::black)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};
}  // namespace

QWidget* HomePage::buildDesktopLinkHistoryButton() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconView(MaterialIcons::contentCopy, 18, QColor::fromRgba(AppPalette::black)));
    row->addWidget(new AppText(l10n.homeLinkHistoryTitle(),
                               AppTypography::sora(13, 700).withColor(QColor::fromRgba(AppPalette::black87))));
    if (!desktopLinkHistory().isEmpty()) {
        row->addWidget(new CountBadge(int(desktopLinkHistory().size())));
    }
    auto* button = new NeoContainer({QColor::fromRgba(AppPalette::periwinkle), 14, true, QMargins(14, 10, 14, 10), 3},
                                    content);
    button->setObjectName(QStringLiteral("linkHistoryButton"));
    button->setToolTip(l10n.homeShowCopiedLinkHistory());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

const QStringList& HomePage::desktopLinkHistory() const { return m_desktopLinkHistory->links(); }

QCoro::Task<> HomePage::loadDesktopLinkHistory() {
    m_desktopLinkHistory->load();
    co_return;
}

QCoro::Task<> HomePage::captureLinkHistoryEntry(QString link) {
    m_desktopLinkHistory->capture(link);
    co_return;
}
