#pragma once

#include <QString>

// A real, tiny file system (tmpfs) mounted on a folder while the object lives, for the paths
// that must meet a full disk as a user's would: writes past its size fail with ENOSPC.
// Mounting needs root (CI runs as root); elsewhere isMounted() is false and the test skips.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kibibytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    // Takes up every free block with a file of its own ("filler"), so the next write of any
    // size fails with ENOSPC; true once the disk is full.
    bool fillUp() const;
    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
    bool m_mounted = false;
};
