/*
 * Checks MediaFileDialog. The filter text must list each extension in lower and upper case.
 * pickMediaFile must return a task at once, with a modal, single-file dialog already shown.
 * Accepting that dialog later yields the chosen path, and rejecting it yields nothing.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "infrastructure/shared/views/media_file_dialog.h"
#include "support/wait_for_task.h"

// Lets std::optional<QString> be stored in a QVariant.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The first visible QFileDialog among the top-level widgets, or null when none is open.
QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}
}  // namespace

class MediaFileDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void filterListsBothCases() {
        QCOMPARE(MediaFileDialog::filterFor({"mp4", "mkv"}), "Media (*.mp4 *.MP4 *.mkv *.MKV)");
    }

    // The dialog opens without a nested loop: the call comes back at once with the dialog
    // shown, and the answer arrives when the user closes it.
    void answersThePickedFileWithoutBlocking_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void answersThePickedFileWithoutBlocking() {
        QFETCH(bool, choose);
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);

        // Should the call block in a loop of its own, this ends it so the test fails instead
        // of hanging.
        bool blocked = false;
        // If pickMediaFile ran a nested loop, this timer would fire inside it after five seconds.
        // It would then set blocked and reject the dialog, so that loop returns.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&blocked] {
            blocked = true;
            if (QFileDialog* dialog = openDialog()) {
                dialog->reject();
            }
        });
        watchdog.start(5000);

        MediaFileDialog picker;
        QCoro::Task<std::optional<QString>> picking = picker.pickMediaFile({"mp4", "mov"});
        // Stopped as soon as the call returns, so it cannot fire later while the test drives the
        // dialog.
        watchdog.stop();
        QVERIFY(!blocked);
        QFileDialog* dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->nameFilters(), QStringList{"Media (*.mp4 *.MP4 *.mov *.MOV)"});
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        if (choose) {
            dialog->selectFile(clip);
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
        // The answer is delivered only once waitFor runs the event loop.
        const std::optional<QString> picked = TestTasks::waitFor(std::move(picking));
        QCOMPARE(picked, choose ? std::optional<QString>(clip) : std::nullopt);
        // Polls until the dialog has gone, so no dialog is left open for the next row.
        QTRY_VERIFY(!openDialog());
    }
};

QTEST_MAIN(MediaFileDialogTest)
#include "tst_media_file_dialog.moc"
