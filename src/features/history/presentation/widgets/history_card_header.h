#pragma once

#include <QPointer>
#include <QWidget>

#include "infrastructure/shared/views/self_placing_box.h"

// The top of a history card: the thumbnail, the title and tags beside it, and a trailing
// button (Edit, Delete) at the end. The row is as tall as the tallest of them at the width it
// gets, so a second row of tags or a second line of title grows the card rather than being
// cut. When the trailing button would leave the title too narrow for its words, the button
// goes under the title and tags instead.
class HistoryCardHeader : public SelfPlacingBox {
    Q_OBJECT
public:
    // Narrower than this, the title and tags take the trailing button's place too.
    static constexpr int kMinInfoWidth = 140;
    static constexpr int kThumbnailGap = 12;
    static constexpr int kTrailingGap = 8;

    HistoryCardHeader(QWidget* thumbnail, QWidget* info, QWidget* trailing, QWidget* parent = nullptr);

    // Whether the trailing button sits under the title and tags at `width`.
    bool trailingBelowAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    struct Places {
        QRect thumbnail;
        QRect info;
        QRect trailing;
        int height = 0;
    };
    Places placesAt(int width) const;
    void place() override;

    QPointer<QWidget> m_thumbnail;
    QPointer<QWidget> m_info;
    QPointer<QWidget> m_trailing;
};
