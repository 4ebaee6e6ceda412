/*
 * Checks that ImageFileDialog answers with the file picked in a Qt file dialog, or with nothing
 * when the dialog is cancelled. It also checks that the dialog offers exactly the image filter. A
 * zero-length timer finds the open dialog and answers it while the test waits on the task.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "infrastructure/shared/views/image_file_dialog.h"
#include "support/wait_for_task.h"

class ImageFileDialogTest : public QObject {
    Q_OBJECT
private:
    // Answers the dialog once it is open: picks `path`, or cancels when it is empty.
    static void answerDialog(const QString& path, QStringList* filters) {
        // Runs once the event loop turns. If no visible QFileDialog exists yet, it schedules
        // itself again, so it keeps polling until the dialog opens. The filters are recorded
        // before the answer is given.
        QTimer::singleShot(0, [path, filters] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (dialog && dialog->isVisible()) {
                    *filters = dialog->nameFilters();
                    if (path.isEmpty()) {
                        dialog->reject();
                    } else {
                        dialog->selectFile(path);
                        static_cast<QDialog*>(dialog)->accept();
                    }
                    return;
                }
            }
            answerDialog(path, filters);
        });
    }

private Q_SLOTS:
    // Without native dialogs the dialog is a QFileDialog widget, which topLevelWidgets can find.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void answersTheChosenImageOrNothing_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void answersTheChosenImageOrNothing() {
        QFETCH(bool, choose);
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("logo.png"));
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        QStringList filters;
        // The answer is queued before the task starts, so it is already waiting when waitFor spins
        // the event loop.
        answerDialog(choose ? image : QString(), &filters);
        ImageFileDialog chooser;
        const std::optional<PickedFile> picked = TestTasks::waitFor(chooser.chooseImageFile());
        QCOMPARE(filters, QStringList{ImageFileDialog::imageFilter()});
        QCOMPARE(picked.has_value(), choose);
        if (choose) {
            QCOMPARE(picked->path, image);
        }
    }
};

QTEST_MAIN(ImageFileDialogTest)
#include "tst_image_file_dialog.moc"
