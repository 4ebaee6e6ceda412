// Children never inherit the request-signing secret or the cloud keys.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/core/child_environment.h"
#include "platform/desktop/xdg_folder_opener.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/settings/runtime_settings.h"
#include "support/await_task.h"
#include "support/test_environment.h"

class ChildEnvironmentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The script writes its whole environment to its last argument, here the output path, so the
    // file shows exactly what FFmpegSessionManager handed the child.
    void ffmpegStartsWithoutSecrets() {
        TestEnvironment environment;
        QTemporaryDir dir;
        const QString stub = dir.path() + "/ffmpeg";
        QFile script(stub);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The loop leaves last set to the final argument, so env is redirected to the output path
        // given third to execute.
        script.write("#!/bin/sh\nfor a; do last=\"$a\"; done\nenv > \"$last\"\n");
        script.close();
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KLIPVANE_REQUEST_SIGNATURE_SECRET", "s3cret-value");
        qputenv("KLIPVANE_CLOUD_API_KEY", "cloud-key-value");

        FFmpegSessionManager manager;
        manager.setFFmpegPath(stub);
        const QString output = dir.path() + "/env.txt";
        const FFmpegSessionResult result = awaitTask(manager.execute({"-i", "in", output}));
        // Unset before any check, because a failing QVERIFY returns at once and would leave the
        // secrets set for the slots that follow.
        qunsetenv("KLIPVANE_REQUEST_SIGNATURE_SECRET");
        qunsetenv("KLIPVANE_CLOUD_API_KEY");

        QVERIFY(result.isSuccess());
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray env = written.readAll();
        // HOME must still be present, which shows the child got a filtered environment rather than
        // an empty one.
        QVERIFY(env.contains("HOME="));
        // The prefix is checked as well as the values, so no variable with this prefix may pass
        // under any name.
        QVERIFY(!env.contains("KLIPVANE_"));
        QVERIFY(!env.contains("s3cret-value"));
        QVERIFY(!env.contains("cloud-key-value"));
    }

    // The folder opener (xdg-open) as well.
    void folderOpenerStartsWithoutSecrets() {
        TestEnvironment environment;
        QTemporaryDir dir;
        const QString output = dir.path() + "/env.txt";
        const QString stub = dir.path() + "/xdg-open";
        QFile script(stub);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The output path is written into the script in single quotes, because xdg-open is given
        // only the folder.
        script.write("#!/bin/sh\nenv > '" + QFile::encodeName(output) + "'\n");
        script.close();
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KLIPVANE_REQUEST_SIGNATURE_SECRET", "s3cret-value");

        // The opener takes the program path, so the test runs its script in place of the desktop
        // tool.
        XdgFolderOpener opener(stub);
        const OpenFolderResult result = awaitTask(opener.open(dir.path()));
        qunsetenv("KLIPVANE_REQUEST_SIGNATURE_SECRET");

        QCOMPARE(result.type, OpenFolderResult::Type::done);
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray env = written.readAll();
        QVERIFY(env.contains("HOME="));
        QVERIFY(!env.contains("KLIPVANE_"));
        QVERIFY(!env.contains("s3cret-value"));
    }

    // After start-up the secrets are out of the process's own environment (so children that
    // libraries start cannot inherit them) but still readable as settings.
    void withdrawnSecretsStayReadable() {
        TestEnvironment environment;
        qputenv("KLIPVANE_REQUEST_SIGNATURE_SECRET", "s3cret-value");
        // After this call the variable is gone from the process, yet RuntimeSettings still yields
        // its value, as the next checks show.
        ChildEnvironment::withdrawSecrets();
        QVERIFY(!qEnvironmentVariableIsSet("KLIPVANE_REQUEST_SIGNATURE_SECRET"));
        QCOMPARE(RuntimeSettings::value("request_signature_secret"), "s3cret-value");
        // The environment prepared for children must not bring the withdrawn name back either.
        QVERIFY(!ChildEnvironment::clean().contains("KLIPVANE_REQUEST_SIGNATURE_SECRET"));
        // A value set later in the environment wins.
        qputenv("KLIPVANE_REQUEST_SIGNATURE_SECRET", "newer");
        // A value set again in the environment takes precedence over the withdrawn copy.
        QCOMPARE(RuntimeSettings::value("request_signature_secret"), "newer");
        qunsetenv("KLIPVANE_REQUEST_SIGNATURE_SECRET");
    }
};

QTEST_GUILESS_MAIN(ChildEnvironmentTest)
#include "tst_child_environment.moc"
