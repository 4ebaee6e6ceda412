#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

// One glyph of the icon font, painted at `size` logical pixels in a square box.
class IconView : public QWidget {
    Q_OBJECT
public:
    explicit IconView(char16_t glyph, std::optional<qreal> size = 24, const QColor& color = QColor(),
                      QWidget* parent = nullptr);

    char16_t glyph() const { return m_glyph; }
    void setGlyph(char16_t glyph);
    // The icon's size; absent when the icon was made without one (it then draws at 24).
    std::optional<qreal> iconSize() const { return m_size; }
    void setIconSize(std::optional<qreal> size);
    // An invalid colour draws in the theme's text colour of the icon's tone (primary unless
    // set), so the icon follows the light and the dark theme.
    enum class Tone { Primary, Secondary };
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void setTone(Tone tone);
    // Directional icons (arrows) are drawn mirrored in a right-to-left layout.
    void setMatchTextDirection(bool match);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    std::optional<qreal> m_size;
    QColor m_color;
    Tone m_tone = Tone::Primary;
    bool m_matchTextDirection = false;
};
