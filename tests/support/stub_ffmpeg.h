#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>
#include <optional>

#include "platform/ffmpeg/ffmpeg_session_manager.h"

// A program named ffmpeg first on PATH while the object lives. `body` is a shell script;
// kLastArgument sets $last to the output path. Media are read as the app reads them (in-process)
// unless `ffprobeBody` is given: then a stub ffprobe is put beside it and the process-wide
// session manager probes with ffprobe until the object goes.
class StubFfmpeg {
public:
    static constexpr const char* kLastArgument = "for a; do last=\"$a\"; done\n";

    explicit StubFfmpeg(const QString& body, std::optional<QString> ffprobeBody = std::nullopt)
        : m_savedPath(qgetenv("PATH")), m_savedMethod(FFmpegSessionManager::instance().probeMethod()) {
        writeScript(QStringLiteral("ffmpeg"), body);
        if (ffprobeBody) {
            writeScript(QStringLiteral("ffprobe"), *ffprobeBody);
            FFmpegSessionManager::instance().setProbeMethod(FFmpegSessionManager::ProbeMethod::FFprobe);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_savedPath);
    }
    ~StubFfmpeg() {
        // A probe a finished download left reading (an HLS input read in-process) may still be
        // opening connections, and libavformat reads the environment as it does: changing PATH
        // under it is a data race. Stop such probes and let them return first.
        FFmpegSessionManager::instance().endAll();
        QThreadPool::globalInstance()->waitForDone();
        qputenv("PATH", m_savedPath);
        FFmpegSessionManager::instance().setProbeMethod(m_savedMethod);
    }
    StubFfmpeg(const StubFfmpeg&) = delete;
    StubFfmpeg& operator=(const StubFfmpeg&) = delete;

private:
    void writeScript(const QString& name, const QString& body) {
        const QString path = m_dir.path() + u'/' + name;
        QFile script(path);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n" + body.toUtf8());
            script.close();
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
    FFmpegSessionManager::ProbeMethod m_savedMethod;
};
