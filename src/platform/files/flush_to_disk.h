#pragma once

#include <QCoroTask>
#include <QString>

// Writes `file` and then the folder that holds it through to the disk (FileSystem::flush, then
// flushFolder) on a worker thread, so that a power cut after the next step still finds the
// whole file under its name: before a file is published under a name, and before the file it
// replaces is deleted. Throws the FileSystemError on the caller's thread.
QCoro::Task<> flushFileAndFolder(QString file);

class FileSystem;
// The same through `fileSystem` (which outlives the flush).
QCoro::Task<> flushFileAndFolder(FileSystem& fileSystem, QString file);
