/*
 * Shows a picture fetched through the shared image cache, sized in device pixels for the sharpest
 * screen, cropped into a rounded box. The constructor trims the URL and calls load, which asks the
 * cache synchronously and starts fetchInto only on a miss. fetchInto awaits the cache and hands
 * the image back through a callback, and both hold QPointers, so a thumbnail deleted during the
 * fetch is not touched. paintEvent draws the image or the placeholder, then the optional play mark
 * on top.
 */
#include "infrastructure/shared/views/network_thumbnail.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QtMath>

#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "platform/core/task_utils.h"
#include "platform/image/network_image_cache.h"

namespace {

// A picture that cannot be had leaves the placeholder in place; nothing is reported.
QCoro::Task<> fetchInto(QPointer<NetworkThumbnail> view, QString url, QSize pixels,
                        std::function<void(QImage)> apply) {
    QImage image;
    try {
        image = co_await NetworkImageCache::instance().load(url, pixels, view.data());
    } catch (const std::exception&) {
        co_return;
    }
    // The view may be deleted during the await, and a null image never replaces the placeholder.
    if (view && !image.isNull()) {
        apply(std::move(image));
    }
}
}  // namespace

NetworkThumbnail::NetworkThumbnail(const std::optional<QString>& url, QSize size, Placeholder placeholder,
                                   qreal radius, QWidget* parent)
    : QWidget(parent), m_size(size), m_placeholder(placeholder), m_radius(radius) {
    setFixedSize(size);
    // A missing, empty or whitespace-only URL never starts a fetch, so the placeholder stays for
    // good.
    if (url && !url->trimmed().isEmpty()) {
        load(url->trimmed());
    }
}

QSize NetworkThumbnail::pixelsFor(QSize logical) {
    qreal ratio = 1;
    // Takes the largest ratio over all screens, never below 1, so the image stays sharp on any
    // screen. Example: 101 logical pixels at ratio 1.5 is 151.5, rounded up to 152.
    for (const QScreen* screen : QGuiApplication::screens()) {
        ratio = qMax(ratio, screen->devicePixelRatio());
    }
    return QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio));
}

void NetworkThumbnail::load(QString url) {
    // A sheet rebuilds its thumbnails often: one already fetched shows at once.
    const QSize pixels = pixelsFor(m_size);
    m_image = NetworkImageCache::instance().cached(url, pixels);
    if (!m_image.isNull()) {
        return;
    }
    QPointer<NetworkThumbnail> self(this);
    std::function<void(QImage)> apply = [self](QImage image) {
        if (self) {
            self->m_image = std::move(image);
            self->update();
        }
    };
    spawn(fetchInto(self, std::move(url), pixels, std::move(apply)), QStringLiteral("NetworkThumbnail"));
}

void NetworkThumbnail::setPlayMark(bool shown) {
    m_playMark = shown;
    update();
}

void NetworkThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
    if (!m_image.isNull()) {
        // Expanding fills the whole box and the rounded clip cuts off the overflow. Example: a
        // 400x200 image in a 100x100 box scales to 200x100 and is drawn at x = -50, which centres
        // the crop.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height());
        painter.drawImage(target, m_image);
    } else if (m_placeholder == Placeholder::greyBox) {
        painter.fillRect(rect(), QColor::fromRgba(AppPalette::grey300));
    } else {
        painter.fillRect(rect(), QColor::fromRgba(AppPalette::indigo));
        painter.setFont(AppFonts::iconFont(qMin(width(), height()) / 2.0));
        painter.setPen(QColor::fromRgba(AppPalette::white));
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(MaterialIcons::playArrow)));
    }
    if (m_playMark) {
        // The disc is 45% of the shorter side and its glyph 70% of the disc. Example: a 120x80
        // thumbnail gives d = 36 and a glyph of size 25.2.
        const qreal d = qMin(width(), height()) * 0.45;
        const QRectF disc((width() - d) / 2, (height() - d) / 2, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppPalette::black54));
        painter.drawEllipse(disc);
        painter.setFont(AppFonts::iconFont(d * 0.7));
        painter.setPen(QColor::fromRgba(AppPalette::white));
        painter.drawText(disc, Qt::AlignCenter, QString(QChar(MaterialIcons::playArrow)));
    }
}
