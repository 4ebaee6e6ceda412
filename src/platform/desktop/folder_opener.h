#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

// What came of asking the system to open a folder with its default application.
struct OpenFolderResult {
    enum class Type { done, fileNotFound, noAppToOpen, permissionDenied, error };

    Type type = Type::done;
    // The opener's own words for an error; may be empty.
    QString message;

    bool operator==(const OpenFolderResult&) const = default;
};

// Opens a folder in the user's file browser. Process-wide; tests install a fake.
class FolderOpener {
public:
    virtual ~FolderOpener() = default;

    // Completes once the system has answered; never throws for a refusal, only reports it.
    virtual QCoro::Task<OpenFolderResult> open(QString path) = 0;

    // The process-wide opener: an XdgFolderOpener unless another was installed.
    static FolderOpener& instance();
    static void setInstance(std::shared_ptr<FolderOpener> opener);
};
