#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Media and thumbnail URLs arrive from the backend as sent. Only absolute http and https URLs
// with a host are ever fetched, handed to FFmpeg or to a player; anything else (file:, data:,
// a custom scheme, a bare path) counts as no URL at all.
bool isFetchableUrl(const QUrl& url);
bool isFetchableUrl(const QString& url);

// The URL when it is fetchable, else nothing.
std::optional<QString> fetchableUrl(const std::optional<QString>& url);
