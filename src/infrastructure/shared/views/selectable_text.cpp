#include "infrastructure/shared/views/selectable_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>
#include <QtMath>
#include <memory>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

SelectableText::SelectableText(const QString& text, const TextStyle& style, QWidget* parent,
                               AppText::Tone tone)
    : QTextEdit(parent), m_style(style), m_tone(tone) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    // Focus by a click only, as a selectable label takes it: the keys then extend a selection,
    // and Tab never stops on text that shows no ring.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &SelectableText::restyle);
    restyle();
    setText(text);
}

void SelectableText::setText(const QString& text) {
    if (text == toPlainText()) {
        return;
    }
    setPlainText(text);
    applyDirection();
    updateGeometry();
}

int SelectableText::heightForWidth(int width) const {
    // Laid out on a copy, so that asking never moves what is shown.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(std::max(1, width));
    const int lines = qCeil(copy->size().height());
    return std::max(lines, fontMetrics().height());
}

QSize SelectableText::sizeHint() const {
    const int width = qCeil(document()->idealWidth()) + 1;
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const {
    // Any width down to a few characters: the text wraps inside whatever it is given.
    const int width = fontMetrics().averageCharWidth() * 4;
    return {width, fontMetrics().height()};
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    if (height() != heightForWidth(width())) {
        updateGeometry();
    }
}

void SelectableText::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void SelectableText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
        restyle();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        applyDirection();
    }
}

void SelectableText::restyle() {
    if (m_restyling) {
        return;
    }
    m_restyling = true;
    const AppSurfaces s = AppThemeContextX::surfaces(this);
    setFont(m_style.font());
    document()->setDefaultFont(m_style.font());
    const QColor color = m_style.colorOr(m_tone == AppText::Tone::Primary ? s.textPrimary : s.textSecondary);
    if (palette().color(QPalette::Text) != color) {
        QPalette p = palette();
        p.setColor(QPalette::Text, color);
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
    }
    m_restyling = false;
    updateGeometry();
}

void SelectableText::applyDirection() {
    // The start side of the layout direction, whatever the script of the text (a path reads
    // left to right, and still starts on the right in a right-to-left screen).
    QTextOption option = document()->defaultTextOption();
    option.setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    // Blocks already there keep the alignment they were made with: set it on them too.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(option.alignment());
    cursor.mergeBlockFormat(format);
}
