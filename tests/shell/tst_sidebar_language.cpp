/*
 * Opens the home page at 1400x900 with onboarding already seen and drives the language sheet from
 * the sidebar's language row, checking what is stored, what the LocaleController reports and how
 * the same widgets are relabelled. The helpers find widgets by object name, settling the event
 * loop first and taking only visible ones, and return null when nothing shows so each test fails
 * on a QVERIFY rather than a crash. cleanup sets the language back to English because the
 * LocaleController singleton outlives each shell.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/app.h"
#include "app/navigation/navigator.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_sidebar.h"
#include "features/home/presentation/widgets/language_sheet.h"
#include "features/home/presentation/widgets/sidebar_parts.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/locale/device_locale.h"
#include "platform/preferences/memory_preference_store.h"
#include "shell_test_kit.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"

using namespace ShellTestKit;

namespace {
const QString kLanguageKey = QStringLiteral("language_code");
const QString kLink = QStringLiteral("https://example.com/watch/42");

template <class T = QWidget>
T* shown(QWidget* root, const QString& name) {
    // Pending layout and show events are handled first so visibility is current; the first visible
    // match wins.
    settle();
    for (T* w : root->findChildren<T*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}
}  // namespace

// The language sheet against the whole root view: the choice is stored and the running
// window takes the new language in place.
class SidebarLanguageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    Shell m_shell;

    HomePage* page() const { return qobject_cast<HomePage*>(m_shell.app->navigator()->currentPage()); }

    // Returns null if the row or the sheet is not showing, leaving the check to the caller.
    LanguageSheet* openSheet() {
        auto* row = shown(m_shell.window.get(), QStringLiteral("sidebarLanguageRow"));
        if (!row) {
            return nullptr;
        }
        click(row);
        settle();
        return shown<LanguageSheet>(m_shell.window.get(), QStringLiteral("LanguageSheet"));
    }

    QString rowSubtitle() const {
        auto* row = shown<SidebarSettingRow>(m_shell.window.get(), QStringLiteral("sidebarLanguageRow"));
        // Empty when no visible row exists, so the comparison fails instead of crashing.
        return row ? row->subtitle() : QString();
    }

    QString homeEntryText() const {
        QWidget* entry = shown(m_shell.window.get(), QStringLiteral("sidebarHome"));
        QStringList texts;
        // All labels of the entry are joined with '|', so contains() finds the title in whichever
        // label holds it.
        for (QLabel* label : entry ? entry->findChildren<QLabel*>() : QList<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(QLatin1Char('|'));
    }

private Q_SLOTS:
    void initTestCase() { ShellTestKit::init(); }

    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_env->preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
        DeviceLocale::setOverride(QLocale(QStringLiteral("en_US")));
        // At this width the desktop sidebar with the language row is shown.
        m_shell = openShell(std::make_shared<FakeRemoteConfigService>(), QSize(1400, 900));
        QVERIFY(page());
    }

    void cleanup() {
        m_shell = {};
        m_env.reset();
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    void theSheetListsTheLanguagesWithTheCurrentOneMarked() {
        LanguageSheet* sheet = openSheet();
        QVERIFY(sheet);
        // The list keeps this fixed order; it is not sorted.
        QCOMPARE(sheet->codes(),
                 QString("en es id fr de zh ja ko ru pt it tr vi th hi ar pl nl sv fi").split(' '));
        for (const QString& code : sheet->codes()) {
            QWidget* row = sheet->row(code);
            // English is current, so only its row has the property set, a check mark and a bold
            // name.
            const bool current = code == QStringLiteral("en");
            QCOMPARE(row->property("current").toBool(), current);
            QCOMPARE(row->findChild<QWidget*>(QStringLiteral("languageCheck")) != nullptr, current);
            QCOMPARE(row->findChild<QLabel*>(QStringLiteral("languageName"))->font().bold(), current);
        }
    }

    void choosingTheCurrentLanguageWritesNothing() {
        LanguageSheet* sheet = openSheet();
        QVERIFY(sheet);
        // Guarded, since the sheet may be deleted as it closes.
        QPointer<LanguageSheet> watch(sheet);
        click(sheet->row(QStringLiteral("en")));
        QTRY_VERIFY(!watch || !watch->isVisible());
        // Choosing the language already in force closes the sheet without writing the key.
        QVERIFY(!m_env->preferences().contains(kLanguageKey));
        QCOMPARE(LocaleController::instance().localeCode(), QStringLiteral("en"));
    }

    void germanIsStoredAndShownInPlace() {
        QPointer<HomePage> home(page());
        // A typed link that must survive the switch.
        home->urlController()->setText(kLink);
        settle();
        QCOMPARE(rowSubtitle(), QStringLiteral("English"));
        QVERIFY(homeEntryText().contains(QStringLiteral("Home")));

        LanguageSheet* sheet = openSheet();
        QVERIFY(sheet);
        QPointer<LanguageSheet> watch(sheet);
        click(sheet->row(QStringLiteral("de")));
        QTRY_VERIFY(!watch || !watch->isVisible());

        QCOMPARE(m_env->preferences().value(kLanguageKey), QVariant(QStringLiteral("de")));
        QCOMPARE(LocaleController::instance().localeCode(), QStringLiteral("de"));
        // The same page, relabelled, with the typed link still there.
        QVERIFY(home);
        // The same page object, so the switch relabels rather than rebuilds.
        QCOMPARE(page(), home.data());
        QCOMPARE(rowSubtitle(), QStringLiteral("Deutsch"));
        QVERIFY(homeEntryText().contains(QStringLiteral("Startseite")));
        // of() without a widget gives the catalogue now in force, German here.
        QCOMPARE(home->headerTitle(), AppLocalizations::of().navHome());
        QCOMPARE(home->urlController()->text(), kLink);
        bool fieldShowsLink = false;
        // Some visible line edit must still show the link, not just the controller.
        for (QLineEdit* edit : home->findChildren<QLineEdit*>()) {
            fieldShowsLink = fieldShowsLink || (edit->isVisible() && edit->text() == kLink);
        }
        QVERIFY(fieldShowsLink);
        QCOMPARE(home->layoutDirection(), Qt::LeftToRight);
    }

    void arabicTurnsTheLayoutRightToLeft() {
        QPointer<HomePage> home(page());
        LanguageSheet* sheet = openSheet();
        QVERIFY(sheet);
        click(sheet->row(QStringLiteral("ar")));
        // Polled, since the direction may reach the page after the click returns.
        QTRY_COMPARE(home->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(m_env->preferences().value(kLanguageKey), QVariant(QStringLiteral("ar")));
        QCOMPARE(rowSubtitle(), QStringLiteral("العربية"));
        QCOMPARE(page(), home.data());
        // The sidebar turns right to left along with the page.
        QCOMPARE(shown(m_shell.window.get(), QStringLiteral("desktopSidebar"))->layoutDirection(),
                 Qt::RightToLeft);
    }
};

QTEST_MAIN(SidebarLanguageTest)
#include "tst_sidebar_language.moc"
