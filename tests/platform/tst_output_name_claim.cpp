// Output names made of a time stamp: a run of this process gets one no other live run holds
// and no file has, in the same form, and lets it go when it ends.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/files/output_name_claim.h"

class TestOutputNameClaim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Files (and links to nowhere) already in the folder, and claims of live runs begun in
    // the same millisecond: each new claim gets the next stamp neither has.
    void takesTheFirstFreeStamp_data() {
        QTest::addColumn<QStringList>("files");  // "@name": a link to nowhere
        QTest::addColumn<int>("earlierClaims");
        QTest::addColumn<QString>("taken");
        QTest::newRow("free") << QStringList{} << 0 << "edited_1000.mp4";
        QTest::newRow("a file") << QStringList{"edited_1000.mp4"} << 0 << "edited_1001.mp4";
        QTest::newRow("a link to nowhere") << QStringList{"@edited_1000.mp4"} << 0 << "edited_1001.mp4";
        QTest::newRow("another extension is another name")
            << QStringList{"edited_1000.mov"} << 0 << "edited_1000.mp4";
        QTest::newRow("two live runs") << QStringList{} << 2 << "edited_1002.mp4";
        QTest::newRow("a file and a live run") << QStringList{"edited_1000.mp4"} << 1 << "edited_1002.mp4";
        QTest::newRow("a gap is used")
            << QStringList{"edited_1000.mp4", "edited_1002.mp4"} << 0 << "edited_1001.mp4";
    }
    void takesTheFirstFreeStamp() {
        QFETCH(QStringList, files);
        QFETCH(int, earlierClaims);
        QFETCH(QString, taken);
        QTemporaryDir folder;
        const QDir dir(folder.path());
        for (const QString& name : files) {
            if (name.startsWith(u'@')) {
                QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(name.mid(1))));
                continue;
            }
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        std::vector<std::unique_ptr<OutputNameClaim>> earlier;
        for (int i = 0; i < earlierClaims; ++i) {
            earlier.push_back(std::make_unique<OutputNameClaim>());
            const QString path = earlier.back()->take(folder.path(), QStringLiteral("edited_"), 1000, ".mp4");
            QVERIFY(OutputNameClaim::isClaimed(path));
        }
        OutputNameClaim claim;
        const QString path = claim.take(folder.path(), QStringLiteral("edited_"), 1000, ".mp4");
        QCOMPARE(path, dir.filePath(taken));
        QCOMPARE(claim.path(), path);
        QVERIFY(OutputNameClaim::isClaimed(path));
    }

    // The next name after one a file took during the run; the claim of the old one goes, and
    // every claim goes with its holder.
    void movesOnAndLetsGo() {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        const QString first = dir.filePath(QStringLiteral("trimmed_7.m4a"));
        const QString second = dir.filePath(QStringLiteral("trimmed_8.m4a"));
        {
            OutputNameClaim claim;
            QCOMPARE(claim.takeNext(), QString());  // nothing held yet
            QCOMPARE(claim.take(folder.path(), QStringLiteral("trimmed_"), 7, ".m4a"), first);
            OutputNameClaim other;
            QCOMPARE(other.take(folder.path(), QStringLiteral("trimmed_"), 7, ".m4a"), second);
            QFile file(first);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(claim.takeNext(), dir.filePath(QStringLiteral("trimmed_9.m4a")));
            QVERIFY(!OutputNameClaim::isClaimed(first));
            QVERIFY(OutputNameClaim::isClaimed(second));
        }
        QVERIFY(!OutputNameClaim::isClaimed(second));
        QVERIFY(!OutputNameClaim::isClaimed(dir.filePath(QStringLiteral("trimmed_9.m4a"))));
        OutputNameClaim again;
        QCOMPARE(again.take(folder.path(), QStringLiteral("trimmed_"), 8, ".m4a"), second);
    }
};

QTEST_GUILESS_MAIN(TestOutputNameClaim)
#include "tst_output_name_claim.moc"
