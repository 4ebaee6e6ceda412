/*
 * Builds a swipe-to-delete folder card. The constructor puts a FolderCardBody into a NeoContainer
 * card that the tile slides to a horizontal offset; under it lie a painted coral box and a trash
 * icon. Mouse events on the card pass through eventFilter(): a press starts tracking, and a mostly
 * horizontal move past the drag slop becomes a drag that sets the offset. On release the tile asks
 * for confirmation past the threshold, or it animates back. settleSwipe() then animates to zero or
 * to a full width out, and the slid-out callback runs once when the animation ends out of view or
 * when the tile is destroyed.
 */
#include "features/history/presentation/widgets/history_folder_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/clamped_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"
#include "l10n/app_localizations.h"

namespace {

constexpr qreal kCardRadius = 28;
constexpr int kCardPadding = 18;

// A box with a fill, a 2-pixel black border and rounded corners around its layout.
class OutlinedBox : public QWidget {
public:
    OutlinedBox(QRgb fill, qreal radius, QWidget* parent) : QWidget(parent), m_fill(fill), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(AppPalette::black), NeoContainer::kBorderWidth));
        painter.setBrush(QColor::fromRgba(m_fill));
        // A pen is centred on its path, so insetting by half its width keeps the whole stroke
        // inside the widget.
        const qreal inset = NeoContainer::kBorderWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    }

private:
    QRgb m_fill;
    qreal m_radius;
};

// A fixed square box holding one centred black icon.
QWidget* iconBox(int side, QRgb fill, qreal radius, char16_t glyph, int iconSize, QWidget* parent) {
    auto* box = new OutlinedBox(fill, radius, parent);
    box->setFixedSize(side, side);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(glyph, iconSize, QColor::fromRgba(AppPalette::black), box), 0,
                      Qt::AlignCenter);
    return box;
}

// The card's column: the top row at the top, the open row at the bottom and the name with
// the item count above it. The tile's height is fixed, so when a two-line name does not fit
// with the usual gaps (8 and 14) the gaps give way first (to 4 each), then the name's second
// line; nothing ever overlaps.
class FolderCardBody : public QWidget {
public:
    QWidget* top = nullptr;
    ClampedText* name = nullptr;
    QWidget* items = nullptr;
    QWidget* bottom = nullptr;

    // A zero minimum lets the fixed-height tile squeeze the body; place() then decides what gives
    // way.
    QSize sizeHint() const override { return QSize(200, 160); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

    void place() {
        const int w = width();
        const int h = height();
        const int topHeight = top->sizeHint().height();
        const int bottomHeight = bottom->sizeHint().height();
        const int itemsHeight = items->sizeHint().height();
        int nameHeight = name->heightForWidth(w);
        // One line's height, at least 1, so each turn of the loop below shrinks the name.
        const int line = std::max(1, name->minimumSizeHint().height());
        int gapName = 8;
        int gapItems = 14;
        const auto overflow = [&] {
            return topHeight + nameHeight + gapName + itemsHeight + gapItems + bottomHeight - h;
        };
        // Example: h = 150, top 54, a two-line name of 46, items 16 and bottom 38 give 54 + 46 + 8
        // + 16 + 14 + 38 - 150 = 26 over. gapItems becomes max(4, 14 - 26) = 4, which leaves 16
        // over. gapName becomes 4, which leaves 12 over. The name then drops to one line of 23,
        // which leaves 11 to spare.
        if (overflow() > 0) {
            gapItems = std::max(4, gapItems - overflow());
        }
        if (overflow() > 0) {
            gapName = std::max(4, gapName - overflow());
        }
        while (overflow() > 0 && nameHeight > line) {
            nameHeight -= line;
        }
        // The top row is pinned to the top and the rest is stacked upward from the bottom, so any
        // slack falls between the top row and the name.
        top->setGeometry(0, 0, w, topHeight);
        const int bottomY = h - bottomHeight;
        bottom->setGeometry(0, bottomY, w, bottomHeight);
        const int itemsY = bottomY - gapItems - itemsHeight;
        items->setGeometry(0, itemsY, w, itemsHeight);
        name->setGeometry(0, itemsY - gapName - nameHeight, w, nameHeight);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
};

}  // namespace

HistoryFolderTile::HistoryFolderTile(const DownloadFolderModel& folder, int count, QWidget* parent)
    : QWidget(parent), m_folder(folder), m_count(count) {
    setObjectName(QStringLiteral("mac_folder_") + folder.id);
    // The card leaves through the tile's edge.
    setAttribute(Qt::WA_NoSystemBackground);

    // Under the card: the trash icon of the delete box (the box itself is painted).
    m_trash = new IconView(MaterialIcons::deleteOutline, 24, QColor::fromRgba(AppPalette::white), this);
    m_trash->setObjectName(QStringLiteral("folderTileTrash"));
    // Hidden at rest; placeCard() shows it whenever the offset is non-zero.
    m_trash->hide();

    auto* body = new FolderCardBody();
    body->setObjectName(QStringLiteral("folderTileBody"));

    auto* topRow = new QWidget(body);
    auto* top = new QHBoxLayout(topRow);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(iconBox(54, AppPalette::sunflower, 16, MaterialIcons::folder, 28, topRow), 0,
                   Qt::AlignTop);
    top->addStretch(1);
    auto* chip = new OutlinedBox(AppPalette::white, 14, topRow);
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(10, 8, 10, 8);
    m_countChip = new AppText(
        QString(), AppTypography::sora(12, 800).withColor(QColor::fromRgba(AppPalette::black)), chip);
    m_countChip->setObjectName(QStringLiteral("folderTileCount"));
    m_countChip->setAlignment(Qt::AlignCenter);
    chipLayout->addWidget(m_countChip);
    top->addWidget(chip, 0, Qt::AlignTop);
    body->top = topRow;

    m_name = new ClampedText(
        QString(),
        AppTypography::sora(18, 800).withHeight(1.25).withColor(QColor::fromRgba(AppPalette::black)), 2,
        body);
    m_name->setObjectName(QStringLiteral("folderTileName"));
    body->name = m_name;
    m_items = new AppText(
        QString(), AppTypography::sora(12, 600).withColor(QColor::fromRgba(AppPalette::black87)), body);
    m_items->setObjectName(QStringLiteral("folderTileItems"));
    body->items = m_items;

    auto* bottomRow = new QWidget(body);
    auto* bottom = new QHBoxLayout(bottomRow);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    m_openLabel = new AppText(
        QString(), AppTypography::sora(12, 700).withColor(QColor::fromRgba(AppPalette::black)), bottomRow);
    m_openLabel->setObjectName(QStringLiteral("folderTileOpen"));
    bottom->addWidget(m_openLabel, 1);
    bottom->addWidget(iconBox(38, AppPalette::white, 14, MaterialIcons::openInNew, 18, bottomRow));
    body->bottom = bottomRow;
    // Held as a QWidget*; retranslate() casts it back to run place().
    m_body = body;

    m_card = new NeoContainer(
        {QColor::fromRgba(AppPalette::indigo200), kCardRadius, true,
         QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding), HistoryFolderTile::kShadowOffset},
        body, this);
    m_card->setObjectName(QStringLiteral("folderTileCard"));
    // Card events reach eventFilter() first, where swipes are detected.
    m_card->installEventFilter(this);

    m_settle = new AnimationController(kSettleMs, this);
    m_settle->setCurve(Curve::EaseOutCubic);
    m_settle->setReverseCurve(Curve::EaseOutCubic);
    connect(m_settle, &AnimationController::changed, this,
            [this] { setOffset(m_settleFrom + (m_settleTo - m_settleFrom) * m_settle->value()); });
    connect(m_settle, &AnimationController::finished, this, [this] {
        // Runs only when the card ended at least a full width out.
        if (m_onSlidOut && std::abs(m_offset) >= width()) {
            // A moved-from std::function is left unspecified, so it is reset explicitly. The
            // callback runs at most once, here or in the destructor.
            auto slidOut = std::move(m_onSlidOut);
            m_onSlidOut = {};
            slidOut();
        }
    });

    // Fills the texts and lays out the body once.
    setFolder(folder, count);
}

HistoryFolderTile::~HistoryFolderTile() {
    // A confirmed deletion goes on even when the tile goes before its card is out.
    if (m_onSlidOut) {
        auto slidOut = std::move(m_onSlidOut);
        m_onSlidOut = {};
        slidOut();
    }
}

void HistoryFolderTile::setFolder(const DownloadFolderModel& folder, int count) {
    m_folder = folder;
    m_count = count;
    m_countChip->setText(QString::number(count));
    m_name->setText(folder.name);
    // retranslate() also runs place() again, because a new name can wrap to a different number of
    // lines.
    retranslate();
}

void HistoryFolderTile::setOnOpen(std::function<void()> onOpen) {
    // The card handles the tap itself; eventFilter() does not look at it.
    m_card->setOnTap(std::move(onOpen));
}

void HistoryFolderTile::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_items->setText(l10n.historyFolderItemsCount(m_count));
    m_openLabel->setText(l10n.historyFolderOpenAction());
    static_cast<FolderCardBody*>(m_body)->place();
}

void HistoryFolderTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        // A direction change flips swipeSign(), so any swipe in progress is dropped and the card
        // snaps home.
        m_settle->stop();
        setOffset(0);
    }
}

int HistoryFolderTile::swipeSign() const {
    return layoutDirection() == Qt::RightToLeft ? 1 : -1;
}

void HistoryFolderTile::setOffset(qreal offset) {
    // A drag held past the clamp keeps giving the same value; skipping it avoids needless relayout
    // and repaint.
    if (offset == m_offset) {
        return;
    }
    m_offset = offset;
    placeCard();
    update();
}

void HistoryFolderTile::placeCard() {
    // Rounded to whole pixels; the card keeps the tile's full size and only slides.
    m_card->setGeometry(int(std::lround(m_offset)), 0, width(), height());
    // The trash sits at the trailing side of the delete box, 20 pixels in.
    const QSize icon = m_trash->sizeHint();
    // face is the width without the shadow strip. With width 300 and a 24-pixel icon, a left swipe
    // puts the trash at 296 - 20 - 24 = 252; a right-to-left layout puts it at 20.
    const int face = width() - kShadowOffset;
    const int x = swipeSign() < 0 ? face - 20 - icon.width() : 20;
    // Centred vertically in the face height, which also leaves out the shadow.
    m_trash->setGeometry(x, (height() - kShadowOffset - icon.height()) / 2, icon.width(), icon.height());
    m_trash->setVisible(m_offset != 0);
}

void HistoryFolderTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A card that is waiting for the answer or sliding out and was fully out stays fully out:
    // going from 300 to 200 wide turns an offset of -300 into -200.
    if (m_awaitingConfirmation || m_onSlidOut) {
        // Keep the card out of the way at the new width.
        if (std::abs(m_offset) >= event->oldSize().width() && event->oldSize().width() > 0) {
            m_offset = swipeSign() * width();
        }
    }
    placeCard();
}

void HistoryFolderTile::paintEvent(QPaintEvent*) {
    // At rest the card covers the tile, so nothing is painted behind it.
    if (m_offset == 0) {
        return;
    }
    // The delete box behind the card, as large as the card's face.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(AppPalette::black), NeoContainer::kBorderWidth));
    painter.setBrush(QColor::fromRgba(AppPalette::coral));
    const qreal inset = NeoContainer::kBorderWidth / 2;
    // The box uses the face size without the shadow, so it lines up with the card's face.
    const QRectF face(0, 0, width() - kShadowOffset, height() - kShadowOffset);
    painter.drawRoundedRect(face.adjusted(inset, inset, -inset, -inset), kCardRadius, kCardRadius);
}

void HistoryFolderTile::animateTo(qreal target) {
    // Starts from wherever the card is now, so an interrupted animation goes on without a jump.
    m_settle->stop();
    m_settleFrom = m_offset;
    m_settleTo = target;
    m_settle->setProgress(0);
    m_settle->forward();
}

void HistoryFolderTile::settleSwipe(bool confirmed, std::function<void()> slidOut) {
    // Clearing the wait lets eventFilter() accept new presses once the animation has ended.
    m_awaitingConfirmation = false;
    if (!confirmed) {
        animateTo(0);
        return;
    }
    m_onSlidOut = std::move(slidOut);
    // A full width in the swipe direction, so the finished handler sees the offset reach the width
    // and runs the callback.
    animateTo(swipeSign() * width());
}

bool HistoryFolderTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_card) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                break;
            }
            if (m_awaitingConfirmation || m_settle->isAnimating() || m_onSlidOut) {
                return true;  // the card is on its way; it takes no new gesture
            }
            // The press point is kept in global coordinates because the card moves under the mouse
            // while dragging; positions local to the card would shift with it.
            m_tracking = true;
            m_dragging = false;
            m_pressAt = mouse->globalPosition();
            break;
        }
        case QEvent::MouseMove: {
            if (!m_tracking) {
                break;
            }
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF delta = mouse->globalPosition() - m_pressAt;
            if (!m_dragging) {
                // A horizontal drag past the press slop becomes a swipe (the press lets go of the
                // card on the same move, so no tap follows).
                if (std::abs(delta.x()) > NeoPressable::kDragSlop &&
                    std::abs(delta.x()) > std::abs(delta.y())) {
                    m_dragging = true;
                } else {
                    break;
                }
            }
            // Only towards the leading edge.
            const qreal along = std::clamp(delta.x() * swipeSign(), 0.0, qreal(width()));
            setOffset(along * swipeSign());
            // The move is not swallowed; the card still receives it.
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_tracking || mouse->button() != Qt::LeftButton) {
                break;
            }
            m_tracking = false;
            if (!m_dragging) {
                break;
            }
            m_dragging = false;
            // With width 300 the card needs an offset of at least 120. Without a dismiss callback
            // it always goes back.
            if (std::abs(m_offset) >= kDismissThreshold * width() && m_onDismissRequested) {
                m_awaitingConfirmation = true;
                // Copied before the call, so the callback stays alive even if it replaces the
                // tile's callbacks.
                auto request = m_onDismissRequested;
                request();
            } else {
                animateTo(0);
            }
            // Swallowed after a drag, so the card never receives this release.
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
