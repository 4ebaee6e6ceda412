/*
 * Exercises the desktop share service and its chooser dialog against a private D-Bus bus, a
 * temporary directory and a URL opener that only records. initTestCase starts the bus once and
 * creates an empty file whose name carries an apostrophe and shell syntax. Each test builds its
 * own DesktopShareService from options(), so every URL the service would open lands in m_opened,
 * which init() clears before each test. The file-manager tests register FakeFileManager on one bus
 * connection and let the service call it from another, and the chooser tests show ShareChooser in
 * a ViewHarness window and drive it with clicks.
 */
#include <QClipboard>
#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/share_chooser.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "platform/share/desktop_share_service.h"
#include "support/private_bus.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

// Registered so that QTest data columns can hold these types and QCOMPARE can compare them.
Q_DECLARE_METATYPE(ShareTarget)
Q_DECLARE_METATYPE(std::optional<ShareTarget>)
Q_DECLARE_METATYPE(ShareResult::Status)

namespace {
// Well-known name and object path of the freedesktop FileManager1 interface; the fake claims both,
// and its destructor gives both back.
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// A file manager on the private bus that keeps what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // The connection is taken by value and moved in, and it is kept so the destructor can
    // unregister on the same connection.
    explicit FakeFileManager(QDBusConnection connection) : m_connection(std::move(connection)) {}
    // Unregisters so that a later test sharing the same private bus finds no file manager, which
    // showInFolderOpensTheFolderWithoutAFileManager depends on.
    ~FakeFileManager() override {
        m_connection.unregisterService(kService);
        m_connection.unregisterObject(kPath);
    }
    // The object is exported before the name is claimed; because && short-circuits, a failed
    // export returns false without claiming the name.
    bool start() {
        return m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
               m_connection.registerService(kService);
    }

    // One entry per ShowItems call, in call order, kept in step with startupIds.
    QList<QStringList> shown;
    QStringList startupIds;

public Q_SLOTS:
    // ExportAllSlots publishes this slot under its own name and signature as the D-Bus method, so
    // renaming it or changing its parameters would stop the service's call from reaching it.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        shown.append(uris);
        startupIds.append(startupId);
    }

private:
    QDBusConnection m_connection;
};

// Only the file list is set; every other field of the request keeps its default.
ShareRequest request(const QStringList& files) {
    ShareRequest r;
    r.files = files;
    return r;
}
}  // namespace

class ShareTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failed bus start is recorded rather than fatal: the two tests that need the bus skip with
    // m_busError while the rest still run. The file is created empty and closed when the QFile
    // goes out of scope.
    void initTestCase() {
        UiTestKit::init();
        // English locale, so the tile title can be compared with the literal "Show in Folder".
        LocaleController::instance().setLocale(QStringLiteral("en"));
        m_busStarted = m_bus.start(&m_busError);
        m_file = m_dir.filePath(QStringLiteral("it's a $(touch pwned) clip.mp4"));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void init() { m_opened.clear(); }

    // Expects one ShowItems call carrying the file's fully percent-encoded URI and an empty
    // startup id, and no fallback to opening the folder.
    void showInFolderAsksTheFileManager() {
        if (!m_busStarted) {
            QSKIP(qPrintable(m_busError));
        }
        // The fake and the service use separate named connections, so the call really crosses the
        // bus.
        FakeFileManager manager(m_bus.connect(QStringLiteral("manager")));
        QVERIFY(manager.start());
        DesktopShareService service({}, options(m_bus.connect(QStringLiteral("app"))));
        QVERIFY(TestTasks::waitFor(service.showInFolder({m_file})));
        QCOMPARE(manager.shown.size(), 1);
        QCOMPARE(manager.shown.first(),
                 QStringList{QUrl::fromLocalFile(m_file).toString(QUrl::FullyEncoded)});
        QCOMPARE(manager.startupIds.first(), QString());
        QVERIFY(m_opened.isEmpty());
    }

    // Nothing is registered under kService here, so the service falls back to openUrl, and with
    // the containing directory rather than the file itself.
    void showInFolderOpensTheFolderWithoutAFileManager() {
        if (!m_busStarted) {
            QSKIP(qPrintable(m_busError));
        }
        DesktopShareService service({}, options(m_bus.connect(QStringLiteral("lonely"))));
        QVERIFY(TestTasks::waitFor(service.showInFolder({m_file})));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});
    }

    // Needs no bus: the file's URL goes straight to openUrl, and the call reports success at once.
    void openWithDefaultAppOpensTheFile() {
        DesktopShareService service({}, options(QDBusConnection(QStringLiteral("none"))));
        QVERIFY(service.openWithDefaultApp({m_file}));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_file)});
    }

    void copyToClipboardPutsAUriList() {
        DesktopShareService service({}, options(QDBusConnection(QStringLiteral("none"))));
        QVERIFY(service.copyToClipboard({m_file}));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(m_file)});
    }

    // The script writes each argument it receives on a line of its own into a .part file and then
    // renames that file, so the output appears only once it is complete and QTRY_VERIFY never
    // reads half of it.
    void emailPassesEveryValueAsOneArgument() {
        // A stand-in mailer that writes its arguments, one a line.
        const QString out = m_dir.filePath(QStringLiteral("args.txt"));
        const QString program = m_dir.filePath(QStringLiteral("mailer"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                         .arg(out)
                         .toUtf8());
        script.close();
        // Without the owner execute bit the service could not run the script, and email would not
        // be offered.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        DesktopShareService::Options o = options(QDBusConnection(QStringLiteral("none")));
        o.emailProgram = program;
        DesktopShareService service({}, o);
        // Email is listed only because emailProgram now names an existing executable file.
        QVERIFY(service.availableTargets().contains(ShareTarget::email));
        QVERIFY(service.email({m_file}, QStringLiteral("clip; rm -rf ~")));
        QTRY_VERIFY(QFile::exists(out));
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(written.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The exact order and count show each value arrived as one argument: the ';' in the
        // subject did not split it, and the file name came through whole.
        QCOMPARE(lines, (QStringList{"--utf8", "--subject", "clip; rm -rf ~", "--attach", m_file}));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("pwned"))));
    }

    // With a mail program that does not exist, email drops out of the targets, the other three
    // keep this order, and email() returns false.
    void emailIsOfferedOnlyWithItsProgram() {
        DesktopShareService::Options o = options(QDBusConnection(QStringLiteral("none")));
        o.emailProgram = m_dir.filePath(QStringLiteral("no-such-mailer"));
        DesktopShareService service({}, o);
        QCOMPARE(service.availableTargets(),
                 (QList<ShareTarget>{ShareTarget::openWithDefaultApp, ShareTarget::showInFolder,
                                     ShareTarget::copyToClipboard}));
        QVERIFY(!service.email({m_file}, QString()));
    }

    // Columns: the chooser's answer, the expected status, and how many URLs openUrl should
    // receive; copying opens none, and an empty answer means dismissed.
    void shareRunsTheChosenTarget_data() {
        QTest::addColumn<std::optional<ShareTarget>>("choice");
        QTest::addColumn<ShareResult::Status>("status");
        QTest::addColumn<int>("opened");
        QTest::newRow("open") << std::optional<ShareTarget>(ShareTarget::openWithDefaultApp)
                              << ShareResult::Status::success << 1;
        QTest::newRow("copy") << std::optional<ShareTarget>(ShareTarget::copyToClipboard)
                              << ShareResult::Status::success << 0;
        QTest::newRow("dismissed") << std::optional<ShareTarget>() << ShareResult::Status::dismissed << 0;
    }
    void shareRunsTheChosenTarget() {
        QFETCH(std::optional<ShareTarget>, choice);
        QFETCH(ShareResult::Status, status);
        QFETCH(int, opened);
        QList<ShareRequest> asked;
        // The chooser records the request it was given and returns the fixed choice without
        // suspending; asked lives on the test's stack, which outlasts waitFor.
        auto chooser = [&asked, choice](ShareRequest r,
                                        QList<ShareTarget>) -> QCoro::Task<std::optional<ShareTarget>> {
            asked.append(r);
            co_return choice;
        };
        DesktopShareService service(chooser, options(QDBusConnection(QStringLiteral("none"))));
        ShareRequest r = request({m_file});
        r.subject = QStringLiteral("Subject");
        const ShareResult result = TestTasks::waitFor(service.share(r));
        QCOMPARE(result.status, status);
        // result.target repeats the chooser's answer, and is empty when the chooser was dismissed.
        QCOMPARE(result.target, choice);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().files, QStringList{m_file});
        QCOMPARE(asked.first().subject, QStringLiteral("Subject"));
        QCOMPARE(m_opened.size(), opened);
    }

    // An empty file list yields unavailable before the chooser is asked; a service built with no
    // chooser ({}) yields unavailable even when given a file.
    void shareWithoutFilesOrChooserIsUnavailable() {
        int asked = 0;
        auto chooser = [&asked](ShareRequest, QList<ShareTarget>) -> QCoro::Task<std::optional<ShareTarget>> {
            ++asked;
            co_return ShareTarget::openWithDefaultApp;
        };
        DesktopShareService withChooser(chooser, options(QDBusConnection(QStringLiteral("none"))));
        QCOMPARE(TestTasks::waitFor(withChooser.share(request({}))).status, ShareResult::Status::unavailable);
        QCOMPARE(asked, 0);
        DesktopShareService withoutChooser({}, options(QDBusConnection(QStringLiteral("none"))));
        QCOMPARE(TestTasks::waitFor(withoutChooser.share(request({m_file}))).status,
                 ShareResult::Status::unavailable);
        QVERIFY(m_opened.isEmpty());
    }

    void chooserOffersTheTargetsInTheWindow() {
        auto harness = ViewHarness::shown(QSize(800, 600));
        OverlayHost* host = harness->host;
        QWidget* page = harness->page;
        ShareRequest r = request({m_file});
        r.origin = page;
        const QList<ShareTarget> targets{ShareTarget::openWithDefaultApp, ShareTarget::showInFolder};
        // The outer optional tells "the coroutine has finished" apart from the inner optional's
        // "finished with no choice"; it is on the heap and is written by the spawned coroutine.
        auto* outcome = new std::optional<std::optional<ShareTarget>>();
        auto run = [](ShareRequest req, QList<ShareTarget> t,
                      std::optional<std::optional<ShareTarget>>* out) -> QCoro::Task<> {
            *out = co_await ShareChooser::choose(std::move(req), std::move(t));
        };
        // spawn starts the coroutine without waiting for it; the route appears on the overlay host
        // once the chooser shows itself in the origin's window.
        spawn(run(r, targets, outcome));
        QTRY_VERIFY(host->topRoute());
        QList<AppListTile*> tiles = host->topRoute()->findChildren<AppListTile*>();
        // One tile per offered target, in the order given, so index 1 is showInFolder.
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles.at(1)->title(), QStringLiteral("Show in Folder"));
        auto* files = host->topRoute()->findChild<QLabel*>(QStringLiteral("shareChooserFiles"));
        QCOMPARE(files->text(), QStringLiteral("it's a $(touch pwned) clip.mp4"));
        // Plain text, so the characters in the file name are shown as written and not read as
        // markup.
        QCOMPARE(files->textFormat(), Qt::PlainText);
        UiTestKit::click(tiles.at(1));
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, std::optional<ShareTarget>(ShareTarget::showInFolder));

        // A click beside the dialog chooses nothing.
        outcome->reset();
        spawn(run(r, targets, outcome));
        // Waits until the route is shown as well as present before clicking at (5, 5), near the
        // corner of the 800 by 600 window.
        QTRY_VERIFY(host->topRoute() && host->topRoute()->isShown());
        UiTestKit::clickAt(harness->window.get(), QPoint(5, 5));
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, std::optional<ShareTarget>());
        delete outcome;
    }

    // A request with no origin widget gives an empty choice.
    void chooserWithoutAWindowChoosesNothing() {
        const std::optional<ShareTarget> choice =
            TestTasks::waitFor(ShareChooser::choose(request({m_file}), {ShareTarget::openWithDefaultApp}));
        QVERIFY(!choice);
    }

private:
    // Every openUrl call is recorded and reported as successful; emailProgram is cleared, so only
    // tests that set it supply a mail program.
    DesktopShareService::Options options(QDBusConnection bus) {
        DesktopShareService::Options o;
        o.bus = std::move(bus);
        o.openUrl = [this](const QUrl& url) {
            m_opened.append(url);
            return true;
        };
        o.emailProgram = QString();
        return o;
    }

    TestEnvironment m_env;
    PrivateBus m_bus;
    bool m_busStarted = false;
    QString m_busError;
    // The temporary directory and the file in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_file;
    // The URLs handed to openUrl, in call order; init() empties it before each test.
    QList<QUrl> m_opened;
};

QTEST_MAIN(ShareTest)
#include "tst_share.moc"
