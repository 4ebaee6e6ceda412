#pragma once

#include <QString>

#include <span>

class AppLocalizations;

// One key of the catalogue with the member that answers it, so that every message of a table can
// be read without naming the keys (data checks, tools).
struct MessageCatalogueEntry {
    enum class Kind { Plain, Integer, Text, Plural };

    const char* key;
    Kind kind;
    const char* parameter;  // empty for a plain message
    QString (AppLocalizations::*plain)() const;
    QString (AppLocalizations::*withInteger)(int) const;  // Integer and Plural
    QString (AppLocalizations::*withText)(const QString&) const;
};

// All keys in the order of the English message file. Generated together with the tables.
std::span<const MessageCatalogueEntry> messageCatalogueEntries();
