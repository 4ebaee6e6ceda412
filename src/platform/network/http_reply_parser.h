#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Reads one HTTP/1.1 reply off a byte stream as it arrives: the head (interim 1xx
// replies skipped), then the body framed by Content-Length, chunked transfer coding or
// the end of the connection. Body bytes are handed out where they lie in the fed block,
// never gathered, so a body of any size costs no memory here.
class HttpReplyParser {
public:
    enum class Framing { None, Length, Chunked, UntilClose };
    using BodySink = std::function<bool(const char* data, qint64 size)>;  // false stops feeding

    // `headRequest`: the reply to a HEAD has no body whatever its fields say.
    explicit HttpReplyParser(bool headRequest = false) : m_headRequest(headRequest) {}

    // Takes bytes from `data`: the head is kept, body bytes go to `sink`. Returns the number
    // of bytes used; fewer than `size` once the reply is complete, has failed, or `sink`
    // said stop. Returns at once after the head is complete so the caller can look at it
    // before any body byte goes out.
    qint64 feed(const char* data, qint64 size, const BodySink& sink);
    // The connection ended: a body framed by the connection's end is complete; any other
    // unfinished reply has failed.
    void connectionClosed();

    bool headComplete() const { return m_state > State::Head; }
    bool isComplete() const { return m_state == State::Complete; }
    bool hasFailed() const { return m_state == State::Failed; }
    QString failure() const { return m_failure; }

    int statusCode() const { return m_status; }
    QByteArray reasonPhrase() const { return m_reason; }
    // Fields in their order, names as sent.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    QByteArray header(const QByteArray& name) const;
    Framing framing() const { return m_framing; }
    // Content-Length of a Length-framed body; -1 otherwise.
    qint64 contentLength() const { return m_framing == Framing::Length ? m_remaining + m_bodyReceived : -1; }
    qint64 bodyReceived() const { return m_bodyReceived; }

    static constexpr qsizetype kHeadLimit = 64 * 1024;

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Complete, Failed };

    qint64 feedHead(const char* data, qint64 size);
    bool parseHead(const QByteArray& head);
    // Collects one line into m_line; true once it is whole (without its line end).
    bool takeLine(const char* data, qint64 size, qint64& used);
    void fail(const QString& why);

    bool m_headRequest = false;
    State m_state = State::Head;
    QByteArray m_head;
    QByteArray m_line;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    Framing m_framing = Framing::None;
    qint64 m_remaining = 0;  // of the body (Length) or of the current chunk
    qint64 m_bodyReceived = 0;
    QString m_failure;
};
