#pragma once

#include <QObject>
#include <memory>

// The desktop's light/dark preference.
enum class ColorSchemePreference { NoPreference = 0, Dark = 1, Light = 2 };

class SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ColorSchemePreference preference() const = 0;
    bool prefersDark() const { return preference() == ColorSchemePreference::Dark; }

    // The process-wide source; the desktop portal unless something else was installed.
    static SystemAppearance& instance();
    static void setInstance(std::shared_ptr<SystemAppearance> appearance);

Q_SIGNALS:
    void changed();
};

// A preference that only changes when told to (tests, desktops without the portal).
class FixedAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit FixedAppearance(ColorSchemePreference preference = ColorSchemePreference::NoPreference)
        : m_preference(preference) {}

    ColorSchemePreference preference() const override { return m_preference; }
    void setPreference(ColorSchemePreference preference);

private:
    ColorSchemePreference m_preference;
};
