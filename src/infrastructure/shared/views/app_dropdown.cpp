/*
 * A themed QComboBox that paints its own closed box: the border, the elided current text, and an
 * arrow on the end side of the layout direction. It restyles the popup list's palette, font and
 * direction from ControlTheme at construction, on theme switches, on the relevant change events
 * and at each opening. While the popup is open, it filters pointer events on the list's viewport
 * and frame. The release of the click that opened the list, landing on a row drawn over the box,
 * therefore picks nothing. AppDropdownItemDelegate draws each row with a rounded fill that marks
 * the current row and the hovered one.
 */
#include "infrastructure/shared/views/app_dropdown.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/material_icons.h"

namespace {
// kPadding is the horizontal inset of text in the box and in the rows; kArrow is the width of the
// arrow slot, which is added to both size hints.
constexpr int kPadding = 14;
constexpr int kArrow = 24;
}  // namespace

AppDropdown::AppDropdown(QWidget* parent) : QComboBox(parent) {
    // The list and the delegate take this font, so the rows measure and draw like the box.
    setFont(AppTypography::sora(14, 700).font());
    setView(new QListView);
    // Set after the view because QComboBox passes the delegate to the view in place at the call; a
    // view set later would not get it.
    setItemDelegate(new AppDropdownItemDelegate(this));
    setCursor(Qt::PointingHandCursor);
    FocusRing::attach(this, kRadius);
    // On a theme switch the box repaints and the list takes the new colours, since the list reads
    // them from its palette, not from the theme.
    ActiveTheme::onChanged(this, [this] {
        update();
        restyleList();
    });
    // Styles the list at once, so it is right even before its first opening.
    restyleList();
}

QSize AppDropdown::sizeHint() const {
    // Adds room for the painted arrow to the base width; the height stays kHeight whatever the
    // font.
    return {QComboBox::sizeHint().width() + kArrow, kHeight};
}

QSize AppDropdown::minimumSizeHint() const {
    return {QComboBox::minimumSizeHint().width() + kArrow, kHeight};
}

void AppDropdown::restyleList() {
    QAbstractItemView* list = view();
    if (!list) {
        return;
    }
    const ControlTheme tokens = ControlTheme::of(this);
    QPalette palette = list->palette();
    // Setting both the Active and Inactive groups keeps the list's colours the same when its
    // window loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, tokens.listFill);
        palette.setColor(group, QPalette::Window, tokens.listFill);
        palette.setColor(group, QPalette::Text, tokens.itemText);
        palette.setColor(group, QPalette::WindowText, tokens.itemText);
        palette.setColor(group, QPalette::Highlight, tokens.hoverFill);
        palette.setColor(group, QPalette::HighlightedText, tokens.hoverText);
    }
    list->setPalette(palette);
    list->setFont(font());
    // The list's frame is a window of its own: it takes neither colours nor direction from here.
    if (QWidget* frame = list->window(); frame && frame != window()) {
        frame->setPalette(palette);
        frame->setLayoutDirection(layoutDirection());
    }
    list->setLayoutDirection(layoutDirection());
}

void AppDropdown::showPopup() {
    restyleList();
    // What shows of the box: a box scrolled half out of its page is only where it shows.
    const QRect shown = visibleRegion().boundingRect();
    // Holds the box's visible part in global coordinates. A box that is wholly hidden gives an
    // empty rect, which turns off the release guard in eventFilter.
    m_boxOnScreen = shown.isEmpty() ? QRect() : shown.translated(mapToGlobal(QPoint(0, 0)));
    // Cleared at each opening, so a row press from an earlier opening cannot count.
    m_rowPressed = false;
    QComboBox::showPopup();
    // The list's own handling of the pointer lives on its viewport and its frame: this filter,
    // installed after it, runs first.
    if (QAbstractItemView* list = view()) {
        for (QObject* watched :
             {static_cast<QObject*>(list->viewport()), static_cast<QObject*>(list->window())}) {
            // Removing before installing leaves a single copy however often the list opens.
            watched->removeEventFilter(this);
            watched->installEventFilter(this);
        }
    }
}

void AppDropdown::hidePopup() {
    // An empty rect turns off the filter's guard until the next opening.
    m_boxOnScreen = QRect();
    m_rowPressed = false;
    QComboBox::hidePopup();
}

bool AppDropdown::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* list = view();
    const bool fromList = list && (watched == list->viewport() || watched == list->window());
    // Passes events from other objects through untouched, as well as every event while no box was
    // shown or the list is hidden.
    if (!fromList || m_boxOnScreen.isEmpty() || !list->isVisible()) {
        return QComboBox::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A press on a row picks it at its release, wherever the row is drawn (over the box
            // too): what the user sees there is the row. A press on the part of the box the
            // list leaves uncovered lands outside the list, whose own handling closes it.
            if (watched == list->viewport()) {
                // Only presses on the viewport count as row presses; a press on the frame alone
                // does not.
                m_rowPressed = true;
            }
            break;
        case QEvent::MouseButtonRelease: {
            // The release of the click that opened the list, held past the list's own guard
            // and let go over a row drawn where the box is: the user pressed the box, not that
            // row, so it picks nothing and the list stays open.
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const QWidget* popup = list->window();
            // For example, the list opens over the box, the user keeps the button held and lets go
            // at a point inside both the box and the popup. No row was pressed, so the release is
            // swallowed and the list stays open. A later press and release on a row passes through
            // and picks it.
            if (!m_rowPressed && m_boxOnScreen.contains(at) &&
                QRect(popup->mapToGlobal(QPoint(0, 0)), popup->size()).contains(at)) {
                // Returning true keeps the release from the list, so it neither picks nor closes.
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QComboBox::eventFilter(watched, event);
}

void AppDropdown::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    switch (event->type()) {
        case QEvent::LayoutDirectionChange:
        case QEvent::FontChange:
        case QEvent::ParentChange:
        case QEvent::EnabledChange:
            // These changes affect what the list copies (direction, font, colours) or how the box
            // is drawn, so both are refreshed.
            restyleList();
            update();
            break;
        default:
            break;
    }
}

void AppDropdown::paintEvent(QPaintEvent*) {
    const ControlTheme tokens = ControlTheme::of(this);
    const bool enabled = isEnabled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(enabled ? tokens.fieldBorder : tokens.disabledInk, 1));
    painter.setBrush(enabled ? tokens.fieldFill : tokens.disabledFill);
    // The half-pixel inset puts the 1-pixel border on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect().adjusted(kPadding, 0, -kPadding, 0);
    // For a box 200 wide left to right, the inner rect runs from 14 to 185. The arrow takes 162 to
    // 185, and the text ends at 154, 8 short of the arrow.
    const QRect arrow = rightToLeft ? QRect(inner.left(), 0, kArrow, height())
                                    : QRect(inner.right() - kArrow + 1, 0, kArrow, height());
    QRect text = inner;
    if (rightToLeft) {
        text.setLeft(arrow.right() + 8);
    } else {
        text.setRight(arrow.left() - 8);
    }
    painter.setFont(font());
    painter.setPen(enabled ? tokens.fieldText : tokens.disabledInk);
    const Qt::Alignment start = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(text, int(start | Qt::AlignVCenter),
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, text.width()));
    painter.setFont(AppFonts::iconFont(20));
    painter.setPen(enabled ? tokens.fieldArrow : tokens.disabledInk);
    painter.drawText(arrow, Qt::AlignCenter, QString(QChar(MaterialIcons::keyboardArrowDown)));
}

AppDropdownItemDelegate::AppDropdownItemDelegate(AppDropdown* dropdown)
    : QStyledItemDelegate(dropdown), m_dropdown(dropdown) {}

QSize AppDropdownItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(m_dropdown->font());
    // Width uses the dropdown's font, the same one the rows draw with; height is at least
    // kRowHeight.
    return {metrics.horizontalAdvance(text) + 2 * kPadding,
            std::max(kRowHeight, option.fontMetrics.height())};
}

void AppDropdownItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const ControlTheme tokens = ControlTheme::of(m_dropdown);
    // Compared with the combo's current index, and checked before hover, so the current row keeps
    // its look under the pointer.
    const bool current = index.row() == m_dropdown->currentIndex();
    // Selection counts as hover, since the list's selection follows the pointer and the keys.
    const bool hovered = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    QColor fill = tokens.listFill;
    QColor ink = tokens.itemText;
    if (current) {
        fill = tokens.currentFill;
        ink = tokens.currentText;
    } else if (hovered) {
        fill = tokens.hoverFill;
        ink = tokens.hoverText;
    }
    if (!(option.state & QStyle::State_Enabled)) {
        // Disabled rows take the disabled ink over any state colour, while keeping their fill.
        ink = tokens.disabledInk;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The whole row is filled with the list colour first, so the corners around the rounded
    // highlight show the list's colour.
    painter->fillRect(option.rect, tokens.listFill);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    // The 4- and 2-pixel insets leave gaps between the highlights of neighbouring rows.
    painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 2, -4, -2), 8, 8);
    QFont font = m_dropdown->font();
    // The current row is bold and the others demibold.
    font.setWeight(current ? QFont::Bold : QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(ink);
    const QRect text = option.rect.adjusted(kPadding, 0, -kPadding, 0);
    const bool rightToLeft = m_dropdown->layoutDirection() == Qt::RightToLeft;
    const Qt::Alignment start = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter->drawText(
        text, int(start | Qt::AlignVCenter),
        QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    // Restores the painter state saved above, so the view's later painting is unaffected.
    painter->restore();
}
