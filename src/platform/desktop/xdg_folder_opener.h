#pragma once

#include <chrono>

#include "platform/desktop/folder_opener.h"

// Opens a folder through the freedesktop opener: `xdg-open <path>`, run as an argument list
// (no shell). Before running it, a folder that is missing or that the user may not enter is
// reported as such. xdg-open's exit status tells the rest: 2 the path was not found, 3 no
// application or tool could open it, any other failure is an error carrying what it wrote
// to standard error. A program that cannot be started counts as no application.
//
// Some desktops keep xdg-open running while the file browser is open: when it has not
// answered within `answerTimeout` the folder counts as opened and the program is left to end
// on its own.
class XdgFolderOpener : public FolderOpener {
public:
    explicit XdgFolderOpener(QString program = QStringLiteral("xdg-open"),
                             std::chrono::milliseconds answerTimeout = std::chrono::seconds(10));

    QCoro::Task<OpenFolderResult> open(QString path) override;

    // The result that an exit code of the opener stands for.
    static OpenFolderResult resultForExitCode(int exitCode, const QString& errorOutput);

private:
    QString m_program;
    std::chrono::milliseconds m_answerTimeout;
};
