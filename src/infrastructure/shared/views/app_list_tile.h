#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "infrastructure/shared/theme/text_style.h"

class AppText;
class IconView;

// A pressable row of the sheets and choosers: a leading icon, a title that takes the width
// (plain text) and an optional trailing icon. A light wash lies under the pointer, with the
// row's corner radius; a click runs the action.
class AppListTile : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QMargins padding{16, 12, 16, 12};
        int gap = 16;
        qreal radius = 0;
        qreal iconSize = 24;
        TextStyle titleStyle;
    };

    AppListTile(char16_t icon, const QColor& iconColor, const QString& title, const Style& style,
                std::function<void()> action, QWidget* parent = nullptr);

    // A trailing icon (a check mark, a chevron); nothing when absent.
    void setTrailing(std::optional<char16_t> icon, const QColor& color = QColor());
    QString title() const;
    bool hasTrailing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Style m_style;
    std::function<void()> m_action;
    AppText* m_title = nullptr;
    QPointer<IconView> m_trailing;
    bool m_pressed = false;
};
