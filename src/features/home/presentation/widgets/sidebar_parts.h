#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"

class AnimationController;
class QGraphicsOpacityEffect;

// Small views the sidebar is made of.

// A square button of the compact sidebar: rounded corners, its icon centred, a tooltip and a
// press effect. Its fill is a fixed colour or a surface of the theme; white means no fill.
class SidebarIconButton : public QWidget {
    Q_OBJECT
public:
    SidebarIconButton(char16_t glyph, const QString& tooltip, std::function<void()> onPressed,
                      QWidget* parent = nullptr);

    void setFill(const QColor& color);
    void setFillRole(QColor AppSurfaces::*role);
    // An invalid colour draws the icon in the theme's primary text colour.
    void setIconColor(const QColor& color);
    QColor fill() const;

    static constexpr int kSide = 48;

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    char16_t m_glyph;
    std::function<void()> m_onPressed;
    QColor m_fill;
    QColor AppSurfaces::*m_fillRole = nullptr;
    QColor m_iconColor;
    bool m_hover = false;
    bool m_down = false;
};

// A rounded tile in a fixed colour with a black icon: the badge in front of a card or row.
class SidebarIconTile : public QWidget {
    Q_OBJECT
public:
    SidebarIconTile(QRgb color, char16_t glyph, int side = 34, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_side, m_side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    char16_t m_glyph;
    int m_side;
};

// The downward arrow of an expandable card; it turns half a turn while the card is open.
class TurningArrow : public QWidget {
    Q_OBJECT
public:
    explicit TurningArrow(bool open, QWidget* parent = nullptr);
    void setOpen(bool open);
    // 0 closed, 1 open (half a turn).
    double turn() const;
    QSize sizeHint() const override { return {24, 24}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationController* m_animation = nullptr;
};

// The open part of an expandable card: fades in while its height grows from nothing to the
// content's height, and back (220 ms, ease-in-out cubic). Closed, the content is hidden.
class SidebarDisclosure : public QWidget {
    Q_OBJECT
public:
    SidebarDisclosure(QWidget* content, bool open, QWidget* parent = nullptr);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    QWidget* content() const { return m_content; }

    static constexpr int kDurationMs = 220;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight(int width) const;
    void step();

    QPointer<QWidget> m_content;
    QGraphicsOpacityEffect* m_fade = nullptr;
    AnimationController* m_animation = nullptr;
    bool m_open;
};

// A pressable row of the General card: an icon tile, a title (wrapping onto two lines) with
// an optional subtitle cut with an ellipsis, and a trailing view (a forward arrow when none is given).
class SidebarSettingRow : public QWidget {
    Q_OBJECT
public:
    SidebarSettingRow(QRgb tileColor, char16_t glyph, const QString& title, const QString& subtitle,
                      QWidget* trailing, std::function<void()> onPressed, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> m_onPressed;
    AppText* m_title = nullptr;
    AppText* m_subtitle = nullptr;
    bool m_hover = false;
    bool m_down = false;
};

// A one-line text that ends in an ellipsis when it does not fit.
class ElidedText : public AppText {
    Q_OBJECT
public:
    ElidedText(const QString& text, const TextStyle& style, Tone tone = Tone::Primary,
               QWidget* parent = nullptr);
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_full;
};

// A panel in the theme's muted fill with rounded corners.
class MutedPanel : public QWidget {
    Q_OBJECT
public:
    explicit MutedPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A thin line between rows, in the theme's border colour.
class ThinDivider : public QWidget {
    Q_OBJECT
public:
    explicit ThinDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A text with a flag emoji, drawn with the colour emoji face.
class FlagText : public AppText {
    Q_OBJECT
public:
    FlagText(const QString& flag, qreal size, QWidget* parent = nullptr);
};

// An icon in the theme's secondary text colour, following theme changes.
class SecondaryIcon : public IconView {
    Q_OBJECT
public:
    SecondaryIcon(char16_t glyph, qreal size, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();
};
