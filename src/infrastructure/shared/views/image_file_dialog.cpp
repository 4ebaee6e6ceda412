#include "infrastructure/shared/views/image_file_dialog.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

QString ImageFileDialog::imageFilter() {
    return QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic *.heif *.tif *.tiff)");
}

QCoro::Task<std::optional<PickedFile>> ImageFileDialog::chooseImageFile() {
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageFilter());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return std::nullopt;
    }
    co_return PickedFile{dialog->selectedFiles().constFirst()};
}
