#pragma once

#include <QString>

// What a log line may carry. Every line the Logger writes passes through redact(), and a
// writer that splits text into lines (the request logger's boxes) redacts before it splits,
// so a secret or a password never survives in two halves.
namespace LogText {
// Registers a secret under `name`, replacing the one registered before under that name; a
// blank value only forgets it. Its plain, JSON-escaped and percent-encoded forms are masked.
void setSecret(const QString& name, const QString& value);

// `text` with every registered secret replaced by "***" and the user-info of every URL
// ("https://user:pass@host/...") replaced by "***".
QString redact(const QString& text);

// At most `limit` characters of `text`; a longer one is cut and says how long it was.
QString head(const QString& text, qsizetype limit);
}  // namespace LogText
