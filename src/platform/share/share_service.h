#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What the user can do with shared files on this desktop, which has no system share sheet.
enum class ShareTarget {
    openWithDefaultApp,  // the file's default application
    showInFolder,        // the file manager with the file selected
    copyToClipboard,     // the files as a URI list on the clipboard
    email,               // a new mail with the files attached
};

// One share: the files (absolute paths), an optional MIME type and subject, and the view
// that asks (the chooser opens in its window).
struct ShareRequest {
    QStringList files;
    QString mimeType;
    QString subject;
    QPointer<QObject> origin;
};

struct ShareResult {
    enum class Status {
        success,      // the chosen target ran
        dismissed,    // the user chose nothing
        unavailable,  // nothing could be shared, or the chosen target failed
    };
    Status status = Status::dismissed;
    std::optional<ShareTarget> target;
    bool operator==(const ShareResult&) const = default;
};

// The share sheet: lets the user pick a target for the files and runs it. Process-wide;
// tests install a fake.
class ShareService {
public:
    virtual ~ShareService() = default;

    // Completes once the user chose (and the target ran) or dismissed the choice.
    virtual QCoro::Task<ShareResult> share(ShareRequest request) = 0;

    // The installed service; without one, a desktop service that has no chooser and so
    // answers every request as unavailable.
    static ShareService& instance();
    static void setInstance(std::shared_ptr<ShareService> service);
};
