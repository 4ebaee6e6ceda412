#include "platform/desktop/xdg_folder_opener.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include "platform/core/child_environment.h"
#include "platform/core/next_emission.h"

namespace {
using Type = OpenFolderResult::Type;

constexpr int kNotFound = 2;
constexpr int kNoTool = 3;
constexpr qsizetype kMessageLimit = 300;

// Turns the two ways a run can end (it ran and exited, or it never started) into one signal.
class ProcessAnswer : public QObject {
    Q_OBJECT
public:
    explicit ProcessAnswer(QProcess* process) : QObject(process) {
        connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            Q_EMIT answered(true, status == QProcess::NormalExit ? code : -1);
        });
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                Q_EMIT answered(false, -1);
            }
        });
    }

Q_SIGNALS:
    void answered(bool started, int exitCode);
};

QString errorText(QProcess* process) {
    QString text = QString::fromUtf8(process->readAllStandardError()).simplified();
    if (text.size() > kMessageLimit) {
        text = text.left(kMessageLimit);
    }
    return text;
}
}  // namespace

XdgFolderOpener::XdgFolderOpener(QString program, std::chrono::milliseconds answerTimeout)
    : m_program(std::move(program)), m_answerTimeout(answerTimeout) {}

OpenFolderResult XdgFolderOpener::resultForExitCode(int exitCode, const QString& errorOutput) {
    switch (exitCode) {
        case 0:
            return {Type::done, {}};
        case kNotFound:
            return {Type::fileNotFound, errorOutput};
        case kNoTool:
            return {Type::noAppToOpen, errorOutput};
        default:
            return {Type::error, errorOutput};
    }
}

QCoro::Task<OpenFolderResult> XdgFolderOpener::open(QString path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        co_return OpenFolderResult{Type::fileNotFound, {}};
    }
    if (!info.isReadable() || (info.isDir() && !info.isExecutable())) {
        co_return OpenFolderResult{Type::permissionDenied, {}};
    }

    auto* process = new QProcess();
    process->setProgram(m_program);
    // The absolute path: never read as an option, whatever the folder is called.
    process->setArguments({info.absoluteFilePath()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessEnvironment(ChildEnvironment::clean());
    auto* answer = new ProcessAnswer(process);
    process->start();
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        // Reported during start(), before anyone could wait for it.
        const QString message = process->errorString();
        process->deleteLater();
        co_return OpenFolderResult{Type::noAppToOpen, message};
    }
    const auto outcome = co_await nextEmission(answer, &ProcessAnswer::answered, m_answerTimeout);

    if (!outcome) {
        // Still running: the browser is up and the opener waits for it. Let it end alone (it
        // may have ended just as the time ran out).
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        } else {
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        }
        co_return OpenFolderResult{Type::done, {}};
    }
    const auto [started, exitCode] = *outcome;
    const QString message = started ? errorText(process) : process->errorString();
    process->deleteLater();
    if (!started) {
        co_return OpenFolderResult{Type::noAppToOpen, message};
    }
    co_return resultForExitCode(exitCode, message);
}

#include "xdg_folder_opener.moc"
