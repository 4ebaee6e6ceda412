#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>

#include "infrastructure/database/download_folder_model.h"

class AnimationController;
class AppText;
class ClampedText;
class IconView;
class NeoContainer;

// One folder of the folder list: a framed card with the folder badge, the number of records,
// the name, the item count and the open action, inside a swipe wrapper. A tap on the card
// opens the folder. Dragging the card with the mouse from its trailing edge towards its
// leading edge (right to left, mirrored in a right-to-left layout) uncovers a red delete box;
// released past 40 % of its width the card stays there and asks for a confirmation, which
// settleSwipe() answers: slide out, or slide back. The other direction does not move it.
class HistoryFolderTile : public QWidget {
    Q_OBJECT
public:
    HistoryFolderTile(const DownloadFolderModel& folder, int count, QWidget* parent = nullptr);
    ~HistoryFolderTile() override;

    void setFolder(const DownloadFolderModel& folder, int count);
    const DownloadFolderModel& folder() const { return m_folder; }
    int count() const { return m_count; }

    void setOnOpen(std::function<void()> onOpen);
    // Called once a swipe went far enough; the tile waits for settleSwipe().
    void setOnDismissRequested(std::function<void()> onRequest) {
        m_onDismissRequested = std::move(onRequest);
    }
    // Confirmed: the card slides out of the tile and `slidOut` runs once it is gone (also when
    // the tile is destroyed first). Refused: the card slides back.
    void settleSwipe(bool confirmed, std::function<void()> slidOut = {});

    // How far the card is moved, in pixels; negative is to the left.
    qreal swipeOffset() const { return m_offset; }
    bool isAwaitingConfirmation() const { return m_awaitingConfirmation; }
    bool isDragging() const { return m_dragging; }
    NeoContainer* card() const { return m_card; }

    // Share of the width a swipe must pass to ask for the deletion.
    static constexpr double kDismissThreshold = 0.4;
    static constexpr int kSettleMs = 200;
    // The card's shadow reaches this far beyond its face, to the right and down.
    static constexpr int kShadowOffset = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void setOffset(qreal offset);
    void animateTo(qreal target);
    void placeCard();
    // +1 when the card may move right (right-to-left layout), -1 when it may move left.
    int swipeSign() const;

    DownloadFolderModel m_folder;
    int m_count = 0;
    NeoContainer* m_card = nullptr;
    QWidget* m_body = nullptr;
    IconView* m_trash = nullptr;
    AppText* m_countChip = nullptr;
    ClampedText* m_name = nullptr;
    AppText* m_items = nullptr;
    AppText* m_openLabel = nullptr;
    AnimationController* m_settle = nullptr;
    std::function<void()> m_onDismissRequested;
    std::function<void()> m_onSlidOut;
    qreal m_offset = 0;
    qreal m_settleFrom = 0;
    qreal m_settleTo = 0;
    QPointF m_pressAt;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_awaitingConfirmation = false;
};
