#include "infrastructure/shared/views/image_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include "platform/core/next_emission.h"

QString ImageFileDialog::imageFilter() {
    return QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic *.heif *.tif *.tiff)");
}

QCoro::Task<std::optional<PickedFile>> ImageFileDialog::chooseImageFile() {
    // Deleted once its answer is read: the answer arrives queued and would be lost with the
    // dialog if it deleted itself on close.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageFilter());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->open();
    const std::optional<int> result = co_await nextEmission(dialog.data(), &QFileDialog::finished);
    if (!result || !dialog) {
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (*result != QDialog::Accepted || files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return PickedFile{files.constFirst()};
}
