#pragma once

#include <QWidget>

#include "infrastructure/shared/views/overlay_host.h"

class AnimationController;
class QLabel;
class IconView;

// One toast: an icon, the message and a close mark in the flat coloured style of its kind.
class ToastView : public QWidget {
    Q_OBJECT
public:
    ToastView(const QString& message, ToastKind kind, QWidget* parent);

    ToastKind kind() const { return m_kind; }
    QString message() const;
    bool isLeaving() const { return m_leaving; }
    void enter();
    void leave();

    static constexpr int kWidth = 360;

Q_SIGNALS:
    void closeRequested();
    void gone();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor accent() const;
    void restyle();

    ToastKind m_kind;
    QLabel* m_label = nullptr;
    IconView* m_icon = nullptr;
    IconView* m_close = nullptr;
    AnimationController* m_animation = nullptr;
    bool m_leaving = false;
};

// The floating snack bar: one line of text on a rounded dark bar.
class SnackBarView : public QWidget {
    Q_OBJECT
public:
    SnackBarView(const SnackBarRequest& request, QWidget* parent);

    QString message() const;
    int durationMs() const { return m_request.durationMs; }
    void enter();
    void leave();
    bool isLeaving() const { return m_leaving; }

Q_SIGNALS:
    void gone();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    SnackBarRequest m_request;
    QLabel* m_label = nullptr;
    AnimationController* m_animation = nullptr;
    bool m_leaving = false;
};
