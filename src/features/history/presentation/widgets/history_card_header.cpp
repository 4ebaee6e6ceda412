/*
 * Lays out a card header's thumbnail, info and trailing parts by hand. placesAt works out their
 * rectangles and the total height at a given width, and both heightForWidth and place call it, so
 * the height the parent layout reserves is the height place fills. The trailing part drops under
 * the info when trailingBelowAt finds the info would be narrower than kMinInfoWidth beside it.
 * Rectangles are computed left to right, then mirrored for right-to-left.
 */
#include "features/history/presentation/widgets/history_card_header.h"

#include <algorithm>

#include "features/history/presentation/widgets/history_item_parts.h"

HistoryCardHeader::HistoryCardHeader(QWidget* thumbnail, QWidget* info, QWidget* trailing, QWidget* parent)
    : SelfPlacingBox(parent), m_thumbnail(thumbnail), m_info(info), m_trailing(trailing) {
    // Height-for-width makes parent layouts ask heightForWidth, so wrapped titles or extra tag
    // rows can make the row taller.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Null parts are skipped; the rest become children so place can set their geometry.
    for (QWidget* part : {thumbnail, info, trailing}) {
        if (part) {
            part->setParent(this);
            part->show();
        }
    }
}

bool HistoryCardHeader::trailingBelowAt(int width) const {
    if (!m_trailing || m_trailing->isHidden()) {
        return false;
    }
    const int thumbnail = m_thumbnail ? partSize(m_thumbnail).width() + kThumbnailGap : 0;
    // Example: at width 400, a 64 wide thumbnail takes 76 with its gap and a 100 wide button
    // leaves 400-76-8-100 = 216 ≥ 140, so the button stays beside; at width 300 only 116 is left,
    // so it goes below.
    const int beside = width - thumbnail - kTrailingGap - partSize(m_trailing).width();
    return beside < kMinInfoWidth;
}

HistoryCardHeader::Places HistoryCardHeader::placesAt(int width) const {
    Places places;
    int x = 0;
    if (m_thumbnail && !m_thumbnail->isHidden()) {
        const QSize size = partSize(m_thumbnail);
        places.thumbnail = QRect(0, 0, size.width(), size.height());
        places.height = size.height();
        x = size.width() + kThumbnailGap;
    }
    const bool hasTrailing = m_trailing && !m_trailing->isHidden();
    const bool below = trailingBelowAt(width);
    const QSize trailing = hasTrailing ? partSize(m_trailing) : QSize();
    // With no thumbnail, x stays 0 and the info starts at the left edge.
    int infoWidth = std::max(0, width - x);
    if (hasTrailing && !below) {
        infoWidth = std::max(0, infoWidth - kTrailingGap - trailing.width());
        places.trailing = QRect(width - trailing.width(), 0, trailing.width(), trailing.height());
        places.height = std::max(places.height, trailing.height());
    }
    int infoBottom = 0;
    if (m_info && !m_info->isHidden()) {
        const int infoHeight = partHeightAt(m_info, infoWidth);
        places.info = QRect(x, 0, infoWidth, infoHeight);
        infoBottom = infoHeight;
    }
    if (hasTrailing && below) {
        const int top = infoBottom + kTrailingGap;
        // Under the info, the button starts at the info's x and is narrowed to fit there, and its
        // height is asked at that narrowed width.
        const int w = std::min(trailing.width(), std::max(0, width - x));
        places.trailing = QRect(x, top, w, partHeightAt(m_trailing, w));
        // QRect::bottom() is inclusive, so one is added to get the first free row.
        infoBottom = places.trailing.bottom() + 1;
    }
    places.height = std::max(places.height, infoBottom);
    if (layoutDirection() == Qt::RightToLeft) {
        for (QRect* r : {&places.thumbnail, &places.info, &places.trailing}) {
            if (r->isValid()) {
                // Mirrors across the width: at width 300, a rect spanning x 0..63 moves to start
                // at 236.
                r->moveLeft(width - r->right() - 1);
            }
        }
    }
    return places;
}

int HistoryCardHeader::heightForWidth(int width) const {
    return placesAt(width).height;
}

QSize HistoryCardHeader::sizeHint() const {
    int width = 0;
    if (m_thumbnail) {
        width += partSize(m_thumbnail).width() + kThumbnailGap;
    }
    if (m_info) {
        width += std::max(kMinInfoWidth, m_info->sizeHint().width());
    }
    if (m_trailing) {
        width += kTrailingGap + partSize(m_trailing).width();
    }
    return {width, heightForWidth(width)};
}

QSize HistoryCardHeader::minimumSizeHint() const {
    // The height follows the width; the least is the thumbnail's.
    const QSize thumbnail = m_thumbnail ? partSize(m_thumbnail) : QSize(0, 0);
    return {thumbnail.width() + kThumbnailGap, thumbnail.height()};
}

void HistoryCardHeader::place() {
    const Places places = placesAt(width());
    // Hidden parts leave their rect null, so their geometry is not touched.
    if (m_thumbnail && places.thumbnail.isValid()) {
        m_thumbnail->setGeometry(places.thumbnail);
    }
    if (m_info && places.info.isValid()) {
        m_info->setGeometry(places.info);
    }
    if (m_trailing && places.trailing.isValid()) {
        m_trailing->setGeometry(places.trailing);
    }
}
