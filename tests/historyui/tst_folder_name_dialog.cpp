/*
 * Drives the folder name dialog in a freshly shown harness window and checks its texts, focus,
 * confirm state and the answer it reports. Each test opens the dialog with
 * showHistoryCreateFolderDialog and wraps the result with captureText. It then finds the field,
 * title and confirm button by object name and acts on them with keys or clicks. The outcome's done
 * flag and optional value tell whether the dialog answered and with what; a dialog closed without
 * confirming is done with no value.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "features/history/presentation/widgets/history_create_folder_dialog.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

using namespace UiTestKit;

class FolderNameDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiTestKit::init(); }
    // A new shown window for each test keeps routes and focus from one test out of the next;
    // cleanup drops it again.
    void init() { m_window = ViewHarness::shown(); }
    void cleanup() { m_window.reset(); }

    void opensWithCreateTextsAndFocusedEmptyField() {
        // Called with only the page, so the dialog uses its default create texts and an empty
        // field; the checks below pin those defaults.
        auto outcome = captureText(showHistoryCreateFolderDialog(m_window->page));
        QLineEdit* field = this->field();
        QVERIFY(field);
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->placeholderText(), QStringLiteral("Folder name"));
        QCOMPARE(title()->text(), QStringLiteral("New Folder"));
        // Polled, so focus that is set only once pending events are processed after the dialog
        // appears still counts.
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(!confirmEnabled());
        // With an empty field, confirm is off and its text is drawn in grey300.
        QCOMPARE(confirm()->color(), QColor::fromRgba(AppPalette::grey300));
        // The dialog content is capped at 440 pixels wide.
        QVERIFY(m_window->host->topRoute()->content()->width() <= 440);
        // No answer yet: the dialog stays open until an action closes it.
        QVERIFY(!outcome->done);
    }

    void answers_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");   // replaces the field's text when not null
        QTest::addColumn<QString>("action");  // enter, confirm, cancel, barrier, escape
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("result");  // null: nothing
        // Surrounding spaces are trimmed from both prefilled and typed names while inner spaces
        // stay. A blank name keeps the dialog open on Enter or confirm. Cancel, a barrier click
        // and Escape close it with no value even when a name is present.
        QTest::newRow("initial trimmed, confirmed at once")
            << "  Trips  " << QString() << "confirm" << true << "Trips";
        QTest::newRow("typed with spaces, Enter") << ""
                                                  << "  My  clips "
                                                  << "enter" << true << "My  clips";
        QTest::newRow("blank, Enter stays") << ""
                                            << "   "
                                            << "enter" << false << QString();
        QTest::newRow("blank, confirm stays") << ""
                                              << "   "
                                              << "confirm" << false << QString();
        QTest::newRow("cancel with a name") << "Music" << QString() << "cancel" << true << QString();
        QTest::newRow("barrier with a name") << "Music" << QString() << "barrier" << true << QString();
        QTest::newRow("escape with a name") << "Music" << QString() << "escape" << true << QString();
    }
    void answers() {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        QFETCH(QString, result);
        auto outcome = captureText(showHistoryCreateFolderDialog(
            m_window->page, QStringLiteral("Rename Folder"), QStringLiteral("Save"),
            initial.isEmpty() ? std::nullopt : std::optional<QString>(initial)));
        QLineEdit* field = this->field();
        QVERIFY(field);
        // The prefill is shown trimmed: "  Trips  " appears as "Trips".
        QCOMPARE(field->text(), initial.trimmed());
        if (!typed.isNull()) {
            field->clear();
            QTest::keyClicks(field, typed);
        }
        // The confirm state follows the trimmed text, so "   " leaves it off and "  My  clips "
        // turns it on.
        QCOMPARE(confirmEnabled(), !field->text().trimmed().isEmpty());
        if (action == QLatin1String("enter")) {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (action == QLatin1String("confirm")) {
            click(confirm());
        } else if (action == QLatin1String("cancel")) {
            click(m_window->window->findChild<NeoContainer*>(QStringLiteral("folderDialogCancel")));
        } else if (action == QLatin1String("barrier")) {
            // A click at (5, 5) on the top route, away from the dialog content, stands for the
            // barrier tap.
            click(m_window->host->topRoute(), QPoint(5, 5));
        } else {
            QTest::keyClick(field, Qt::Key_Escape);
        }
        if (!closes) {
            // A short wait lets any queued close run before the check that the dialog is still
            // open and its route still in place.
            QTest::qWait(20);
            QVERIFY(!outcome->done);
            QVERIFY(m_window->host->topRoute());
            return;
        }
        QTRY_VERIFY(outcome->done);
        // A value exists only for rows with a non-null result; the rows that close without
        // confirming expect none.
        QCOMPARE(outcome->value.has_value(), !result.isNull());
        if (!result.isNull()) {
            QCOMPARE(*outcome->value, result);
        }
    }

    void answersOnlyOnce() {
        auto outcome = captureText(
            showHistoryCreateFolderDialog(m_window->page, std::nullopt, std::nullopt, QStringLiteral("A")));
        // QPointer, because the first Return can close the dialog and delete the field; the second
        // Return is sent only if the field survived, and the outcome must still hold the single
        // answer "A".
        QPointer<QLineEdit> field = this->field();
        NeoContainer* button = confirm();
        QTest::keyClick(field, Qt::Key_Return);
        if (field) {
            QTest::keyClick(field, Qt::Key_Return);
        }
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value, std::optional<QString>(QStringLiteral("A")));
        Q_UNUSED(button);
        // Once the dialog has closed, the host holds no route.
        QTRY_VERIFY(m_window->host->routes().isEmpty());
    }

private:
    QLineEdit* field() const {
        return m_window->window->findChild<QLineEdit*>(QStringLiteral("folderNameField"));
    }
    QLabel* title() const {
        return m_window->window->findChild<QLabel*>(QStringLiteral("folderDialogTitle"));
    }
    NeoContainer* confirm() const {
        return m_window->window->findChild<NeoContainer*>(QStringLiteral("folderDialogConfirm"));
    }
    // Confirm availability is read from the enabledAction dynamic property on the container, not
    // from QWidget::isEnabled.
    bool confirmEnabled() const { return confirm()->property("enabledAction").toBool(); }

    std::unique_ptr<ViewHarness> m_window;
};

QTEST_MAIN(FolderNameDialogTest)
#include "tst_folder_name_dialog.moc"
