/*
 * Set-up helpers for history view tests. They swap the media players behind history items, show a
 * harness whose window provides a cubit, and pick a card's visible thumbnail.
 */
#include "support/history_views.h"

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_item_parts.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "support/fake_media_players.h"

namespace HistoryViews {
void useFakeMedia() {
    HistoryItemMedia::setCurrent(
        HistoryItemMedia{FakeVideoController::factory(), FakeAudioPreviewPlayer::factory(), nullptr});
}

void resetMedia() {
    // Clears the override set by useFakeMedia.
    HistoryItemMedia::setCurrent(std::nullopt);
}

std::unique_ptr<ViewHarness> shownWith(HistoryCubit* cubit, QSize size) {
    auto harness = ViewHarness::shown(size);
    // The cubit is provided on the harness's window, so views built inside it find this cubit.
    CubitProvider::provide(harness->window.get(), cubit);
    return harness;
}

HistoryThumbnailView* thumbnailOf(HistoryItem* card) {
    const QList<HistoryThumbnailView*> views = card->findChildren<HistoryThumbnailView*>();
    // Walks the thumbnails from last found to first and returns the first one visible within the
    // card. Returns null when none is visible.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if ((*it)->isVisibleTo(card)) {
            return *it;
        }
    }
    return nullptr;
}
}  // namespace HistoryViews
