#pragma once

#include <QObject>
#include <QString>

#include <memory>

class AppLocalizations;
class QLocale;

// Holds the application's current message catalogue, the one that AppLocalizations::of() answers.
// A language change replaces the table and announces the new code; views then read their texts again.
class LocaleController : public QObject {
    Q_OBJECT

public:
    explicit LocaleController(QObject* parent = nullptr);
    ~LocaleController() override;

    static LocaleController& instance();

    // The canonical code of the current table ("pt" after setLocale("pt_BR")); empty until set.
    QString localeCode() const;

    // Loads the table of the locale's language. Setting the language that is already current
    // changes nothing. Throws LocalizationError for an unsupported language and keeps the current
    // table: the caller picks the fallback.
    void setLocale(const QString& locale);
    void setLocale(const QLocale& locale);

    // The current table; null until a locale is set.
    std::shared_ptr<const AppLocalizations> current() const { return m_current; }

Q_SIGNALS:
    void localeChanged(const QString& code);

private:
    void install(std::unique_ptr<AppLocalizations> table);

    std::shared_ptr<const AppLocalizations> m_current;
};
