#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ffmpeg/ogg_comments.h"
#include "support/await_task.h"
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

    // CR and NUL end a line in FFmpeg's reader as LF does: escaped like it, a comment holding
    // one stays one line, and what follows can open no section.
    void escapesLineEnds_data() {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("CR") << QByteArray("METADATA_BLOCK_PICTURE=ab\r[CHAPTER]\rcd")
                            << QByteArray("METADATA_BLOCK_PICTURE=ab\\\r[CHAPTER]\\\rcd\n");
        QTest::newRow("CR LF") << QByteArray("comment=ab\r\ncd") << QByteArray("comment=ab\\\r\\\ncd\n");
        QTest::newRow("NUL") << QByteArray("comment=ab\0[CHAPTER]", 20)
                             << QByteArray("comment=ab\\\0[CHAPTER]\n", 22);
    }
    void escapesLineEnds() {
        QFETCH(QByteArray, comment);
        QFETCH(QByteArray, line);
        QCOMPARE(OggComments::ffmetadataOf({comment}), QByteArray(";FFMETADATA1\n") + line);
    }

    // Through this machine's ffmpeg into an Ogg output: a cover comment holding CR arrives
    // whole, one holding NUL up to it (FFmpeg's tags end there), the comments after them are
    // kept, and no "[CHAPTER]" behind a CR or NUL adds a chapter.
    void lineEndsReachTheOggOutputWhole() {
        const QByteArray crCover("METADATA_BLOCK_PICTURE=ab\r[CHAPTER]\rTIMEBASE=1/1000\rcd");
        const QByteArray nulComment("NOTE=before\0\n[CHAPTER]\nSTART=0\nEND=500", 38);
        const QString metadata = m_folder.filePath("line_ends.meta");
        {
            QFile file(metadata);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(OggComments::ffmetadataOf({crCover, nulComment, "ARTIST=Someone"}));
        }
        const QString output = m_folder.filePath("line_ends.ogg");
        QVERIFY(MediaFixtures::run(
            "ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5", "-f", "ffmetadata",
                       "-i", metadata, "-map", "0:a", "-map_metadata", "1", "-c:a", "libvorbis", output}));
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const std::optional<QList<QByteArray>> comments = OggComments::readComments(written, 1 << 20);
        QVERIFY(comments);
        QVERIFY(comments->contains(crCover));
        QVERIFY(comments->contains("NOTE=before"));
        QVERIFY(comments->contains("ARTIST=Someone"));
        QString chapters;
        QVERIFY(MediaFixtures::run("ffprobe", {"-v", "error", "-show_chapters", "-of", "csv", output},
                                   &chapters));
        QCOMPARE(chapters.trimmed(), QString());
    }

    // An Ogg file whose cover comment holds CR keeps it whole through the carrier file.
    void carriesACoverHoldingCr() {
        const QByteArray cover("METADATA_BLOCK_PICTURE=ab\r[CHAPTER]\rcd");
        const QString input = m_folder.filePath("cr_cover.ogg");
        QVERIFY(MediaFixtures::run(
            "ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "libvorbis",
                       "-metadata:s:a:0", QString::fromLatin1(cover), input}));
        WorkFileGuard carrier = awaitTask(OggComments::writeFor(input, m_folder.path()));
        QVERIFY(!carrier.path().isEmpty());
        const QString output = m_folder.filePath("cr_cover_out.ogg");
        QVERIFY(MediaFixtures::run("ffmpeg", QStringList{"-y", "-v", "error", "-i", input} +
                                                 OggComments::inputArguments(carrier.path()) +
                                                 QStringList{"-map", "0:a"} + OggComments::outputArguments() +
                                                 QStringList{"-c:a", "copy", output}));
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const std::optional<QList<QByteArray>> comments = OggComments::readComments(written, 1 << 20);
        QVERIFY(comments);
        QCOMPARE(OggComments::pictureComments(*comments), QList<QByteArray>{cover});
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(OggCommentsTest)
#include "tst_ogg_comments.moc"
