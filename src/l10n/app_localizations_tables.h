#pragma once

#include <QString>

#include <memory>

class AppLocalizations;

// A new table for a canonical language code, or nullptr when the catalogue has no table for it.
// Generated together with the tables.
std::unique_ptr<AppLocalizations> createAppLocalizationsTable(const QString& code);
