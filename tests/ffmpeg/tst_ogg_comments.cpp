#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ffmpeg/ogg_comments.h"
#include "support/media_fixtures.h"

// The comment header of an Ogg stream as this machine's ffmpeg writes it, and the ffmetadata
// that carries its cover comments into an Ogg output.
class OggCommentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QVERIFY(MediaFixtures::makeShapedAudio(m_folder.path(), 1.0));
    }

    void readsTheComments_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pictures");
        QTest::newRow("vorbis with a cover") << "cover.ogg" << 1;
        QTest::newRow("opus without one") << "tagged.opus.ogg" << 0;
    }
    void readsTheComments() {
        QFETCH(QString, file);
        QFETCH(int, pictures);
        QFile input(m_folder.filePath(file));
        QVERIFY(input.open(QIODevice::ReadOnly));
        const std::optional<QList<QByteArray>> comments = OggComments::readComments(input, 1 << 20);
        QVERIFY(comments);
        QVERIFY(comments->contains("title=Song"));
        QVERIFY(comments->contains("artist=Someone"));
        const QList<QByteArray> found = OggComments::pictureComments(*comments);
        QCOMPARE(found.size(), pictures);
        if (pictures > 0) {
            const QByteArray block =
                QByteArray::fromBase64(found.first().mid(found.first().indexOf('=') + 1));
            QVERIFY(block.contains("image/png"));
        }
    }

    // Not Ogg, cut off, or past the limit: nothing.
    void refusesWhatItCannotRead() {
        QBuffer notOgg;
        notOgg.setData("RIFF....WAVEfmt ");
        QVERIFY(notOgg.open(QIODevice::ReadOnly));
        QVERIFY(!OggComments::readComments(notOgg, 1 << 20));
        QFile input(m_folder.filePath("cover.ogg"));
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QByteArray head = input.read(200);
        QBuffer cut;
        cut.setData(head);
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QVERIFY(!OggComments::readComments(cut, 1 << 20));
        input.seek(0);
        QVERIFY(!OggComments::readComments(input, 100));
    }

    void escapesTheMetadata() {
        QCOMPARE(OggComments::ffmetadataOf({"METADATA_BLOCK_PICTURE=ab+/c==", "a;b=x#y\\z\nw", "novalue"}),
                 QByteArray(";FFMETADATA1\nMETADATA_BLOCK_PICTURE=ab+/c\\=\\=\na\\;b=x\\#y\\\\z\\\nw\n"));
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(OggCommentsTest)
#include "tst_ogg_comments.moc"
