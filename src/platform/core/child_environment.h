#pragma once

#include <QProcessEnvironment>

// What child processes (ffmpeg, ffprobe, xdg-open, a mail program) are started with.
namespace ChildEnvironment {
// The application's environment without any KLIPVANE_* variable: the request-signing secret
// and the cloud keys are read from there, and no child needs them.
QProcessEnvironment clean();
// Keeps the KLIPVANE_* variables for RuntimeSettings and removes them from the process's own
// environment, so children that libraries start (QDesktopServices' xdg-open, GStreamer's
// helpers) do not inherit them either. Called once at start-up.
void withdrawSecrets();
}  // namespace ChildEnvironment
