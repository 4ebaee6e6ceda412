#pragma once

#include <QString>

// The name a run of this process is to publish its output under, while the run lives. Names
// made of a time stamp ("edited_<ms>.mp4") meet when two runs begin in the same millisecond
// (two windows, two quick exports): each would write, prove and publish under the other's
// name. A name held here, or one a file already has, is passed over for the next stamp, so
// every run ends with a name of its own and the form of the name stays the same.
//
// The claim is let go when the object goes; the file it names is the run's (or its caller's)
// from then on. Runs on any thread may take names; one object belongs to one run.
class OutputNameClaim {
public:
    OutputNameClaim() = default;
    ~OutputNameClaim();
    OutputNameClaim(const OutputNameClaim&) = delete;
    OutputNameClaim& operator=(const OutputNameClaim&) = delete;

    // `folder`/<prefix><stamp><extension> for the first stamp from `nowMs` on that no live
    // claim holds and no file (nor a link to nowhere) has; claimed for this object, in place
    // of any name it held before.
    QString take(const QString& folder, const QString& prefix, qint64 nowMs, const QString& extension);
    // The next free name after the one held, for an output whose name a file took during the
    // run (another instance's); empty before take().
    QString takeNext();
    // The name held; empty when none.
    const QString& path() const { return m_path; }

    // Whether a live run of this process holds `path`.
    static bool isClaimed(const QString& path);

private:
    void release();

    QString m_path;
    QString m_folder;
    QString m_prefix;
    QString m_extension;
    qint64 m_stamp = 0;
};
