#pragma once

#include "arb_catalogue.h"

#include <QString>
#include <QStringList>

// Writes the C++ sources of a checked catalogue: the abstract AppLocalizations, one table class per
// language, the table factory used by the lookup and the index of all messages. A file whose content
// is unchanged is not rewritten, so an edit of one message file recompiles only what it changes.
class CatalogueWriter {
public:
    explicit CatalogueWriter(const ArbCatalogue& catalogue) : m_catalogue(catalogue) {}

    // Writes into `directory` (created when missing); problems are appended to `errors`.
    bool write(const QString& directory, QStringList& errors) const;

private:
    QByteArray baseHeader() const;
    QByteArray tableHeader(const MessageTable& table) const;
    QByteArray tableSource(const MessageTable& table) const;
    QByteArray factorySource() const;
    QByteArray indexSource() const;

    const ArbCatalogue& m_catalogue;
};
