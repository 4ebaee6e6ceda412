#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>

#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_layout.h"

// The scrolling collection of history cards in the list, row-grid or masonry layout. Only
// the cards in or near the visible range exist (a long history would otherwise cost seconds
// and a widget tree per record); the others are placed by their last measured or an estimated
// height. Cards are kept per record id across updates, so each keeps its players and open
// previews; a card with an open preview stays while it is scrolled away. A change of layout or
// of the column count builds the cards anew.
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

    // The cards that exist now (those in or near the visible range, and any with an open
    // preview), in record order.
    QList<HistoryItem*> cards() const;
    HistoryItem* card(const QString& id) const { return m_cards.value(id); }
    int recordCount() const { return int(m_order.size()); }
    // Scrolls the record's place into view; its card is built there.
    void scrollToRecord(const QString& id);
    // The laid-out place of every card in the scrolled content.
    QRect cardGeometry(const QString& id) const;
    // The width of the cards' area (at most 1180 - padding).
    int contentWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MeasuredHeight {
        size_t signature = 0;
        int height = 0;
    };

    void sync();
    void relayout();
    // Builds the cards near the visible range, places them and releases the far ones; true
    // when a new card's height differs from the one it was placed by.
    bool updateVisible();
    HistoryItem* buildCard(int index);
    HistoryItem::Params paramsFor(const DownloadHistoryModel& record) const;
    size_t signatureOf(const DownloadHistoryModel& record) const;
    int placedHeight(int index);
    bool keepsCard(HistoryItem* card) const;

    HistoryLayoutChoice m_choice;
    Records m_records;
    std::function<void(const DownloadHistoryModel&)> m_onOpenEditor;
    std::function<void(HistoryItem*)> m_cardSetup;
    QWidget* m_canvas = nullptr;
    QHash<QString, QPointer<HistoryItem>> m_cards;
    QStringList m_order;
    // Where every record goes, in the order of m_placedOrder (the order of the last layout).
    QList<QRect> m_places;
    QStringList m_placedOrder;
    QHash<QString, MeasuredHeight> m_measured;
    QHash<int, int> m_typicalHeights;
    int m_cellWidth = -1;
    bool m_relayoutQueued = false;
    bool m_inRelayout = false;
};
