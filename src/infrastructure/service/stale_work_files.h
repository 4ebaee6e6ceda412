#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// What a run that died (a kill, a crash, a power cut) leaves behind: staged FFmpeg outputs
// beside their targets in the documents folder, and work files, overlay images and unsaved
// gallery results in the private temporary folder, Save's partial copies in the documents
// folder. Only names the application itself makes are touched; anything else in those folders
// stays, and so does every file its owner still holds (WorkFileLocks): another instance with
// its own data folder may share these folders and be running.
namespace StaleWorkFiles {

// Whether `fileName` is such a leftover in the documents folder / the temporary folder.
bool isDocumentsLeftover(const QString& fileName);
bool isTemporaryLeftover(const QString& fileName);

// Deletes the leftovers nobody holds directly inside the two folders (not below them) and
// answers the paths it deleted. Runs on a worker thread; only the instance that holds the data
// folder's lock calls it, before any run of its own has started.
QCoro::Task<QStringList> sweep(QString documentsDir, QString temporaryDir);

}  // namespace StaleWorkFiles
