#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

#include "features/history/presentation/widgets/history_item_format.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/self_placing_box.h"

// Small painted pieces of the history card.

// What a part of the card asks for, as a layout reads it (its fixed sizes included).
QSize partSize(const QWidget* part);
// The part's height at `width`: what it needs there when its height follows its width.
int partHeightAt(const QWidget* part, int width);

// The thumbnail square: a picture cropped to cover, the loading box, the broken-picture box
// (the status colour over the card's own surface, its icon a shade of the status colour that
// stands out from it), or the site icon on light grey. Corners rounded by 8.
class HistoryThumbnailView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Image, Loading, Failed, Site };

    HistoryThumbnailView(int size, QWidget* parent = nullptr);
    void showImage(const QImage& image);
    void showLoading();
    void showFailed(const QColor& statusColor, const QColor& surface);
    // The broken-picture box's fill and icon colours.
    QColor failedFill() const;
    QColor failedIconColor() const;
    void showSite(HistoryItemFormat::Site site);
    Mode mode() const { return m_mode; }
    HistoryItemFormat::Site site() const { return m_site; }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    Mode m_mode = Mode::Site;
    QImage m_image;
    QColor m_statusColor;
    QColor m_surface;
    HistoryItemFormat::Site m_site = HistoryItemFormat::Site::None;
};

// The site mark at 24 px in the service's colour (a link icon when nothing matched, nothing
// for None).
void paintSiteIcon(QPainter& painter, const QRectF& box, HistoryItemFormat::Site site);

// A rounded bar filled to a fraction.
class HistoryProgressBar : public QWidget {
    Q_OBJECT
public:
    HistoryProgressBar(double fraction, const QColor& fill, const QColor& track, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }
    QColor fillColor() const { return m_fill; }
    QSize sizeHint() const override { return {100, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QColor m_fill;
    QColor m_track;
};

// A box painted with a fill, an optional border and rounded corners behind its children.
class HistoryBox : public QWidget {
    Q_OBJECT
public:
    HistoryBox(const QColor& fill, qreal radius, const QColor& border = QColor(), qreal borderWidth = 0,
               QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_border;
    qreal m_borderWidth;
    std::function<void()> m_onTap;
};

// A flow of small widgets that wraps onto new lines, with equal gaps.
class HistoryWrap : public QWidget {
    Q_OBJECT
public:
    HistoryWrap(int spacing, QWidget* parent = nullptr);
    void addItem(QWidget* item);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool apply) const;
    int m_spacing;
    QList<QWidget*> m_items;
};

// A short text that asks for its whole line (a wrapping label asks for less) and wraps only
// where it gets less room than that.
class HistoryLineText : public AppText {
    Q_OBJECT
public:
    using AppText::AppText;
    QSize sizeHint() const override;
};

// Two views on one line, the first at the leading end and the second at the trailing end,
// while both fit there whole; else one under the other (a long translation on a narrow card),
// each wrapping its text only when it alone is wider than the card. Its height follows the
// width it gets, stacked or not, so the card grows to hold it.
class HistoryEndsRow : public SelfPlacingBox {
    Q_OBJECT
public:
    static constexpr int kSpacing = 6;

    HistoryEndsRow(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);
    bool isStacked() const { return stackedAt(width()); }
    bool stackedAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    struct Places {
        QRect leading;
        QRect trailing;
        int height = 0;
    };
    Places placesAt(int width) const;
    void place() override;

    QWidget* m_leading = nullptr;
    QWidget* m_trailing = nullptr;
};
