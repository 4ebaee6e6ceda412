#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A program named ffmpeg first on PATH while the object lives; ffprobe stays the real one.
// `body` is a shell script; kLastArgument sets $last to the output path.
class StubFfmpeg {
public:
    static constexpr const char* kLastArgument = "for a; do last=\"$a\"; done\n";

    explicit StubFfmpeg(const QString& body) : m_savedPath(qgetenv("PATH")) {
        const QString path = m_dir.path() + QStringLiteral("/ffmpeg");
        QFile script(path);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n" + body.toUtf8());
            script.close();
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_savedPath);
    }
    ~StubFfmpeg() { qputenv("PATH", m_savedPath); }
    StubFfmpeg(const StubFfmpeg&) = delete;
    StubFfmpeg& operator=(const StubFfmpeg&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};
