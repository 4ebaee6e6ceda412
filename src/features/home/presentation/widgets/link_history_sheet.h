#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "infrastructure/shared/views/side_sheet_surface.h"

class QScrollArea;
class QVBoxLayout;

// The side sheet of remembered links: a header with "clear all", and the links newest first,
// each of which can be put back into the link field or removed. The sheet works on its own
// copy of the list, taken when it opens: removing and clearing change the stored list first
// (through the actions) and then this copy; an action that throws leaves the copy as it was.
class LinkHistorySheet : public SideSheetSurface {
    Q_OBJECT
public:
    struct Actions {
        // Reuses a link; `entry` is the pressed entry (it may be gone when the action resumes).
        std::function<QCoro::Task<>(QPointer<QWidget> entry, QString link)> use;
        // Stores the list without every entry equal to the link.
        std::function<QCoro::Task<>(QString link)> remove;
        // Stores an empty list.
        std::function<QCoro::Task<>()> clear;
    };

    LinkHistorySheet(QStringList links, Actions actions, QWidget* parent = nullptr);

    const QStringList& links() const { return m_links; }
    // The entry views in list order, and the clear-all button (null while the list is empty).
    QList<QWidget*> entries() const;
    QWidget* clearAllButton() const { return m_clearAll; }
    QWidget* emptyState() const { return m_empty; }

    // The actions behind the entries' and the header's buttons.
    QCoro::Task<> removeLink(QString link);
    QCoro::Task<> clearLinks();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QWidget* buildEntry(const QString& link, QWidget* parent);

    QStringList m_links;
    Actions m_actions;
    QVBoxLayout* m_headerSlot = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_clearAll;
    QPointer<QWidget> m_empty;
    QPointer<QWidget> m_list;
};
