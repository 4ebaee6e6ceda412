#pragma once

#include <QObject>
#include <QStringList>

class PreferenceStore;

// The links the user downloaded from, newest first, at most 12 distinct ones (compared
// trimmed and case-insensitively), kept in the preference "desktop_link_history". Every
// change writes the whole list first and only then replaces the list in memory, so a failed
// write (it throws) changes nothing.
class DesktopLinkHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimit = 12;
    static inline const QString kPreferenceKey = QStringLiteral("desktop_link_history");

    explicit DesktopLinkHistory(PreferenceStore& store, QObject* parent = nullptr);

    const QStringList& links() const { return m_links; }

    // Reads the stored list as it is (no filter, no limit).
    void load();
    // An http(s) URL with a host, after trimming.
    static bool isSupportedLink(const QString& text);
    // Puts a supported link first, drops its older forms and keeps 12.
    void capture(const QString& link);
    // Drops every entry equal to `link` (exact comparison).
    void remove(const QString& link);
    void clear();

Q_SIGNALS:
    void changed();

private:
    void save(const QStringList& links);
    PreferenceStore& store() const { return m_store; }

    PreferenceStore& m_store;
    QStringList m_links;
};
