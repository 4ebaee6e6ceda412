#include "features/editor/presentation/widgets/editor_card_header.h"

#include <QStyle>
#include <algorithm>

namespace {
QSize minimumOf(const QWidget* w) {
    return w->minimumSizeHint().expandedTo(w->minimumSize()).expandedTo(QSize(0, 0));
}

// The size a fixed view (a tile, a pill) takes: what it asks for, within its bounds.
QSize fixedSizeOf(const QWidget* w) {
    return w->sizeHint().expandedTo(minimumOf(w)).boundedTo(w->maximumSize());
}
}  // namespace

EditorCardHeader::EditorCardHeader(QWidget* lead, QWidget* titles, QWidget* trailing, int spacing,
                                   Qt::Alignment sideAlignment, QWidget* parent)
    : SelfPlacingBox(parent),
      m_lead(lead),
      m_titles(titles),
      m_trailing(trailing),
      m_spacing(spacing),
      m_sideAlignment(sideAlignment) {
    for (QWidget* w : {m_lead, m_titles, m_trailing}) {
        if (w) {
            w->setParent(this);
            w->show();
        }
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int EditorCardHeader::besideWidth(int width) const {
    int rest = width - fixedSizeOf(m_lead).width() - m_spacing;
    if (m_trailing && !m_trailing->isHidden()) {
        rest -= fixedSizeOf(m_trailing).width() + m_spacing;
    }
    return rest;
}

bool EditorCardHeader::stackedAt(int width) const {
    // A word's measured box may carry a pixel of rounding that drawing does not need.
    return besideWidth(width) < minimumOf(m_titles).width() - 1;
}

int EditorCardHeader::firstLineHeight() const {
    int height = fixedSizeOf(m_lead).height();
    if (m_trailing && !m_trailing->isHidden()) {
        height = std::max(height, fixedSizeOf(m_trailing).height());
    }
    return height;
}

int EditorCardHeader::titlesHeight(int width) const {
    const int height =
        m_titles->hasHeightForWidth() ? m_titles->heightForWidth(width) : m_titles->sizeHint().height();
    return std::max(height, minimumOf(m_titles).height());
}

int EditorCardHeader::heightForWidth(int width) const {
    if (stackedAt(width)) {
        return firstLineHeight() + m_spacing + titlesHeight(width);
    }
    return std::max(firstLineHeight(), titlesHeight(besideWidth(width)));
}

QSize EditorCardHeader::sizeHint() const {
    int width = fixedSizeOf(m_lead).width() + m_spacing + m_titles->sizeHint().width();
    if (m_trailing && !m_trailing->isHidden()) {
        width += m_spacing + fixedSizeOf(m_trailing).width();
    }
    return {width, heightForWidth(width)};
}

QSize EditorCardHeader::minimumSizeHint() const {
    // Stacked, the header is as narrow as its first line or the titles' longest word.
    int firstLine = fixedSizeOf(m_lead).width();
    if (m_trailing && !m_trailing->isHidden()) {
        firstLine += m_spacing + fixedSizeOf(m_trailing).width();
    }
    const int width = std::max(firstLine, minimumOf(m_titles).width());
    // Its height follows the width (heightForWidth); the least it takes is one line, as a
    // wrapping label says. The stacked height here would leave a scroll area's content taller
    // than what it shows.
    return {width, std::max(firstLineHeight(), minimumOf(m_titles).height())};
}

QRect EditorCardHeader::sideRect(const QWidget* w, int x, int top, int height) const {
    QSize size = fixedSizeOf(w);
    if (!(m_sideAlignment & Qt::AlignVertical_Mask) &&
        (w->sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag)) {
        size.setHeight(std::clamp(height, size.height(), std::max(size.height(), w->maximumHeight())));
    }
    return {QPoint(x, top + (height - size.height()) / 2), size};
}

void EditorCardHeader::place() {
    const QRect box = rect();
    const auto put = [&](QWidget* w, const QRect& at) {
        w->setGeometry(QStyle::visualRect(layoutDirection(), box, at));
    };
    const bool trailing = m_trailing && !m_trailing->isHidden();
    const int tail = trailing ? fixedSizeOf(m_trailing).width() : 0;
    if (stackedAt(width())) {
        const int line = firstLineHeight();
        put(m_lead, sideRect(m_lead, 0, 0, line));
        if (trailing) {
            put(m_trailing, sideRect(m_trailing, width() - tail, 0, line));
        }
        const int top = line + m_spacing;
        put(m_titles, QRect(0, top, width(), std::max(0, height() - top)));
        return;
    }
    // As a row layout would: the titles take the row's height, the others are centred on it.
    const int row = height();
    put(m_lead, sideRect(m_lead, 0, 0, row));
    put(m_titles, QRect(fixedSizeOf(m_lead).width() + m_spacing, 0, std::max(0, besideWidth(width())), row));
    if (trailing) {
        put(m_trailing, sideRect(m_trailing, width() - tail, 0, row));
    }
}
