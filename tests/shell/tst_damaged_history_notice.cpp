/*
 * Shows the damaged-history notice over a root App view and checks its text and layout. The first
 * test opens a shell at each width and theme from ViewRows, spawns the notice coroutine, and finds
 * the visible label holding the moved-aside path. The second builds the App by hand and spawns the
 * notice before the window shows. It then waits for loading and reads the text property of every
 * visible widget. Both tests pass grabs to save, which writes them only when the screenshot
 * directory variable is set.
 */
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "app/app.h"
#include "app/damaged_history_notice.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "platform/core/task_utils.h"
#include "platform/locale/device_locale.h"
#include "platform/preferences/memory_preference_store.h"
#include "shell_test_kit.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_rows.h"

using namespace ShellTestKit;

// The one-time notice after a damaged history file was moved aside: it names the place of the
// old file in full and fits the narrowest window. With KLIPVANE_SCREENSHOT_DIR set, the
// pictures are written there as PNG files to look at.
class DamagedHistoryNoticeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        ShellTestKit::init();
        // A fixed en_US locale keeps the text independent of the machine's locale.
        DeviceLocale::setOverride(QLocale(QStringLiteral("en_US")));
    }

    // ThemeController is a single shared instance, so each row returns it to System mode, waiting
    // for setMode's task to finish.
    void cleanup() { QCoro::waitFor(ThemeController::instance().setMode(ThemeMode::System)); }

    void noticeShowsWhereTheOldFileIs_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        // One row per width and theme combination, named theme-width.
        ViewRows::forEachWidthAndTheme([](int width, bool dark) {
            const char* theme = ViewRows::themeName(dark);
            QTest::addRow("%s-%d", theme, width) << QString::fromLatin1(theme) << width;
        });
    }
    void noticeShowsWhereTheOldFileIs() {
        QFETCH(QString, theme);
        QFETCH(int, width);
        TestEnvironment env;
        // Written before openShell, so the App reads the theme when it loads.
        env.preferences().setValue(QStringLiteral("theme_mode"), theme);
        Shell shell = openShell(std::make_shared<FakeRemoteConfigService>(), QSize(width, 875));
        const QString aside =
            env.root() + QStringLiteral("/data/Klipvane/vanekit.db.damaged-20261215-001122");

        // Runs the notice coroutine detached; its effect is found only by polling the widgets.
        spawn(showDamagedHistoryNotice(shell.app, aside), QStringLiteral("Test"));
        QLabel* body = nullptr;
        // qWaitFor polls while pumping events. body is captured inside the lambda, and stays null
        // if the wait times out.
        QVERIFY(QTest::qWaitFor([&] {
            for (QLabel* label : shell.window->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text().contains(aside)) {
                    body = label;
                    return true;
                }
            }
            return false;
        }));
        settle();
        // Layouts are settled and given a short extra wait before the label's geometry is
        // measured.
        QTest::qWait(250);
        // Nothing of it lies outside the window.
        const QRect inWindow(body->mapTo(shell.window.get(), QPoint(0, 0)), body->size());
        QVERIFY2(shell.window->rect().contains(inWindow), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                         .arg(inWindow.x())
                                                                         .arg(inWindow.y())
                                                                         .arg(inWindow.width())
                                                                         .arg(inWindow.height())));
        // In plain text, a path containing characters such as < or & shows as written rather than
        // being read as markup.
        QCOMPARE(body->textFormat(), Qt::PlainText);
        save(shell.window->grab().toImage(),
             QStringLiteral("damaged-history-%1-%2.png").arg(theme).arg(width));
    }

    // At start-up the notice is asked for before the root view has read its preferences: it
    // waits for it, then speaks the saved language.
    void noticeWaitsForTheRootViewAndSpeaksItsLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstWords");
        QTest::addColumn<QString>("button");
        QTest::newRow("en") << "en"
                            << "Download history could not be read"
                            << "The history file was damaged"
                            << "OK";
        QTest::newRow("es") << "es"
                            << "No se pudo leer el historial de descargas"
                            << "El archivo del historial estaba dañado"
                            << "Aceptar";
        QTest::newRow("de") << "de"
                            << "Der Download-Verlauf konnte nicht gelesen werden"
                            << "Die Verlaufsdatei war beschädigt"
                            << "OK";
        QTest::newRow("ja") << "ja"
                            << "ダウンロード履歴を読み込めませんでした"
                            << "履歴ファイルが破損していた"
                            << "OK";
    }
    void noticeWaitsForTheRootViewAndSpeaksItsLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, firstWords);
        QFETCH(QString, button);
        TestEnvironment env;
        env.preferences().setValue(QStringLiteral("language_code"), language);
        // Built by hand instead of through openShell, which would show the window and wait for
        // loading before the notice could be spawned.
        auto window = std::make_unique<QWidget>();
        window->resize(640, 875);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* app = new App(window.get(), std::make_shared<FakeRemoteConfigService>());
        layout->addWidget(app);
        const QString aside = env.root() + QStringLiteral("/vanekit.db.damaged-20261215-001122");

        // As the bootstrap does: before the window is shown.
        QVERIFY(!app->isLoaded());
        spawn(showDamagedHistoryNotice(app, aside), QStringLiteral("Test"));
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return app->isLoaded(); }));
        QStringList texts;
        // The list is rebuilt on each poll, so it reflects only the widgets visible at the moment
        // the title appears.
        QVERIFY(QTest::qWaitFor([&] {
            texts.clear();
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                // The text property is read generically, so labels and buttons both answer;
                // widgets without it give an invalid variant and are skipped.
                const QVariant text = widget->property("text");
                if (widget->isVisible() && text.isValid()) {
                    texts.append(text.toString());
                }
            }
            return texts.contains(title);
        }));
        // Empty if no text holds the path; the next check then fails and prints it.
        const QString body = texts.filter(aside).value(0);
        QVERIFY2(body.startsWith(firstWords), qPrintable(body));
        // The path must stand alone as the last line, after a newline.
        QVERIFY(body.endsWith(u'\n' + aside));
        QStringList buttons;
        // The visible AppButton labels must be exactly the one localized confirmation button.
        for (AppButton* pressable : window->findChildren<AppButton*>()) {
            if (pressable->isVisible()) {
                buttons.append(pressable->label());
            }
        }
        QCOMPARE(buttons, QStringList{button});
        settle();
        save(window->grab().toImage(), QStringLiteral("damaged-history-%1-640.png").arg(language));
    }

private:
    // Does nothing unless the screenshot directory variable is set; the folder is created on
    // demand.
    static void save(const QImage& image, const QString& name) {
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + QLatin1Char('/') + name);
        }
    }
};

QTEST_MAIN(DamagedHistoryNoticeTest)
#include "tst_damaged_history_notice.moc"
