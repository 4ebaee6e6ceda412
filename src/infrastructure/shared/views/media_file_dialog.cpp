/*
 * Shows a file-open dialog for one existing file, filtered to the given extensions and starting in
 * the user's movies folder, and awaits its finished signal instead of blocking in exec(). The
 * coroutine opens the dialog, suspends until it finishes, copies out the selection and schedules
 * the dialog's deletion. Cancelling, an empty selection or a dialog destroyed while waiting all
 * give an empty optional.
 */
#include "infrastructure/shared/views/media_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include "platform/core/next_emission.h"

QString MediaFileDialog::filterFor(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) {
        // Each extension is listed in its given and its upper-case spelling, e.g. {"mp4"} gives
        // "*.mp4 *.MP4", so upper-case file names match too.
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    }
    return QStringLiteral("Media (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> MediaFileDialog::pickMediaFile(QStringList extensions) {
    // Deleted once its answer is read: the answer arrives queued.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(filterFor(extensions));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    dialog->open();
    const std::optional<int> result = co_await nextEmission(dialog.data(), &QFileDialog::finished);
    // The QPointer turns null if the dialog was destroyed while the coroutine waited, so it is not
    // touched then.
    if (!result || !dialog) {
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    // The file list was copied out above, before the deletion is scheduled.
    dialog->deleteLater();
    if (*result != QDialog::Accepted || files.isEmpty() || files.constFirst().isEmpty()) {
        co_return std::nullopt;
    }
    co_return files.constFirst();
}
