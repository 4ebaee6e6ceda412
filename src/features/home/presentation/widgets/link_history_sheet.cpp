/*
 * Shows stored links in a side sheet, with a header and either an empty state or one entry per
 * link. rebuild throws away and remakes the header and the body from m_links every time: at
 * construction, on theme and language changes, and after a removal or a clear. removeLink and
 * clearLinks first await the caller's action, then update m_links and rebuild, holding a QPointer
 * because the sheet may be destroyed during the wait. Tapping an entry hands the entry widget and
 * its link to the use action; ClampedText draws each link broken anywhere into at most two lines.
 */
#include "features/home/presentation/widgets/link_history_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/flat_icon_button.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/sheet_grab_bar.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// The side length of the square tile in front of each link.
constexpr int kTile = 40;

QString tag() {
    return QStringLiteral("LinkHistorySheet");
}

// Plain text broken anywhere (a link has no spaces to break at) into at most `maxLines`
// lines, the last one cut with an ellipsis.
class ClampedText : public QWidget {
public:
    ClampedText(QString text, TextStyle style, int maxLines, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_style(std::move(style)), m_maxLines(maxLines) {
        setFont(m_style.font());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    const QString& text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Example: with a line spacing of 17.3 and two lines, the height is ceil(34.6), that is
        // 35; empty text gives 0.
        return int(std::ceil(lineHeight() * lines(width).size()));
    }
    // The hint assumes a nominal width of 200; the layout uses heightForWidth for the real width.
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }
    // At least one line tall, even for empty text.
    QSize minimumSizeHint() const override { return QSize(40, int(std::ceil(lineHeight()))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_style.colorOr(AppThemeContextX::surfaces(this).textPrimary));
        const QStringList shown = lines(width());
        const qreal step = lineHeight();
        // Right-to-left layouts draw each line against the right edge.
        const Qt::Alignment align = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        for (int i = 0; i < shown.size(); ++i) {
            painter.drawText(QRectF(0, i * step, width(), step), align | Qt::AlignVCenter, shown.at(i));
        }
    }

private:
    qreal lineHeight() const { return QFontMetricsF(font()).lineSpacing(); }

    QStringList lines(int width) const {
        QStringList out;
        // Empty text or a width of zero or less gives no lines, and so a height of 0.
        if (m_text.isEmpty() || width <= 0) {
            return out;
        }
        QTextLayout layout(m_text, font());
        QTextOption option;
        // Breaks at spaces where the text has them and anywhere otherwise.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            // With m_maxLines at 2, the first line is taken as laid out and the second takes all
            // the remaining text.
            if (out.size() == m_maxLines - 1) {
                // The last line takes the rest, cut to the width.
                const QString rest = m_text.mid(line.textStart());
                // elidedText keeps the rest unchanged when it fits in the width and cuts it with
                // an ellipsis otherwise.
                out << QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width);
                break;
            }
            out << m_text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        return out;
    }

    QString m_text;
    TextStyle m_style;
    int m_maxLines;
};

// The square tile in front of a link.
class LinkTile : public QWidget {
public:
    explicit LinkTile(QWidget* parent) : QWidget(parent) {
        setFixedSize(kTile, kTile);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconView(MaterialIcons::link, 22, QColor::fromRgba(AppPalette::indigo), this),
                          0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppPalette::periwinkle));
        // The tile is filled with a rounded rectangle of radius 10 behind the link icon.
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

std::optional<QString> hostOf(const QString& link) {
    // Text that does not parse with a host gives no value, and the entry then shows no host line.
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url.host();
}
}  // namespace

LinkHistorySheet::LinkHistorySheet(QStringList links, Actions actions, QWidget* parent)
    : SideSheetSurface(parent), m_links(std::move(links)), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("LinkHistorySheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 20);
    column->setSpacing(16);
    column->addWidget(new SheetGrabBar(this), 0, Qt::AlignHCenter);
    m_headerSlot = new QVBoxLayout();
    m_headerSlot->setContentsMargins(24, 0, 16, 0);
    column->addLayout(m_headerSlot);
    m_scroll = new TransparentScrollArea(this);
    // Its style sheet also draws the scroll bar; this view keeps that look.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(m_scroll, 1);
    // Builds the first header and body from the links passed in.
    rebuild();
    // The icons take their colours from the theme when they are made.
    ActiveTheme::onChanged(this, &LinkHistorySheet::rebuild);
}

QList<QWidget*> LinkHistorySheet::entries() const {
    QList<QWidget*> out;
    if (!m_list) {
        return out;
    }
    // findChildren searches every level below the list, so entries are found even inside nested
    // layouts' widgets.
    for (QWidget* child : m_list->findChildren<QWidget*>(QStringLiteral("linkHistoryEntry"))) {
        out << child;
    }
    return out;
}

QCoro::Task<> LinkHistorySheet::removeLink(QString link) {
    // The sheet may be destroyed while the action is awaited; self tells whether it is still there
    // afterwards.
    QPointer<LinkHistorySheet> self(this);
    // The action is copied so the callable stays alive through the await even if the sheet goes.
    const auto remove = m_actions.remove;
    if (remove) {
        // Without a remove action the link is only dropped from this sheet's list.
        co_await remove(link);
    }
    if (!self) {
        co_return;
    }
    // removeAll drops every copy of the link, not just the first.
    self->m_links.removeAll(link);
    // The rebuild replaces the entry whose button started this call; the old views go through
    // deleteLater.
    self->rebuild();
}

QCoro::Task<> LinkHistorySheet::clearLinks() {
    QPointer<LinkHistorySheet> self(this);
    // Copied for the same reason as in removeLink: it must outlive the sheet during the await.
    const auto clear = m_actions.clear;
    if (clear) {
        co_await clear();
    }
    if (!self) {
        co_return;
    }
    self->m_links.clear();
    self->rebuild();
}

void LinkHistorySheet::rebuild() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    // The clear-all lambda keeps this guard so a click after the sheet is gone does nothing.
    QPointer<LinkHistorySheet> self(this);

    // Header: title and subtitle, and "clear all" while there is something to clear. The old
    // views may be the ones whose click got here: they go once that click is over.
    if (m_header) {
        m_header->hide();
        m_header->deleteLater();
    }
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* title = new AppText(l10n.homeLinkHistoryTitle(), AppTypography::sora(18, 700), header);
    title->setObjectName(QStringLiteral("linkHistoryTitle"));
    texts->addWidget(title);
    auto* subtitle = new AppText(l10n.homeLinkHistorySubtitle(), AppTypography::sora(12), header,
                                 AppText::Tone::Secondary);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    headerRow->addLayout(texts, 1);
    // Stays null when there is nothing to clear.
    m_clearAll = nullptr;
    if (!m_links.isEmpty()) {
        auto* clearAll = new AppButton(
            l10n.homeLinkHistoryClearAll(), AppButton::Variant::Text,
            [self] {
                if (self) {
                    // The clear runs as its own task; the click handler returns at once.
                    spawn(self->clearLinks(), tag());
                }
            },
            header, QColor::fromRgba(AppPalette::coral));
        clearAll->setObjectName(QStringLiteral("linkHistoryClearAll"));
        headerRow->addWidget(clearAll, 0, Qt::AlignTop);
        m_clearAll = clearAll;
    }
    m_header = header;
    // The slot holds only the new header; the old one is hidden and waits for deleteLater.
    m_headerSlot->addWidget(header);

    // Body: the empty state or the entries.
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    // Exactly one of the two is set again below, matching what the body shows.
    m_empty = nullptr;
    m_list = nullptr;
    if (m_links.isEmpty()) {
        column->setContentsMargins(32, 0, 32, 40);
        column->setSpacing(10);
        column->addStretch(1);
        column->addWidget(new IconView(MaterialIcons::historyToggleOff, 52, surfaces.textSecondary, body), 0,
                          Qt::AlignHCenter);
        auto* emptyTitle = new AppText(l10n.homeLinkHistoryEmptyTitle(), AppTypography::sora(16, 700), body);
        emptyTitle->setLogicalAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        column->addWidget(emptyTitle);
        auto* emptySubtitle = new AppText(l10n.homeLinkHistoryEmptySubtitle(), AppTypography::sora(12), body,
                                          AppText::Tone::Secondary);
        emptySubtitle->setWordWrap(true);
        emptySubtitle->setLogicalAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        column->addWidget(emptySubtitle);
        column->addStretch(1);
        body->setObjectName(QStringLiteral("linkHistoryEmpty"));
        m_empty = body;
    } else {
        column->setContentsMargins(20, 0, 20, 8);
        column->setSpacing(12);
        for (const QString& link : m_links) {
            // Each entry is parented to the body, so it goes when the body is replaced.
            column->addWidget(buildEntry(link, body));
        }
        column->addStretch(1);
        body->setObjectName(QStringLiteral("linkHistoryList"));
        m_list = body;
    }
    // takeWidget hands the old body back without deleting it; deleteLater waits for any click
    // still running in it.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // setWidget() turns the body's background fill on; the sheet's surface shows through instead.
    m_scroll->setWidget(body);
    // Must follow setWidget, which would otherwise turn the fill back on.
    body->setAutoFillBackground(false);
}

QWidget* LinkHistorySheet::buildEntry(const QString& link, QWidget* parent) {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new LinkTile(content), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // The link is shown in at most two lines.
    auto* linkText = new ClampedText(link, AppTypography::sora(13, 600), 2, content);
    linkText->setObjectName(QStringLiteral("linkHistoryLink"));
    texts->addWidget(linkText);
    if (const std::optional<QString> host = hostOf(link)) {
        auto* hostText = new AppText(*host, AppTypography::sora(11), content, AppText::Tone::Secondary);
        hostText->setObjectName(QStringLiteral("linkHistoryHost"));
        texts->addWidget(hostText);
    }
    row->addLayout(texts, 1);

    QPointer<LinkHistorySheet> self(this);
    // The link is captured by value so the lambda still knows it after m_links changes.
    auto* remove = new FlatIconButton(
        new IconView(MaterialIcons::close, 20, surfaces.textSecondary), 6,
        [self, link] {
            if (self) {
                spawn(self->removeLink(link), tag());
            }
        },
        content);
    remove->setObjectName(QStringLiteral("linkHistoryRemove"));
    remove->setToolTip(AppLocalizations::of(this).homeRemoveTooltip());
    row->addWidget(remove, 0, Qt::AlignVCenter);

    auto* entry = new NeoContainer({QColor(), 14, true, QMargins(12, 10, 8, 10), 3}, content, parent);
    // entries() finds entries by this object name.
    entry->setObjectName(QStringLiteral("linkHistoryEntry"));
    entry->setSurfaceColor(&AppSurfaces::card);
    entry->setCursor(Qt::PointingHandCursor);
    // The link is also stored on the entry as a property.
    entry->setProperty("link", link);
    // The entry and the use action are captured so the tap still works after rebuild replaces
    // m_actions' users, and does nothing once the entry is gone.
    QPointer<QWidget> entryRef(entry);
    const auto use = m_actions.use;
    entry->setOnTap([entryRef, use, link] {
        if (entryRef && use) {
            // The use action gets the tapped entry widget with its link and runs as its own task.
            spawn(use(entryRef, link), tag());
        }
    });
    return entry;
}

void LinkHistorySheet::changeEvent(QEvent* event) {
    SideSheetSurface::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Every text is set when the views are made, so a language change rebuilds the whole
        // sheet.
        rebuild();
    }
}
