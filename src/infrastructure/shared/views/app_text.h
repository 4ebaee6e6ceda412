#pragma once

#include <QLabel>

#include "infrastructure/shared/theme/text_style.h"

// A label in a text style whose colour follows the theme at its place (primary or secondary
// text) unless the style carries its own. Always plain text: safe for outside content.
class AppText : public QLabel {
    Q_OBJECT
public:
    enum class Tone { Primary, Secondary };

    AppText(const QString& text, const TextStyle& style, QWidget* parent = nullptr,
            Tone tone = Tone::Primary);

    void setTextStyle(const TextStyle& style);
    const TextStyle& textStyle() const { return m_style; }
    void setTone(Tone tone);
    // Alignment relative to the layout direction: leading is the right edge in a right-to-left
    // layout whatever the text's own script (a QLabel would follow the script). A centred text
    // stays centred in either direction, also when QLabel::setAlignment centred it.
    void setLogicalAlignment(Qt::Alignment alignment);
    // A wrapped text shows at most `lines` lines, the last one ending in an ellipsis when more
    // would follow (0: no limit). Word wrap is turned on.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void applyAlignment();

    TextStyle m_style;
    Tone m_tone;
    Qt::Alignment m_logicalAlignment = Qt::AlignLeading | Qt::AlignVCenter;
    // What applyAlignment last set: anything else was set through QLabel::setAlignment.
    Qt::Alignment m_appliedAlignment;
    bool m_restyling = false;
    int m_maxLines = 0;
};
