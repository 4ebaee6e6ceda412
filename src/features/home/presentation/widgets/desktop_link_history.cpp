/*
 * Keeps the recent download links both in memory and in the preference store. load reads the
 * stored list. capture, remove and clear each build a new list and pass it to save, which writes
 * it, replaces the in-memory list and emits changed.
 */
#include "features/home/presentation/widgets/desktop_link_history.h"

#include <QUrl>

#include "platform/preferences/preference_store.h"

DesktopLinkHistory::DesktopLinkHistory(PreferenceStore& store, QObject* parent)
    : QObject(parent), m_store(store) {}

void DesktopLinkHistory::load() {
    // A missing preference gives an empty list; changed is emitted either way.
    m_links = store().getStringList(kPreferenceKey).value_or(QStringList{});
    Q_EMIT changed();
}

bool DesktopLinkHistory::isSupportedLink(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void DesktopLinkHistory::capture(const QString& link) {
    const QString trimmed = link.trimmed();
    if (!isSupportedLink(trimmed)) {
        return;
    }
    const QString folded = trimmed.toLower();
    QStringList next{trimmed};
    for (const QString& entry : m_links) {
        if (entry.trimmed().toLower() != folded) {
            next << entry;
        }
    }
    // mid(0, kLimit) keeps the first 12 entries; a shorter list is kept whole.
    save(next.mid(0, kLimit));
}

void DesktopLinkHistory::remove(const QString& link) {
    QStringList next = m_links;
    next.removeAll(link);
    save(next);
}

void DesktopLinkHistory::clear() {
    save({});
}

void DesktopLinkHistory::save(const QStringList& links) {
    store().setValue(kPreferenceKey, links);
    m_links = links;
    Q_EMIT changed();
}
