// A work file in use is held by its owner: a sweep (of this process or another one) deletes
// only what nobody holds, the hold follows the file through a rename, and it ends with its
// holder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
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

int wholeFileLock(int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &range);
}

// flock(2) as an NFSv4 mount answers it: a byte-range lock over the whole file, which an
// exclusive lock needs a descriptor open for writing for (EBADF otherwise).
int emulatedFlock(int fd, int operation) {
    if ((operation & LOCK_UN) != 0) {
        return wholeFileLock(fd, F_UNLCK);
    }
    if ((operation & LOCK_EX) != 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    if (wholeFileLock(fd, (operation & LOCK_EX) != 0 ? F_WRLCK : F_RDLCK) == 0) {
        return 0;
    }
    errno = errno == EACCES || errno == EAGAIN ? EWOULDBLOCK : errno;
    return -1;
}

// A flock that always fails with EBADF: the hold is tested with fcntl alone.
int badDescriptorFlock(int, int) {
    errno = EBADF;
    return -1;
}

// Another process holding `path` as it does on such a mount (its flock became a byte-range
// lock), until it is killed. Its id, or -1.
pid_t holdInAnotherProcess(const QString& path) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDWR);
        const char answer = fd >= 0 && wholeFileLock(fd, F_WRLCK) == 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t said = ::write(ready[1], &answer, 1);
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char answer = 'n';
    const bool heard = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (child > 0 && (!heard || answer != 'y')) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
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

    // Where flock is emulated by byte-range locks (NFSv4), the sweep still tells a held file
    // from a leftover: it opens the file for writing, and where flock still answers EBADF it
    // tests the hold with a byte-range lock.
    void sweepWhereFlockIsEmulated_data() {
        QTest::addColumn<bool>("alwaysEbadf");  // else EBADF only on a descriptor open for reading
        QTest::addColumn<QString>("holder");    // "none", "another process", "here, renamed"
        QTest::addColumn<int>("removal");
        for (const bool always : {false, true}) {
            const char* mount = always ? "EBADF always" : "EBADF read-only";
            QTest::addRow("%s, nobody holds it", mount)
                << always << "none" << int(WorkFileLocks::Removal::removed);
            QTest::addRow("%s, another process holds it", mount)
                << always << "another process" << int(WorkFileLocks::Removal::held);
            QTest::addRow("%s, held here under its staging name", mount)
                << always << "here, renamed" << int(WorkFileLocks::Removal::held);
        }
    }
    void sweepWhereFlockIsEmulated() {
        QFETCH(bool, alwaysEbadf);
        QFETCH(QString, holder);
        QFETCH(int, removal);
        QTemporaryDir folder;
        const QString path = folder.filePath("compressed_1718000000000.mp4");
        const QString staging = folder.filePath("compressed_1718000000000_tmp.tmp");
        pid_t child = -1;
        if (holder == "here, renamed") {
            QVERIFY(WorkFileLocks::create(staging));
            touch(staging);
            QVERIFY(QFile::rename(staging, path));
        } else {
            touch(path);
        }
        if (holder == "another process") {
            child = holdInAnotherProcess(path);
            QVERIFY(child > 0);
        }
        WorkFileLocks::setSystemCalls({.flock = alwaysEbadf ? &badDescriptorFlock : &emulatedFlock});
        const WorkFileLocks::Removal removed = WorkFileLocks::removeUnlessHeld(path);
        WorkFileLocks::setSystemCalls({});
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        WorkFileLocks::release(staging);
        QCOMPARE(int(removed), removal);
        QCOMPARE(QFile::exists(path), removal == int(WorkFileLocks::Removal::held));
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

    // One file held under many names (links to it, as a result renamed from its staging name
    // is held under both): each name shares the first hold, however large the table grows.
    void holdSharesOneFileUnderManyNames() {
        QTemporaryDir folder;
        const QString first = folder.filePath("result.mp4");
        QVERIFY(WorkFileLocks::create(first));
        QStringList names;
        for (int i = 0; i < 200; ++i) {
            const QString name = folder.filePath(QStringLiteral("name_%1.mp4").arg(i));
            QVERIFY(::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()) == 0);
            QVERIFY(WorkFileLocks::hold(name));
            names << name;
        }
        for (const QString& name : std::as_const(names)) {
            QVERIFY(WorkFileLocks::isHeld(name));
            WorkFileLocks::release(name);
        }
        QVERIFY(WorkFileLocks::isHeld(first));
        WorkFileLocks::release(first);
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
