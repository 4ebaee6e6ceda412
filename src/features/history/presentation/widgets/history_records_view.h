#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <functional>
#include <utility>

#include "features/history/presentation/widgets/history_card_placement.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_layout.h"

// The scrolling collection of history cards in the list, row-grid or masonry layout. Only
// the cards in or near the visible range exist (a long history would otherwise cost seconds
// and a widget tree per record); the others are placed by their last measured or an estimated
// height. Cards are kept per record id across updates, so each keeps its players and open
// previews; a card with an open preview stays while it is scrolled away. A change of layout or
// of the column count builds the cards anew.
//
// A scroll step costs what the cards near the visible range cost, whatever the history's
// length: the places come from running sums kept up to date card by card, and the step only
// places the cards that exist. The missing ones, those on screen first, then those ahead, are
// built afterwards, a few per turn of the event loop.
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
    // True while cards near the visible range are still to be built or measured again on the
    // next turns of the event loop.
    bool isBuilding() const { return m_buildTimer.isActive() || m_remeasureQueued; }
    // Scrolls the record's place into view; its card is built there.
    void scrollToRecord(const QString& id);
    // The laid-out place of every card in the scrolled content.
    QRect cardGeometry(const QString& id) const;
    // The width of the cards' area (at most 1180 - padding).
    int contentWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MeasuredHeight {
        size_t signature = 0;
        int height = 0;
    };
    enum class Building { Visible, Ahead };

    // The records changed: cards are kept by id, every record placed again.
    void sync();
    // Keeps `ids` as the selection (a set of them for the cards to ask).
    void takeSelection(const QStringList& ids);
    // Gives the cards whose selection changed their new state.
    void updateSelectedCards();
    // The width or the layout changed: every record placed again, its place on screen kept.
    void relayout();
    // Places the existing cards, releases the far ones and has the missing ones built after.
    void onScrolled();
    // Sets every existing card to its place, releasing those far from the visible range.
    void placeCards();
    // Builds the missing cards of the visible range (or of the range ahead too) nearest first,
    // until `budgetMs` is spent (negative: all of them); true when some are still missing.
    bool buildMissing(Building what, qint64 budgetMs);
    void scheduleBuildAhead();
    // A card's height changed (built, or its content grew): placed again, the first card on
    // screen keeping its place there.
    void remeasureQueued();
    void applyHeights(const QList<std::pair<int, int>>& changes);
    HistoryItem* buildCard(int index);
    HistoryItem::Params paramsFor(const DownloadHistoryModel& record) const;
    size_t signatureOf(const DownloadHistoryModel& record) const;
    // The height a record is placed by: its card's, its last measured, or its kind's estimate.
    int estimatedHeight(int index) const;
    int measure(int index, HistoryItem* card);
    bool keepsCard(HistoryItem* card) const;
    HistoryCardPlacement::Frame currentFrame() const;
    int indexOf(const QString& id) const { return m_indexOf.value(id, -1); }
    // The card shown first on screen and how far its top lies below the view's top (none at
    // the very top, where a new record should show).
    struct Anchor {
        QString id;
        int offset = 0;
    };
    Anchor anchor() const;
    void restoreAnchor(const Anchor& anchor);
    void resizeCanvas();
    // The rows of the visible range widened by `margin` viewport heights on each side.
    std::pair<int, int> bandAround(double margin) const;

    HistoryLayoutChoice m_choice;
    Records m_records;
    // The ids of m_records.selectedIds: a card asks it in constant time.
    QSet<QString> m_selected;
    std::function<void(const DownloadHistoryModel&)> m_onOpenEditor;
    std::function<void(HistoryItem*)> m_cardSetup;
    QWidget* m_canvas = nullptr;
    QHash<QString, QPointer<HistoryItem>> m_cards;
    QStringList m_order;
    QHash<QString, int> m_indexOf;
    // Its masonry places are worked out when first asked for.
    mutable HistoryCardPlacement m_placement;
    QHash<QString, MeasuredHeight> m_measured;
    // The estimate of each kind of card, from the first one measured at this width.
    QHash<int, int> m_typicalHeights;
    QSet<QString> m_remeasure;
    QTimer m_buildTimer;
    bool m_remeasureQueued = false;
    bool m_placing = false;
};
