// A work file in use is held by its owner: a sweep (of this process or another one) deletes
// only what nobody holds, the hold follows the file through a rename, and it ends with its
// holder.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/files/work_file_locks.h"
#include "platform/logging/logger.h"

namespace {
void touch(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("x");
    }
}
}  // namespace

class WorkFileLocksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Logger::setConsoleEnabled(false); }

    void sweepDeletesOnlyWhatNobodyHolds_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("removal");
        QTest::addColumn<bool>("stays");
        QTest::newRow("nobody holds it") << "none" << int(WorkFileLocks::Removal::removed) << false;
        QTest::newRow("held here under its name") << "here" << int(WorkFileLocks::Removal::removed) << false;
        QTest::newRow("held here under its staging name, then renamed")
            << "renamed" << int(WorkFileLocks::Removal::held) << true;
        QTest::newRow("missing") << "missing" << int(WorkFileLocks::Removal::missing) << false;
    }
    void sweepDeletesOnlyWhatNobodyHolds() {
        QFETCH(QString, how);
        QFETCH(int, removal);
        QFETCH(bool, stays);
        QTemporaryDir folder;
        const QString path = folder.filePath("trimmed_1718000000000.mp4");
        if (how == "none") {
            touch(path);
        } else if (how == "here") {
            QVERIFY(WorkFileLocks::create(path));
            touch(path);
        } else if (how == "renamed") {
            const QString staging = folder.filePath("trimmed_1718000000000_tmp.tmp");
            QVERIFY(WorkFileLocks::create(staging));
            touch(staging);
            QVERIFY(QFile::rename(staging, path));
        }
        QCOMPARE(int(WorkFileLocks::removeUnlessHeld(path)), removal);
        QCOMPARE(QFile::exists(path), stays);
        WorkFileLocks::release(folder.filePath("trimmed_1718000000000_tmp.tmp"));
        WorkFileLocks::release(path);
    }

    // A result renamed from its held staging file is held under its own name with no moment
    // between; letting the staging name go keeps it held, letting both go frees it.
    void holdSharesTheRenamedFile() {
        QTemporaryDir folder;
        const QString staging = folder.filePath("converted_1718000000000_tmp.tmp");
        const QString result = folder.filePath("converted_1718000000000.mp4");
        QVERIFY(WorkFileLocks::create(staging));
        QVERIFY(QFile::rename(staging, result));
        QVERIFY(WorkFileLocks::hold(result));
        WorkFileLocks::release(staging);
        QVERIFY(WorkFileLocks::isHeld(result));
        // Under another spelling of its path, too, it is a held file.
        QCOMPARE(int(WorkFileLocks::removeUnlessHeld(folder.filePath("../") + QDir(folder.path()).dirName() +
                                                     "/converted_1718000000000.mp4")),
                 int(WorkFileLocks::Removal::held));
        WorkFileLocks::release(result);
        QCOMPARE(int(WorkFileLocks::removeUnlessHeld(result)), int(WorkFileLocks::Removal::removed));
    }

    // Another process's hold (flock(1) on the file): the sweep leaves it while the holder
    // lives and deletes it once the holder is killed.
    void anotherProcessesHoldEndsWithIt() {
        QTemporaryDir folder;
        const QString path = folder.filePath("watermark_1718000000000123.png");
        touch(path);
        QProcess holder;
        holder.setChildProcessModifier([] { ::setpgid(0, 0); });
        holder.start("flock", {"-n", path, "-c", "echo held; exec sleep 60"});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(int(WorkFileLocks::removeUnlessHeld(path)), int(WorkFileLocks::Removal::held));
        QVERIFY(QFile::exists(path));
        // Nor may this process take it over as its own.
        QVERIFY(!WorkFileLocks::create(path));

        ::kill(-pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(10000));
        // flock(1) may be reaped before its command's process has let go of the file.
        WorkFileLocks::Removal removal = WorkFileLocks::removeUnlessHeld(path);
        for (int i = 0; i < 100 && removal == WorkFileLocks::Removal::held; ++i) {
            QTest::qWait(50);
            removal = WorkFileLocks::removeUnlessHeld(path);
        }
        QCOMPARE(int(removal), int(WorkFileLocks::Removal::removed));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(WorkFileLocksTest)
#include "tst_work_file_locks.moc"
