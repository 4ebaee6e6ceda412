/*
 * A state machine fed with byte blocks. Head gathers bytes up to the blank line, and parseHead
 * then picks a framing and the next state. Body or the chunk states (ChunkSize, ChunkData,
 * ChunkEnd, Trailer) pass body bytes to the sink in place and end in Complete. Malformed input
 * moves to Failed with a reason. Partial heads and partial lines are held across feed calls in
 * m_head and m_line, so a block may split anywhere. connectionClosed settles a body that runs to
 * the connection's end.
 */
#include "platform/network/http_reply_parser.h"

#include <algorithm>

namespace {
bool equalsNoCase(const QByteArray& a, const char* b) {
    return a.compare(QByteArray(b), Qt::CaseInsensitive) == 0;
}
}  // namespace

// Returns the first field whose name matches without regard to case, or an empty array when none
// does.
QByteArray HttpReplyParser::header(const QByteArray& name) const {
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// Failed is terminal: feed returns at once in that state, and no code path leaves it.
void HttpReplyParser::fail(const QString& why) {
    m_state = State::Failed;
    m_failure = why;
}

qint64 HttpReplyParser::feed(const char* data, qint64 size, const BodySink& sink) {
    qint64 used = 0;
    // The loop continues while bytes remain; a state that only changes state without consuming
    // bytes just goes round again.
    while (used < size) {
        switch (m_state) {
            case State::Head: {
                used += feedHead(data + used, size - used);
                if (m_state != State::Head) {
                    return used;  // the caller looks at the head first
                }
                break;
            }
            case State::Body: {
                // For UntilClose every remaining byte is body; for Length the take is capped, so
                // bytes past the body stay unused. Example: 100 bytes fed with 30 remaining gives
                // the sink 30, the state becomes Complete, and feed returns 30.
                qint64 take = size - used;
                if (m_framing == Framing::Length) {
                    take = std::min(take, m_remaining);
                    m_remaining -= take;
                }
                m_bodyReceived += take;
                // Bytes are counted as received before the sink runs, even when it answers false,
                // so contentLength keeps equal to m_remaining plus m_bodyReceived.
                const bool more = sink(data + used, take);
                used += take;
                if (m_framing == Framing::Length && m_remaining == 0) {
                    m_state = State::Complete;
                }
                if (!more) {
                    return used;
                }
                break;
            }
            case State::ChunkSize: {
                // A false return means either the line is still partial, with all bytes used so
                // the loop ends, or the parser failed, in which case the next pass returns.
                if (!takeLine(data, size, used)) {
                    break;
                }
                QByteArray sizeText = m_line;
                m_line.clear();
                if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0) {
                    sizeText.truncate(semicolon);  // chunk extensions carry nothing for us
                }
                bool ok = false;
                // The size is hex, with at most 15 digits so it fits a qint64. Example:
                // "1a;name=x" is cut to "1a" and gives 26.
                const qint64 chunk = sizeText.trimmed().toLongLong(&ok, 16);
                if (!ok || chunk < 0 || sizeText.trimmed().size() > 15) {
                    fail(QStringLiteral("Invalid chunk size"));
                    return used;
                }
                m_remaining = chunk;
                // A zero-size chunk ends the data; the trailer lines that follow are read until an
                // empty one.
                m_state = chunk == 0 ? State::Trailer : State::ChunkData;
                break;
            }
            case State::ChunkData: {
                // Only the current chunk's bytes go to the sink; the line end after them is read
                // in ChunkEnd.
                const qint64 take = std::min(size - used, m_remaining);
                m_remaining -= take;
                m_bodyReceived += take;
                const bool more = sink(data + used, take);
                used += take;
                if (m_remaining == 0) {
                    m_state = State::ChunkEnd;
                }
                if (!more) {
                    return used;
                }
                break;
            }
            case State::ChunkEnd: {
                if (!takeLine(data, size, used)) {
                    break;
                }
                const bool empty = m_line.isEmpty();
                m_line.clear();
                // The line right after a chunk's data must be empty (CRLF or a bare LF); anything
                // else means the sizes and the data do not agree.
                if (!empty) {
                    fail(QStringLiteral("Invalid chunk end"));
                    return used;
                }
                m_state = State::ChunkSize;
                break;
            }
            case State::Trailer: {
                if (!takeLine(data, size, used)) {
                    break;
                }
                // Trailer fields are discarded, not added to the headers; the empty line completes
                // the reply.
                const bool empty = m_line.isEmpty();
                m_line.clear();
                if (empty) {
                    m_state = State::Complete;
                }
                break;
            }
            case State::Complete:
            case State::Failed:
                return used;
        }
    }
    return used;
}

// Appends up to the next LF, or the whole rest, to m_line and moves used past that LF. A line over
// 8 KiB fails even while still partial. Example: "1a\r\n" moves used past the LF and leaves "1a"
// once the CR is dropped.
bool HttpReplyParser::takeLine(const char* data, qint64 size, qint64& used) {
    const char* start = data + used;
    const char* end = data + size;
    const char* newline = std::find(start, end, '\n');
    m_line.append(start, newline - start);
    used = newline == end ? size : (newline - data) + 1;
    if (m_line.size() > 8 * 1024) {
        fail(QStringLiteral("Invalid chunk header"));
        return false;
    }
    if (newline == end) {
        return false;
    }
    if (m_line.endsWith('\r')) {
        m_line.chop(1);
    }
    return true;
}

qint64 HttpReplyParser::feedHead(const char* data, qint64 size) {
    // The head ends with an empty line; only this call's bytes (and 3 before) can hold it.
    const qsizetype before = m_head.size();
    // Only room bytes are appended, so m_head stays within kHeadLimit. Example: with 60 KiB held
    // and 10 KiB fed, 4 KiB is taken, and without a blank line the head fails at 64 KiB.
    const qint64 room = kHeadLimit - before;
    m_head.append(data, std::min(size, room));
    qsizetype end = -1;
    qsizetype endLength = 0;
    // Looks for an LF followed by LF or CRLF. Starting three bytes back catches an end split
    // across calls, such as "\r\n" ending one block and "\r\n" starting the next.
    for (qsizetype i = std::max<qsizetype>(0, before - 3); i < m_head.size(); ++i) {
        if (m_head[i] != '\n') {
            continue;
        }
        if (i + 1 < m_head.size() && m_head[i + 1] == '\n') {
            end = i;
            endLength = 2;
            break;
        }
        if (i + 2 < m_head.size() && m_head[i + 1] == '\r' && m_head[i + 2] == '\n') {
            end = i;
            endLength = 3;
            break;
        }
    }
    if (end < 0) {
        if (m_head.size() >= kHeadLimit) {
            fail(QStringLiteral("The reply's header is too large"));
        }
        return std::min(size, room);
    }
    // Counts only this call's bytes: the end of the blank line minus what was already held.
    // Example: 10 bytes held and an end found at 40 with length 3 gives 33.
    const qint64 used = end + endLength - before;
    const QByteArray head = m_head.left(end);
    m_head.clear();
    if (!parseHead(head)) {
        return used;
    }
    // After an interim reply the state is still Head and m_head is empty, so the rest of the block
    // is read as the next head. A 101 is taken as final.
    if (m_status >= 100 && m_status < 200 && m_status != 101) {
        m_headers.clear();  // an interim reply: the real one follows
        m_status = 0;
        m_reason.clear();
        return used + feedHead(data + used, size - used);
    }
    return used;
}

bool HttpReplyParser::parseHead(const QByteArray& head) {
    // Lines are split at LF only; header lines lose their CR below, and trimmed() removes it from
    // the status line.
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    // "HTTP/1.1 200 OK": the version, a three-digit status, an optional reason.
    const qsizetype firstSpace = statusLine.indexOf(' ');
    if (!statusLine.startsWith("HTTP/") || firstSpace < 0) {
        fail(QStringLiteral("Not an HTTP reply"));
        return false;
    }
    const QByteArray rest = statusLine.mid(firstSpace + 1);
    const qsizetype secondSpace = rest.indexOf(' ');
    bool ok = false;
    const QByteArray code = secondSpace < 0 ? rest : rest.left(secondSpace);
    m_status = code.toInt(&ok);
    // The code must be exactly three digits and at least 100. Example: "HTTP/1.1 200 OK" gives 200
    // with reason "OK", while "HTTP/1.1 20" fails.
    if (!ok || code.size() != 3 || m_status < 100) {
        fail(QStringLiteral("Not an HTTP reply"));
        return false;
    }
    m_reason = secondSpace < 0 ? QByteArray() : rest.mid(secondSpace + 1).trimmed();
    m_headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A folded line is joined to the previous field's value with one space; one before any
        // field falls through to the colon check.
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t') && !m_headers.isEmpty()) {
            m_headers.last().second += ' ' + line.trimmed();  // an obsolete folded line
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Lines with no colon, or with one at the start, are skipped rather than failing the
        // reply.
        if (colon <= 0) {
            continue;
        }
        m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (m_status >= 100 && m_status < 200 && m_status != 101) {
        return true;
    }

    m_bodyReceived = 0;
    m_remaining = 0;
    const QByteArray transferEncoding = header("Transfer-Encoding").trimmed();
    const QByteArray lengthText = header("Content-Length");
    // Precedence: no body for HEAD, 204, 304 and 101; then Transfer-Encoding over Content-Length;
    // then Content-Length; else the body runs until close. Only the first Content-Length field is
    // read.
    if (m_headRequest || m_status == 204 || m_status == 304 || m_status == 101) {
        m_framing = Framing::None;
    } else if (!transferEncoding.isEmpty()) {
        // Chunked only when it is the last coding; otherwise the end of the connection
        // ends the body.
        const QList<QByteArray> codings = transferEncoding.split(',');
        // Example: "gzip, chunked" is Chunked, and "chunked, gzip" is UntilClose.
        m_framing =
            equalsNoCase(codings.last().trimmed(), "chunked") ? Framing::Chunked : Framing::UntilClose;
    } else if (!lengthText.isEmpty()) {
        // Repeated fields ("10, 10") must agree.
        qint64 length = -1;
        for (const QByteArray& part : lengthText.split(',')) {
            bool valid = false;
            const qint64 value = part.trimmed().toLongLong(&valid);
            // Example: "10, 10" gives 10, while "10, 12", "abc" or a trailing comma ("10,") fail.
            if (!valid || value < 0 || (length >= 0 && value != length)) {
                fail(QStringLiteral("Invalid Content-Length"));
                return false;
            }
            length = value;
        }
        m_framing = Framing::Length;
        m_remaining = length;
    } else {
        m_framing = Framing::UntilClose;
    }
    switch (m_framing) {
        case Framing::None:
            m_state = State::Complete;
            break;
        case Framing::Length:
            // A zero length completes at once, so feed never enters Body with nothing to take.
            m_state = m_remaining == 0 ? State::Complete : State::Body;
            break;
        case Framing::Chunked:
            m_state = State::ChunkSize;
            break;
        case Framing::UntilClose:
            m_state = State::Body;
            break;
    }
    return true;
}

void HttpReplyParser::connectionClosed() {
    // Does nothing once the reply is Complete or Failed. The failure text tells a close before any
    // head byte from a close partway through the reply.
    if (m_state == State::Body && m_framing == Framing::UntilClose) {
        m_state = State::Complete;
    } else if (m_state != State::Complete && m_state != State::Failed) {
        fail(m_state == State::Head && m_head.isEmpty()
                 ? QStringLiteral("Connection closed")
                 : QStringLiteral("Connection closed before the reply was whole"));
    }
}
