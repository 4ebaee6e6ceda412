#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// Opens a shared library with a large tree of dependencies one library at a time, leaves first.
//
// While dlopen() maps and relocates new objects, the dynamic loader holds the lock that every
// pthread_create() in the process takes to set up the new thread's TLS (glibc 2.34 and later).
// One dlopen() of a tree like libavformat's (some 130 libraries) holds it for 0.15-0.3 s, and a
// UI thread that starts a thread meanwhile (a thread pool growing, the raster engine's fill
// helpers) stalls for as long. Opened step by step, the lock is held for one library at a time.
class StepwiseLibraryLoader {
public:
    // The libraries that opening `soname` would load, dependencies before their dependents and
    // `soname` itself last. Libraries already loaded, and their dependencies, are left out; a
    // library whose file is not found is left out with its dependencies (dlopen() then loads
    // them with the one that needs them). Empty when `soname` is loaded already.
    static QList<QByteArray> loadOrder(const QByteArray& soname);

    // dlopen(soname, flags) after opening each library of loadOrder() before it with the same
    // flags. A step that fails is skipped (the final dlopen() loads what it needed); the result
    // and dlerror() are those of the final dlopen(). `afterStep` is told of each step's library.
    static void* open(const QByteArray& soname, int flags,
                      const std::function<void(const QByteArray&)>& afterStep = {});

    // The DT_NEEDED entries of the ELF shared object at `path`; empty when it is not one.
    static QList<QByteArray> neededOf(const QString& path);
};
