/*
 * Tests for XdgFolderOpener, DesktopUrlLauncher's link filter, the AppLinks mailto helpers and
 * StoreReviewService's choice of listing. init gives each slot a fresh temporary folder. opener()
 * writes a shell script there that records its arguments, may print to standard error, may sleep,
 * and exits with a chosen code. The folder slots hand that script to XdgFolderOpener and then read
 * args.txt, where a missing file proves the script never ran. The data-driven slots pair each
 * input with its expected result through QFETCH.
 */
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "infrastructure/env/app_links.h"
#include "infrastructure/service/review_service.h"
#include "platform/desktop/desktop_url_launcher.h"
#include "platform/desktop/xdg_folder_opener.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

// Registered so the result enum can serve as a QTest data column.
Q_DECLARE_METATYPE(OpenFolderResult::Type)

namespace {
using Type = OpenFolderResult::Type;
}

// The desktop stand-ins for opening folders and links, and the settings behind the links.
class TstDesktopLinks : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    // A stand-in for xdg-open that writes its arguments to args.txt, says `words` on standard
    // error, sleeps `sleepSeconds` and exits with `code`.
    QString opener(int code, const QString& words = QString(), int sleepSeconds = 0) const {
        // If the script cannot be written, an empty path is returned and the opener under test has
        // nothing to run.
        const QString path = m_dir->filePath(QStringLiteral("opener.sh"));
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly)) {
            return {};
        }
        script.write("#!/bin/sh\n");
        // printf writes one line per argument, so args.txt shows exactly how many arguments
        // arrived and how they were split.
        script.write(QStringLiteral("printf '%s\\n' \"$@\" > '%1'\n").arg(argsFile()).toUtf8());
        if (!words.isEmpty()) {
            script.write(QStringLiteral("echo '%1' >&2\n").arg(words).toUtf8());
        }
        if (sleepSeconds > 0) {
            script.write(QStringLiteral("sleep %1\n").arg(sleepSeconds).toUtf8());
        }
        script.write(QStringLiteral("exit %1\n").arg(code).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString argsFile() const { return m_dir->filePath(QStringLiteral("args.txt")); }

    QString folder() const {
        const QString path = m_dir->filePath(QStringLiteral("my downloads"));
        // Created on every call; the space in the name checks that the path reaches the opener as
        // one argument.
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    // A new folder for each slot, so an args.txt left by an earlier slot cannot satisfy a later
    // check.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Exit codes map to results: 0 is done, 2 is fileNotFound, 3 is noAppToOpen, and 1 or 4 is
    // error. Rows with text on standard error expect that text as the message; the silent rows
    // expect an empty one.
    void exitCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("words");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("opened") << 0 << "" << Type::done << "";
        QTest::newRow("syntax") << 1 << "xdg-open: unexpected option" << Type::error
                                << "xdg-open: unexpected option";
        QTest::newRow("not found") << 2 << "" << Type::fileNotFound << "";
        QTest::newRow("no tool") << 3 << "no method available" << Type::noAppToOpen << "no method available";
        QTest::newRow("failed") << 4 << "gio: Operation not supported" << Type::error
                                << "gio: Operation not supported";
        QTest::newRow("failed silently") << 4 << "" << Type::error << "";
    }

    void exitCodes() {
        QFETCH(int, code);
        QFETCH(QString, words);
        QFETCH(Type, type);
        QFETCH(QString, message);
        XdgFolderOpener xdg(opener(code, words));
        const OpenFolderResult result = TestTasks::waitFor(xdg.open(folder()));
        QCOMPARE(result.type, type);
        QCOMPARE(result.message, message);
        // One argument, the absolute path, spaces and all.
        QFile args(argsFile());
        QVERIFY(args.open(QIODevice::ReadOnly));
        // Exactly the folder path and one newline: a single absolute argument with its spaces
        // intact.
        QCOMPARE(QString::fromUtf8(args.readAll()), folder() + QLatin1Char('\n'));
    }

    void aMissingFolderIsNotHandedOn() {
        XdgFolderOpener xdg(opener(0));
        // The folder is checked before the script starts, so a missing folder leaves no args.txt.
        const OpenFolderResult result = TestTasks::waitFor(xdg.open(m_dir->filePath(QStringLiteral("gone"))));
        QCOMPARE(result.type, Type::fileNotFound);
        QVERIFY(!QFileInfo::exists(argsFile()));
    }

    void aFolderWithoutAccessIsRefused() {
        // The superuser ignores permission bits, so the refusal could not happen.
        if (geteuid() == 0) {
            QSKIP("the superuser enters every folder");
        }
        const QString locked = folder();
        // Write-only: without read or execute permission the folder can be neither listed nor
        // entered.
        QFile::setPermissions(locked, QFile::WriteOwner);
        XdgFolderOpener xdg(opener(0));
        const OpenFolderResult result = TestTasks::waitFor(xdg.open(locked));
        // Restored before the checks, so the temporary folder can still be removed when a check
        // fails.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(result.type, Type::permissionDenied);
        QVERIFY(!QFileInfo::exists(argsFile()));
    }

    void anOpenerThatCannotStartMeansNoApplication() {
        // The program does not exist, so the process cannot start; the opener reports noAppToOpen
        // rather than error.
        XdgFolderOpener xdg(m_dir->filePath(QStringLiteral("no-such-opener")));
        const OpenFolderResult result = TestTasks::waitFor(xdg.open(folder()));
        QCOMPARE(result.type, Type::noAppToOpen);
    }

    void anOpenerThatWaitsForTheBrowserCountsAsOpened() {
        // The script sleeps 2 seconds, past the 200 ms limit given as the second argument; an
        // opener still running at the limit counts as done.
        XdgFolderOpener xdg(opener(0, QString(), 2), std::chrono::milliseconds(200));
        const OpenFolderResult result = TestTasks::waitFor(xdg.open(folder()));
        QCOMPARE(result.type, Type::done);
    }

    void launchableLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("https") << "https://apps.klipvane.test/more" << true;
        QTest::newRow("http") << "http://apps.klipvane.test" << true;
        QTest::newRow("mail") << "mailto:help@klipvane.test?subject=Hi" << true;
        QTest::newRow("software centre") << "appstream:org.example.Klipvane" << true;
        // Accepted: http and https with a host, mailto with an address, and appstream. Refused:
        // file, javascript, https without a host, a bare mailto, and an empty string.
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("empty mail") << "mailto:" << false;
        QTest::newRow("empty") << "" << false;
    }

    void launchableLinks() {
        QFETCH(QString, url);
        QFETCH(bool, launchable);
        QCOMPARE(DesktopUrlLauncher::isLaunchable(QUrl(url)), launchable);
    }

    void mailtoEncodesTheSubjectAsAQueryValue() {
        const QUrl uri = AppLinks::mailtoUri(QStringLiteral("help@klipvane.test"),
                                             QStringLiteral("Klipvane App Feedback"));
        // Spaces in the subject become '+', and &, = and ? are percent-encoded, so the subject
        // cannot add query fields of its own.
        QCOMPARE(uri.toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:help@klipvane.test?subject=Klipvane+App+Feedback"));
        QCOMPARE(uri.scheme(), QStringLiteral("mailto"));
        QCOMPARE(uri.path(), QStringLiteral("help@klipvane.test"));
        const QUrl odd = AppLinks::mailtoUri(QStringLiteral("help@klipvane.test"), QStringLiteral("a&b=c?"));
        QCOMPARE(odd.toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:help@klipvane.test?subject=a%26b%3Dc%3F"));
    }

    void plainAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "help@klipvane.test" << true;
        QTest::newRow("plus") << "help+app@mail.klipvane.test" << true;
        // A plain address is exactly one address: a query, a comma, a space or a missing host
        // rejects it.
        QTest::newRow("query") << "help@klipvane.test?cc=x@y.test" << false;
        QTest::newRow("two") << "a@klipvane.test,b@klipvane.test" << false;
        QTest::newRow("space") << "help @klipvane.test" << false;
        QTest::newRow("no host") << "help@" << false;
        QTest::newRow("empty") << "" << false;
    }

    void plainAddresses() {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(AppLinks::isPlainAddress(text), plain);
    }

    void storeListing_data() {
        QTest::addColumn<QByteArray>("appId");
        QTest::addColumn<QByteArray>("reviewUrl");
        QTest::addColumn<QString>("listing");  // empty: unavailable
        // A component id becomes an appstream: link and wins over a review page when both are set.
        // An invalid id (a semicolon, or no dot) or a page that is not a web link gives no
        // listing.
        QTest::newRow("nothing configured") << QByteArray() << QByteArray() << "";
        QTest::newRow("component id")
            << QByteArray("org.example.Klipvane") << QByteArray() << "appstream:org.example.Klipvane";
        QTest::newRow("id wins") << QByteArray("org.example.Klipvane")
                                 << QByteArray("https://rate.klipvane.test")
                                 << "appstream:org.example.Klipvane";
        QTest::newRow("review page") << QByteArray() << QByteArray("https://rate.klipvane.test/app")
                                     << "https://rate.klipvane.test/app";
        QTest::newRow("bad id") << QByteArray("org.example;rm -rf") << QByteArray() << "";
        QTest::newRow("id without dot") << QByteArray("klipvane") << QByteArray() << "";
        QTest::newRow("bad page") << QByteArray() << QByteArray("file:///etc/passwd") << "";
    }

    void storeListing() {
        QFETCH(QByteArray, appId);
        QFETCH(QByteArray, reviewUrl);
        QFETCH(QString, listing);
        TestEnvironment env;
        // The empty rows set the variable to an empty value, which must count as not configured.
        qputenv("KLIPVANE_STORE_APP_ID", appId);
        qputenv("KLIPVANE_STORE_REVIEW_URL", reviewUrl);
        StoreReviewService service;
        // Both are read before the variables are unset below.
        const bool available = TestTasks::waitFor(service.isAvailable());
        const std::optional<QUrl> url = StoreReviewService::listingUrl();
        qunsetenv("KLIPVANE_STORE_APP_ID");
        qunsetenv("KLIPVANE_STORE_REVIEW_URL");
        // The service is available exactly when there is a listing link.
        QCOMPARE(available, !listing.isEmpty());
        QCOMPARE(url ? url->toString() : QString(), listing);
    }
};

QTEST_MAIN(TstDesktopLinks)
#include "tst_desktop_links.moc"
