#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// The width classes of the window (logical pixels).
enum class WidthClass { Mobile, Tablet, Desktop };

class ResponsiveBreakpoints {
public:
    // "MOBILE" 0..599, "TABLET" 600..1023, "DESKTOP" 1024 and up.
    static WidthClass classFor(int width);
    static QString name(WidthClass widthClass);
};

// Holds the layout of the form the application runs in: always the desktop one.
class AppResponsiveLayoutBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* parent)>;

    AppResponsiveLayoutBuilder(Builder mobileBuilder, Builder desktopBuilder, QWidget* parent = nullptr);

    QWidget* current() const { return m_current; }

private:
    QWidget* m_current = nullptr;
};
