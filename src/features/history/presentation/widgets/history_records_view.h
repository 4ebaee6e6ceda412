#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>

#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_layout.h"

// The scrolling collection of history cards in the list, row-grid or masonry layout. Cards
// are kept per record id across updates, so each keeps its players and open previews; a
// change of layout or of the column count builds them anew.
class HistoryRecordsView : public QScrollArea {
    Q_OBJECT
public:
    struct Records {
        QList<DownloadHistoryModel> downloads;
        QStringList selectedIds;
        bool isSelectionMode = false;
    };

    explicit HistoryRecordsView(QWidget* parent = nullptr);

    void setLayoutChoice(const HistoryLayoutChoice& choice);
    HistoryLayoutChoice layoutChoice() const { return m_choice; }
    void setRecords(const Records& records);
    void setOnOpenEditor(std::function<void(const DownloadHistoryModel&)> callback);
    // Prepares every new card (retry, gestures) before it is shown.
    void setCardSetup(std::function<void(HistoryItem*)> setup) { m_cardSetup = std::move(setup); }

    // In record order.
    QList<HistoryItem*> cards() const;
    HistoryItem* card(const QString& id) const { return m_cards.value(id); }
    // The laid-out place of every card in the scrolled content.
    QRect cardGeometry(const QString& id) const;
    // The width of the cards' area (at most 1180 - padding).
    int contentWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void relayout();

    HistoryLayoutChoice m_choice;
    Records m_records;
    std::function<void(const DownloadHistoryModel&)> m_onOpenEditor;
    std::function<void(HistoryItem*)> m_cardSetup;
    QWidget* m_canvas = nullptr;
    QHash<QString, QPointer<HistoryItem>> m_cards;
    QStringList m_order;
    bool m_relayoutQueued = false;
};
