#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// How an editor embedded in the home screen talks to it.
//
// The back handler: the editor's answer to "may you close?". Idle, it closes at once and
// calls the close callback with nothing; while an export runs it asks the user first.
using EditorBackHandler = std::function<QCoro::Task<>()>;
// The file an export wrote, as the check that proved it read it.
struct EditorOutput {
    QString path;
    qint64 durationMs = 0;  // 0 when not known
    qint64 size = 0;        // bytes; 0 when not known

    EditorOutput() = default;
    // A path alone: length and size are read by whoever needs them.
    EditorOutput(QString outputPath, qint64 duration = 0, qint64 bytes = 0)  // NOLINT: a path is an output
        : path(std::move(outputPath)), durationMs(duration), size(bytes) {}
    bool operator==(const EditorOutput&) const = default;
};

// The path of an output, when there is one.
inline std::optional<QString> outputPathOf(const std::optional<EditorOutput>& output) {
    return output ? std::optional<QString>(output->path) : std::nullopt;
}

// Given the file the editor wrote, or nothing when it closes without a result. What it
// throws reaches the editor (as an export error).
using EditorCloseCallback = std::function<QCoro::Task<>(std::optional<EditorOutput> output)>;
// The editor hands its back handler over when it starts and an empty one when it goes.
using EditorBackHandlerRegistration = std::function<void(EditorBackHandler handler)>;
