#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// Index order matches the stored order: system 0, light 1, dark 2.
enum class ThemeMode { System = 0, Light = 1, Dark = 2 };

QString themeModeName(ThemeMode mode);

// Holds the chosen theme mode and keeps it under the preference "theme_mode".
// One per process; the mode is System until load() has run.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static ThemeController& instance();

    ThemeMode themeMode() const { return m_mode; }

    // Reads the stored mode ("light", "dark"; anything else is System). Errors of the
    // preference store propagate and leave the mode as it was.
    QCoro::Task<> load();
    // The same at once: the host reads the mode before its window is first shown, so that
    // the first frame is already in the chosen theme.
    void restore();
    // Applies `mode` at once (listeners see it before anything is written), then stores it.
    // A failed write propagates; the mode still holds for this run.
    QCoro::Task<> setMode(ThemeMode mode);

Q_SIGNALS:
    void themeModeChanged(ThemeMode mode);

private:
    ThemeController() = default;
    void apply(ThemeMode mode);

    ThemeMode m_mode = ThemeMode::System;
};
