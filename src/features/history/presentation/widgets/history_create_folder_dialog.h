#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// Asks for a folder name in a modal dialog over the window of `context`. Completes with the
// typed name without surrounding white space when the user confirms a non-blank name, and
// with nothing on cancel, a click outside the dialog or Escape. Without a title, action label
// or initial value the dialog reads as "new folder".
QCoro::Task<std::optional<QString>> showHistoryCreateFolderDialog(
    QWidget* context, std::optional<QString> title = std::nullopt,
    std::optional<QString> actionLabel = std::nullopt, std::optional<QString> initialValue = std::nullopt);
