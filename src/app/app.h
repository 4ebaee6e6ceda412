#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/responsive/app_responsive_layout_builder.h"

class Navigator;
class OverlayHost;
class RemoteConfigService;

// The application's route names.
namespace AppRoutes {
inline const QString root = QStringLiteral("/");
inline const QString home = QStringLiteral("/home");
inline const QString onboarding = QStringLiteral("/onboarding");
}  // namespace AppRoutes

// The root view. When first shown it reads the start-up preferences ("language_code",
// "hasSeenOnboarding", "theme_mode") behind a plain background, then builds the window's
// layers once: the overlay host, whose page is the navigator of the routes "/", "/home" and
// "/onboarding", and, above every page, sheet, dialog and toast, the maintenance screen for
// as long as the remote flag "is_maintenance" is set.
//
// The language: the saved "language_code", else the device's language, resolved to one of
// the catalogue's languages (English otherwise). A later switch of LocaleController's locale
// retranslates the views in place (QEvent::LanguageChange to the window) and sets the layout
// direction; the window and its views are never rebuilt.
class App : public QWidget {
    Q_OBJECT
public:
    // `remoteConfig` defaults to the process-wide remote configuration service.
    explicit App(QWidget* parent = nullptr, std::shared_ptr<RemoteConfigService> remoteConfig = nullptr);
    ~App() override;

    bool isLoaded() const { return m_loaded; }
    bool hasSeenOnboarding() const { return m_onboardingSeen; }
    // The language the application asked for: the start-up one, then the latest switch.
    QString requestedLanguage() const { return m_requestedLanguage; }
    // The catalogue's language in effect.
    QString resolvedLanguage() const;
    QString initialRoute() const;

    // The layers; null until loaded.
    OverlayHost* overlayHost() const;
    Navigator* navigator() const;
    // The maintenance screen while it is shown, else null.
    QWidget* maintenancePage() const;

    WidthClass widthClass() const { return ResponsiveBreakpoints::classFor(width()); }

Q_SIGNALS:
    // The start-up preferences were read and the application was built.
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> start();
    void build();
    // By value: the announcement it makes rewrites m_requestedLanguage.
    void applyLanguage(QString requested);
    void onLocaleChanged(const QString& code);
    void setMaintenance(bool isMaintenance);

    std::shared_ptr<RemoteConfigService> m_flags;
    QPointer<OverlayHost> m_host;
    QPointer<Navigator> m_navigator;
    QString m_requestedLanguage;
    bool m_started = false;
    bool m_loaded = false;
    bool m_onboardingSeen = false;
};
