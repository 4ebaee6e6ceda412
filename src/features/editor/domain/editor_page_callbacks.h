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
// Given the path of the file the editor wrote, or nothing when it closes without a result.
// What it throws reaches the editor (as an export error).
using EditorCloseCallback = std::function<QCoro::Task<>(std::optional<QString> outputPath)>;
// The editor hands its back handler over when it starts and an empty one when it goes.
using EditorBackHandlerRegistration = std::function<void(EditorBackHandler handler)>;
