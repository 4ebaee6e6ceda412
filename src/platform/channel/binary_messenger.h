#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

// Carries encoded messages between App and the host, in process, by channel name. The host
// sets one handler per channel; a message is delivered to it queued, and the sender's callback
// receives exactly one answer, queued: the handler's reply, the empty answer ("not
// implemented") when the channel has no handler, or an error envelope when the handler let go
// of its reply without answering.
class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    // Empty bytes mean that nobody answers the message.
    using BinaryReply = std::function<void(const QByteArray& envelope)>;
    using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

    explicit BinaryMessenger(QObject* parent = nullptr);
    ~BinaryMessenger() override;

    // An empty handler removes the channel's handler.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler);
    bool hasMessageHandler(const QString& channel) const;
    void send(const QString& channel, const QByteArray& message, BinaryReply callback);

    // The messenger App's own channels use by default: the engine's. Null before there is one.
    static BinaryMessenger* defaultMessenger();
    static void setDefaultMessenger(BinaryMessenger* messenger);

private:
    QHash<QString, BinaryMessageHandler> m_handlers;
};
