#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// The platform's file-open dialog for one media file, filtered by extensions. The UI layer
// provides the real one; tests hand in a fake.
class MediaFilePicker {
public:
    virtual ~MediaFilePicker() = default;
    // `extensions` in lower case without the dot; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickMediaFile(QStringList extensions) = 0;
};
