#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class AnimationController;

// An on/off switch: a click, Space or Enter flips it and reports the new value.
class VideoEditorSwitch : public QWidget {
    Q_OBJECT
public:
    explicit VideoEditorSwitch(bool checked, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    void toggle();
    QSize sizeHint() const override { return {50, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_checked;
    std::function<void(bool)> m_onChanged;
};

// A continuous slider from 0 to 1 without steps: a drag or a click sets it, the arrow keys move
// it by 0.05 and Home/End go to the ends.
class VideoEditorSlider : public QWidget {
    Q_OBJECT
public:
    explicit VideoEditorSlider(double value, std::function<void(double)> onChanged,
                               QWidget* parent = nullptr);
    double value() const { return m_value; }
    void setValue(double value);
    QSize sizeHint() const override { return {200, 32}; }
    QSize minimumSizeHint() const override { return {60, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setFromX(double x);
    void change(double value);

    double m_value;
    std::function<void(double)> m_onChanged;
};

// One chip of a choice row: highlighted (navy, white text, soft shadow) or plain with a faint
// border; the change of look animates. A click, Space or Enter chooses it.
class VideoFormatChip : public QWidget {
    Q_OBJECT
public:
    VideoFormatChip(QString label, bool highlighted, std::function<void()> onTap, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_label;
    bool m_highlighted;
    std::function<void()> m_onTap;
    AnimationController* m_look;
};

// Chips in rows that wrap when the width is short: 8 apart, rows 10 apart.
class VideoFormatChipWrap : public QWidget {
    Q_OBJECT
public:
    explicit VideoFormatChipWrap(QWidget* parent = nullptr);
    void addChip(VideoFormatChip* chip);
    const QList<VideoFormatChip*>& chips() const { return m_chips; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool apply) const;
    QList<VideoFormatChip*> m_chips;
};
