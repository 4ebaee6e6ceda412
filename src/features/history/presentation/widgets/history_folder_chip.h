#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

// A pill of the history's folder strip: a label (All or a folder), or a button with an icon
// and an optional label (new folder, Manage). Tap and press-and-hold actions.
class HistoryFolderChip : public QWidget {
    Q_OBJECT
public:
    HistoryFolderChip(const QString& label, bool selected, QWidget* parent = nullptr);
    HistoryFolderChip(char16_t icon, const QString& label, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    QString label() const { return m_label; }
    // The label as drawn at the current width (a folder's long name ends in an ellipsis).
    QString shownLabel() const;
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setOnLongPress(std::function<void()> onLongPress) { m_onLongPress = std::move(onLongPress); }

    // How long a press is held before it counts as press-and-hold.
    static constexpr int kLongPressMs = 500;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_label;
    std::optional<char16_t> m_icon;
    bool m_selected = false;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    quint64 m_pressGeneration = 0;
    bool m_pressing = false;
    bool m_longPressed = false;
};
