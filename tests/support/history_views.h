#pragma once

#include <QSize>
#include <memory>

#include "support/view_harness.h"

class HistoryCubit;
class HistoryItem;
class HistoryThumbnailView;

// The history view tests' set-up, shared by their areas.
namespace HistoryViews {
// The rows' previews play through fake players until resetMedia().
void useFakeMedia();
void resetMedia();
// A shown harness of `size` whose views find `cubit` as their history state holder.
std::unique_ptr<ViewHarness> shownWith(HistoryCubit* cubit, QSize size);
// The newest build's thumbnail of a card (an older one may still wait for deletion).
HistoryThumbnailView* thumbnailOf(HistoryItem* card);
}  // namespace HistoryViews
