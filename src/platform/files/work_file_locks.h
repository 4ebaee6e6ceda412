#pragma once

#include <QString>
#include <functional>

// The work files this process is using (staged outputs, overlay images, unsaved results,
// partial copies), each held with an flock(2) lock on the file itself. Instances with other
// data folders may share the home, and with it the documents and temporary folders; a start
// of one of them sweeps what dead runs left, and a held file is what tells it that a run is
// still alive. The lock sits on the file, so it follows the file through a rename; the kernel
// drops it when the holder ends in any way, a kill included. Any thread.
namespace WorkFileLocks {

// Makes `path` (an empty file, when missing) and holds it, for a writer that fills it in place
// (ffmpeg with -y, a QFile opened for writing): such writers keep the file, so the hold stays
// on what they write. False when another holder has it or it cannot be made (errno tells
// why).
bool create(const QString& path);
// Holds the existing file at `path`. A file this process already holds under another name
// (a staged output renamed into place) shares that hold, so there is no moment without one.
bool hold(const QString& path);
// Lets go of `path`; the file stays.
void release(const QString& path);
// Whether this process holds the file now at `path` under that name.
bool isHeld(const QString& path);

enum class Removal { removed, missing, held, failed };
// Deletes the file at `path` unless someone holds it: a file this process holds under that
// name is deleted and let go; one held by another process, or by this one under another name,
// stays (`held`). The file is opened for writing where allowed: where flock is emulated by
// byte-range locks (NFSv4), an exclusive lock needs that. Where flock still fails with EBADF,
// a shared byte-range lock (fcntl) tests the hold instead.
Removal removeUnlessHeld(const QString& path);

// Seams for tests, standing in for another process and for the file system; process-wide,
// empty by default. `afterOpen` runs between a file's opening and its locking (where another
// instance's sweep may delete it); `flock` replaces flock(2) (as an NFSv4 mount answers).
struct SystemCalls {
    std::function<void(const QString& path)> afterOpen;
    std::function<int(int fd, int operation)> flock;
};
void setSystemCalls(SystemCalls calls);

}  // namespace WorkFileLocks
