/*
 * Builds the format sheet: a grab bar, a scroll area whose content is rebuilt from
 * FormatSheetModel after every choice, and a fixed Download button below it. Taps on picker
 * thumbnails, format tiles and the media card reach selectEntry, selectFormat or openPreview
 * through QPointer guards. The first two change the model and call rebuild, which recreates the
 * picker, media card and options, keeps the scroll offset and the focused format, and recolours
 * and enables the button. pressDownload builds the request from the model, closes the sheet and
 * hands everything to runDownload, which outlives the sheet; the preview opener is one value
 * shared by all sheets.
 */
#include "features/home/presentation/widgets/format_sheet.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "features/home/presentation/widgets/download_progress_sheet.h"
#include "features/home/presentation/widgets/format_estimates.h"
#include "features/home/presentation/widgets/quality_option_tile.h"
#include "infrastructure/service/ffmpeg_download_service.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/network_thumbnail.h"
#include "infrastructure/shared/views/services_scope.h"
#include "infrastructure/shared/views/sheet_grab_bar.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"

namespace {
constexpr QRgb kVideoColor = AppPalette::indigo;
constexpr QRgb kAudioColor = AppPalette::teal;
constexpr int kPickerThumb = 80;

// A function-local static shared by every sheet: setPreviewOpener writes it and openPreview copies
// it, so an opener installed before any sheet exists still applies.
FormatSheet::PreviewOpener& previewOpener() {
    static FormatSheet::PreviewOpener opener;
    return opener;
}

// The picker's thumbnail: a grey box until it loads; the chosen one has an accent border and tint.
class PickerEntry : public NeoPressable {
public:
    // The thumbnail is added first and the overlay last, so the overlay paints above the image;
    // both ignore the mouse, so taps reach the pressable itself.
    PickerEntry(const std::optional<QString>& thumbnail, bool chosen, std::function<void()> onTap,
                QWidget* parent)
        : NeoPressable(60, Curve::EaseOut, parent),
          m_chosen(chosen),
          m_motion(new AnimationController(200, this)) {
        setFixedSize(kPickerThumb, kPickerThumb);
        setCursor(Qt::PointingHandCursor);
        auto* image = new NetworkThumbnail(thumbnail, QSize(kPickerThumb, kPickerThumb),
                                           NetworkThumbnail::Placeholder::greyBox, 10, this);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        setOnTap(std::move(onTap));
        connect(m_motion, &AnimationController::changed, this, qOverload<>(&QWidget::update));
        // Starts at 0 and runs to 1 over 200 ms only for the chosen entry, so after a rebuild the
        // new choice fades in while the other entries stay plain.
        m_motion->setProgress(0);
        if (chosen) {
            m_motion->forward();
        }
        m_overlay = new QWidget(this);
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        // rect() is already 80 by 80 here because setFixedSize ran first; the overlay is never
        // resized, which holds because the entry's size is fixed.
        m_overlay->setGeometry(rect());
        m_overlay->installEventFilter(this);
    }

protected:
    FocusShape focusShape() const override { return FocusShape{QRectF(rect()), 10, false}; }
    // Paints the overlay from the entry's filter: at t = 1 the tint reaches alpha 0.2 and the 3 px
    // border full opacity, and at t = 0 there is no pen and the fill is transparent. Returning
    // true ends the overlay's paint event here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_overlay && event->type() == QEvent::Paint) {
            QPainter painter(m_overlay);
            painter.setRenderHint(QPainter::Antialiasing);
            const double t = m_motion->value();
            QColor tint = QColor::fromRgba(AppPalette::indigo);
            tint.setAlphaF(0.2 * t);
            QColor border = QColor::fromRgba(AppPalette::indigo);
            border.setAlphaF(t);
            painter.setBrush(tint);
            painter.setPen(t > 0 ? QPen(border, 3) : Qt::NoPen);
            // Inset by half the 3 px pen width, so the whole stroke stays inside the 80 px square.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
            return true;
        }
        return NeoPressable::eventFilter(watched, event);
    }

private:
    bool m_chosen;
    AnimationController* m_motion;
    QWidget* m_overlay = nullptr;
};

// A box with a tint and rounded corners.
class InfoBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The 1 px inset keeps the 1.5 px border from being clipped at the widget's edge.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(AppPalette::blue600), 1.5));
        painter.setBrush(QColor::fromRgba(AppPalette::blue600Tint));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
};

// Every tile gets stretch 1, so two tiles split the width in half and a single tile takes all of
// it.
QWidget* row(QWidget* parent, const QList<QWidget*>& tiles) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* tile : tiles) {
        layout->addWidget(tile, 1);
    }
    return line;
}

// The download action once the sheet is closed. Parameters by value: the sheet is gone.
QCoro::Task<> runDownload(QPointer<OverlayHost> host, FfmpegDownloadService* engine,
                          DownloadStartRequest request, DownloadProgressSheet::Args args) {
    // Every failure ends in the catch below: a missing engine, an exception from startDownload, or
    // one from the progress sheet.
    try {
        if (!engine) {
            throw AppException(QStringLiteral("No download engine"));
        }
        auto started = engine->startDownload(std::move(request));
        const DownloadHistoryModel record = co_await std::move(started);
        // The window can close while startDownload runs; the progress sheet is then skipped
        // without an error, but the download itself has already started.
        if (!host) {
            co_return;
        }
        // The progress sheet follows the download by the id of the record that startDownload
        // returned.
        args.downloadId = record.id;
        co_await DownloadProgressSheet::show(host.data(), std::move(args));
    } catch (...) {
        const QString error = describeCurrentException();
        Logger::error(QStringLiteral("❌ [DownloadButton] Error starting download: ") + error);
        // The format sheet is closed by now: the window's host shows the toast.
        if (host) {
            AppToast::show(host.data(), QStringLiteral("Error: ") + error, true);
        }
    }
}
}  // namespace

// The model reads the link text only once, here; pressDownload reads it again for the proxy type.
FormatSheet::FormatSheet(DataDownloaderEntity data, FormatSheetCallbacks callbacks, QWidget* parent)
    : SideSheetSurface(parent),
      m_model(std::move(data), callbacks.currentLinkText ? callbacks.currentLinkText() : QString()),
      m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("FormatSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 20);
    column->setSpacing(12);

    // Only the scroll area gets stretch 1, so the grab bar and the Download row keep their natural
    // heights.
    column->addWidget(new SheetGrabBar(this), 0, Qt::AlignHCenter);

    m_scroll = new TransparentScrollArea(this);
    // Its style sheet also draws the scroll bar; this view keeps that look.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(m_scroll, 1);

    auto* buttonBody = new QWidget();
    auto* buttonRow = new QHBoxLayout(buttonBody);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    buttonRow->addWidget(
        new IconView(MaterialIcons::download, 20, QColor::fromRgba(AppPalette::white), buttonBody));
    // Left empty here; rebuild sets its text and colour, as it does for the button.
    m_downloadLabel = new AppText(QString(), AppTypography::sora(15, 700), buttonBody);
    m_downloadLabel->setObjectName(QStringLiteral("FormatDownloadLabel"));
    buttonRow->addWidget(m_downloadLabel);
    buttonRow->addStretch(1);
    // Starts grey; rebuild turns it coral once a format is chosen and sets whether it reacts to
    // taps.
    m_downloadButton = new NeoContainer(
        {QColor::fromRgba(AppPalette::grey300), 12, true, QMargins(16, 15, 16, 15), 4}, buttonBody, this);
    m_downloadButton->setObjectName(QStringLiteral("FormatDownloadButton"));
    m_downloadButton->setOnTap([this] { pressDownload(); });
    auto* buttonWrap = new QHBoxLayout();
    buttonWrap->setContentsMargins(20, 0, 20, 0);
    buttonWrap->addWidget(m_downloadButton);
    column->addLayout(buttonWrap);

    // The first build shows the model's default format, so the button may already be enabled when
    // the sheet opens.
    rebuild();
}

FormatSheet::~FormatSheet() = default;

// The builder holds its own copies of data and callbacks, and every sheet built from it gets a
// further copy. spawn runs the coroutine detached, so show returns before the sheet closes.
void FormatSheet::show(QWidget* context, DataDownloaderEntity data, FormatSheetCallbacks callbacks) {
    ContentBuilder builder = [data = std::move(data),
                              callbacks = std::move(callbacks)](QWidget* parent) -> QWidget* {
        return new FormatSheet(data, callbacks, parent);
    };
    spawn(
        [](QWidget* ctx, ContentBuilder content) -> QCoro::Task<> {
            co_await AppBottomSheet::show(ctx, std::move(content));
        }(context, std::move(builder)),
        QStringLiteral("FormatSheet"));
}

void FormatSheet::setPreviewOpener(PreviewOpener opener) {
    previewOpener() = std::move(opener);
}

// Searches only the current content; content waiting for deleteLater is no longer under m_content.
QList<QualityOptionTile*> FormatSheet::tiles() const {
    return m_content ? m_content->findChildren<QualityOptionTile*>() : QList<QualityOptionTile*>{};
}

QString FormatSheet::downloadButtonText() const {
    return m_downloadLabel->text();
}

// selectIndex ignores an index out of range, but the sheet is rebuilt anyway.
void FormatSheet::selectEntry(int index) {
    m_model.selectIndex(index);
    rebuild();
}

void FormatSheet::selectFormat(const QString& label) {
    m_model.selectFormat(label);
    rebuild();
}

// Refreshing first creates the YouTube session of the current item before buildMediaCard and
// openPreview ask the model for it.
void FormatSheet::rebuild() {
    m_model.refresh();
    if (m_content) {
        // Saved only when older content exists; the first build keeps offset 0.
        m_scrollPosition = m_scroll->verticalScrollBar()->value();
    }
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 12);
    column->setSpacing(16);
    // m_picker is null whenever the model shows no picker, and picker() returns that null.
    m_picker = m_model.showsPicker() ? buildPicker(content) : nullptr;
    if (m_picker) {
        column->addWidget(m_picker);
    }
    column->addWidget(buildMediaCard(content));
    column->addWidget(buildOptions(content));
    column->addStretch(1);
    // The old content may hold the tile whose tap got here: it goes once that tap is over
    // (setWidget() alone would delete it at once). setWidget() turns the content's background
    // fill on; the sheet's own surface shows through instead.
    // Keyboard focus on a tile stays on that format's new tile.
    std::optional<QString> focusedTile;
    // The focused tile is found before the old content is taken out and hidden, while it is still
    // the focus widget and still under m_content.
    if (auto* tile = qobject_cast<QualityOptionTile*>(QApplication::focusWidget());
        tile && m_content && m_content->isAncestorOf(tile)) {
        focusedTile = tile->label();
    }
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
    m_content = content;
    // Set after setWidget, so a rebuild caused by a tap keeps the view near the tapped tile
    // instead of jumping to the top.
    m_scroll->verticalScrollBar()->setValue(m_scrollPosition);
    if (focusedTile) {
        for (QualityOptionTile* tile : content->findChildren<QualityOptionTile*>()) {
            if (tile->label() == *focusedTile) {
                tile->setFocus(Qt::OtherFocusReason);
            }
        }
    }

    const AppLocalizations& l10n = AppLocalizations::of(this);
    // The label and colours follow only whether a format is chosen; taps and cursor follow
    // canDownload, which can differ.
    const bool chosen = m_model.selectedFormat().has_value();
    m_downloadLabel->setText(chosen ? l10n.homeDownloadFormat(*m_model.selectedFormat())
                                    : l10n.homeSelectFormat());
    const QColor labelColor = QColor::fromRgba(chosen ? AppPalette::white : AppPalette::grey700);
    m_downloadLabel->setTextStyle(AppTypography::sora(15, 700).withColor(labelColor));
    // The download icon takes the label's colour: white on coral, dark grey on grey.
    for (IconView* icon : m_downloadButton->findChildren<IconView*>()) {
        icon->setColor(labelColor);
    }
    m_downloadButton->setColor(QColor::fromRgba(chosen ? AppPalette::coral : AppPalette::grey300));
    const bool enabled = m_model.canDownload();
    m_downloadButton->setInteractive(enabled);
    m_downloadButton->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QWidget* FormatSheet::buildPicker(QWidget* parent) {
    auto* picker = new QWidget(parent);
    picker->setObjectName(QStringLiteral("FormatPicker"));
    auto* column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QList<CarouselEntity> entries = m_model.items();
    // selectedIndex is 0-based, so the second of five items reads "(2/5)" after the localized
    // text.
    const QString header = AppLocalizations::of(this).homeMediaSelect() + QStringLiteral(" (") +
                           QString::number(m_model.selectedIndex() + 1) + QLatin1Char('/') +
                           QString::number(entries.size()) + QLatin1Char(')');
    auto* title = new AppText(header, AppTypography::sora(14, 700), picker);
    title->setObjectName(QStringLiteral("FormatPickerHeader"));
    column->addWidget(title);
    auto* strip = new TransparentScrollArea(picker, Qt::Horizontal);
    // Not resizable: the row keeps its natural width, 80 px per thumbnail plus 12 px gaps, and
    // scrolls sideways; the height leaves 2 px beyond the thumbnails.
    strip->setWidgetResizable(false);
    strip->setFixedHeight(kPickerThumb + 2);
    // Its style sheet also draws the scroll bar; this view keeps that look.
    strip->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget();
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // A tap can arrive after the sheet is gone; the QPointer turns it into a no-op.
    QPointer<FormatSheet> self(this);
    for (int i = 0; i < entries.size(); ++i) {
        line->addWidget(new PickerEntry(
            entries.at(i).thumbnail, i == m_model.selectedIndex(),
            [self, i] {
                if (self) {
                    self->selectEntry(i);
                }
            },
            inner));
    }
    line->addStretch(1);
    strip->setWidget(inner);
    inner->setAutoFillBackground(false);
    column->addWidget(strip);
    return picker;
}

QWidget* FormatSheet::buildMediaCard(QWidget* parent) {
    const FormatSheetItem item = m_model.item();
    const DataDownloaderEntity& data = m_model.data();
    // A session exists only for YouTube items after refresh; it decides the play mark, the hand
    // cursor and whether the card opens a preview.
    const bool hasSession = m_model.session() != nullptr;

    auto* body = new QWidget();
    auto* rowLayout = new QHBoxLayout(body);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    auto* thumb =
        new NetworkThumbnail(item.thumbnail, QSize(100, 75), NetworkThumbnail::Placeholder::playBox, 8, body);
    thumb->setObjectName(QStringLiteral("FormatThumbnail"));
    thumb->setPlayMark(hasSession);
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(thumb, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(6);
    auto* title = new AppText(item.title.value_or(AppLocalizations::of(this).homeUntitled()),
                              AppTypography::sora(15, 700), body);
    title->setObjectName(QStringLiteral("FormatTitle"));
    title->setWordWrap(true);
    title->setMinimumWidth(40);
    // At most two lines: a longer title is cut below the second one, never above the first.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    title->setLogicalAlignment(Qt::AlignLeft | Qt::AlignTop);
    texts->addWidget(title);
    // The uploader wins over the channel; with neither, no "@" line is added.
    const std::optional<QString> author = data.uploader ? data.uploader : data.channel;
    if (author) {
        auto* uploader = new AppText(QStringLiteral("@") + *author, AppTypography::sora(12), body,
                                     AppText::Tone::Secondary);
        uploader->setObjectName(QStringLiteral("FormatUploader"));
        texts->addWidget(uploader);
    }
    auto* stats = new QHBoxLayout();
    stats->setSpacing(6);
    const QColor secondary = AppThemeContextX::surfaces(this).textSecondary;
    // Each stat is an optional icon, a secondary text with an object name and 8 px of space after
    // it.
    const auto addStat = [&](std::optional<char16_t> glyph, const QString& text, const QString& name) {
        if (glyph) {
            stats->addWidget(new IconView(*glyph, 14, secondary, body));
        }
        auto* label = new AppText(text, AppTypography::sora(12), body, AppText::Tone::Secondary);
        label->setObjectName(name);
        stats->addWidget(label);
        stats->addSpacing(8);
    };
    // Each stat appears only when its value is present, so an item without views or likes shows
    // just the duration, or nothing.
    if (item.duration) {
        addStat(std::nullopt, FormatEstimates::formatDuration(item.duration),
                QStringLiteral("FormatDuration"));
    }
    if (data.viewCount) {
        addStat(MaterialIcons::visibility, FormatEstimates::formatCount(data.viewCount),
                QStringLiteral("FormatViews"));
    }
    if (data.likeCount) {
        addStat(MaterialIcons::thumbUp, FormatEstimates::formatCount(data.likeCount),
                QStringLiteral("FormatLikes"));
    }
    stats->addStretch(1);
    texts->addLayout(stats);
    texts->addStretch(1);
    rowLayout->addLayout(texts, 1);

    auto* card = new NeoContainer({QColor(), 12, hasSession, QMargins(12, 12, 12, 12), 4}, body, parent);
    card->setObjectName(QStringLiteral("FormatMediaCard"));
    card->setSurfaceColor(&AppSurfaces::card);
    // Without a session the card gets neither a tap handler nor the hand cursor.
    if (hasSession) {
        card->setCursor(Qt::PointingHandCursor);
        QPointer<FormatSheet> self(this);
        card->setOnTap([self] {
            if (self) {
                self->openPreview();
            }
        });
    }
    return card;
}

QWidget* FormatSheet::buildOptions(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const FormatOptionsLayout layout = m_model.optionsLayout();
    const std::optional<double> duration = m_model.item().duration;
    QPointer<FormatSheet> self(this);
    // Comparing the optional format with the label selects no tile while no format is chosen.
    const auto option = [&](const QString& label, const QString& subtitle, QRgb color) -> QWidget* {
        const bool selected = m_model.selectedFormat() == label;
        return new QualityOptionTile(
            label, subtitle, QColor::fromRgba(color), selected,
            [self, label] {
                if (self) {
                    self->selectFormat(label);
                }
            },
            box);
    };
    // Each estimate uses the current item's duration, so switching carousel items changes the
    // subtitles.
    const auto estimate = [&](const QString& label) {
        return FormatEstimates::estimateFileSize(duration, label);
    };
    const auto heading = [&](const QString& text, int size) {
        auto* label = new AppText(text, AppTypography::sora(size, 700), box);
        column->addWidget(label);
    };

    // This layout shows only the info box: no heading, no tiles and no divider, since the format
    // is already fixed.
    if (layout == FormatOptionsLayout::bestQualityInfo) {
        auto* info = new InfoBox(box);
        info->setObjectName(QStringLiteral("BestQualityInfo"));
        auto* infoRow = new QHBoxLayout(info);
        infoRow->setContentsMargins(16, 16, 16, 16);
        infoRow->setSpacing(12);
        infoRow->addWidget(
            new IconView(MaterialIcons::autoAwesome, 26, QColor::fromRgba(AppPalette::blue600), info), 0,
            Qt::AlignTop);
        auto* infoTexts = new QVBoxLayout();
        infoTexts->setSpacing(4);
        infoTexts->addWidget(
            new AppText(QStringLiteral("Best Quality Auto-Selected"),
                        AppTypography::sora(15, 700).withColor(QColor::fromRgba(AppPalette::blue600)), info));
        auto* line =
            new AppText(QStringLiteral("We will download the best available quality for this video."),
                        AppTypography::sora(12), info, AppText::Tone::Secondary);
        line->setWordWrap(true);
        infoTexts->addWidget(line);
        infoRow->addLayout(infoTexts, 1);
        column->addWidget(info);
        return box;
    }

    heading(AppLocalizations::of(this).homeFormatSelect(), 16);
    if (layout == FormatOptionsLayout::videoAndAudio) {
        heading(QStringLiteral("🎬 Video"), 14);
        // Four video tiles in two rows of two, each with its own size estimate.
        column->addWidget(row(box, {option(FormatLabels::p1080, estimate(FormatLabels::p1080), kVideoColor),
                                    option(FormatLabels::p720, estimate(FormatLabels::p720), kVideoColor)}));
        column->addWidget(row(box, {option(FormatLabels::p480, estimate(FormatLabels::p480), kVideoColor),
                                    option(FormatLabels::p360, estimate(FormatLabels::p360), kVideoColor)}));
        // The original option carries the 1080p estimate as its subtitle.
        column->addWidget(
            row(box, {option(FormatLabels::original, estimate(FormatLabels::p1080), AppPalette::green800)}));
    } else if (layout == FormatOptionsLayout::tiktok) {
        // A single auto tile with a fixed subtitle instead of a size estimate.
        heading(QStringLiteral("🎬 Video"), 14);
        column->addWidget(
            row(box, {option(FormatLabels::bestQuality, QStringLiteral("Auto-selected video quality"),
                             AppPalette::blue600)}));
    }
    // Every layout except bestQualityInfo ends with these two audio tiles; for audioOnly they are
    // the only ones, under the localized heading.
    heading(QStringLiteral("🎵 Audio"), 14);
    column->addWidget(row(box, {option(FormatLabels::mp3High, estimate(FormatLabels::mp3High), kAudioColor),
                                option(FormatLabels::mp3Low, estimate(FormatLabels::mp3Low), kAudioColor)}));
    // A 1 px line in the theme's border colour, filled through the palette because the widget
    // paints nothing else.
    auto* divider = new QWidget(box);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, AppThemeContextX::surfaces(this).border);
    divider->setPalette(palette);
    column->addSpacing(6);
    column->addWidget(divider);
    return box;
}

void FormatSheet::openPreview() {
    // No session means no preview; the card also has no tap handler in that case.
    const std::shared_ptr<YoutubeSourceSession> session = m_model.session();
    if (!session) {
        return;
    }
    // A copy, so this preview keeps its opener even if setPreviewOpener replaces it meanwhile.
    const PreviewOpener opener = previewOpener();
    if (!opener) {
        Logger::debug(QStringLiteral("[FormatSheet] No preview player is installed"));
        return;
    }
    // The sheet may close while the preview is open; the QPointer lets the coroutine check before
    // rebuilding.
    QPointer<FormatSheet> self(this);
    const std::optional<QString> title = m_model.item().title;
    spawn(
        [](QPointer<FormatSheet> sheet, PreviewOpener open, std::shared_ptr<YoutubeSourceSession> item,
           std::optional<QString> name) -> QCoro::Task<> {
            co_await open(sheet.data(), std::move(item), std::move(name));
            // The preview may have switched the session to its proxy URL.
            if (sheet) {
                sheet->rebuild();
            }
        }(self, opener, session, title),
        QStringLiteral("FormatSheet"));
}

void FormatSheet::pressDownload() {
    // The same test that disables the button; a programmatic press of a disabled button does
    // nothing.
    if (!m_model.canDownload()) {
        return;
    }
    // Read again because the field may have changed since the sheet opened; the model uses it only
    // for the proxy type.
    const QString linkNow = m_callbacks.currentLinkText ? m_callbacks.currentLinkText() : QString();
    DownloadStartRequest request = m_model.downloadRequest(linkNow);
    const FormatSheetItem item = m_model.item();
    DownloadProgressSheet::Args args;
    args.title = item.title;
    args.thumbnail = item.thumbnail;
    args.format = request.format;
    args.onOpenHistory = m_callbacks.onOpenHistory;
    // Copied into onCompleted, so the link capture still works after the sheet is deleted.
    const std::function<QString()> currentLink = m_callbacks.currentLinkText;
    const std::function<void(QString)> capture = m_callbacks.onLinkCaptured;
    args.onCompleted = [currentLink, capture] {
        const QString link = currentLink ? currentLink().trimmed() : QString();
        if (!link.isEmpty() && capture) {
            capture(link);
        }
    };
    // Host and services are found from this widget, so they are looked up before pop closes the
    // sheet.
    QPointer<OverlayHost> host = OverlayHost::of(this);
    const AppServices* services = ServicesScope::of(this);
    FfmpegDownloadService* engine = services ? services->engine : nullptr;
    OverlayHost::pop(this);
    // request and args move into the coroutine, which needs nothing from the sheet once it is
    // gone.
    spawn(runDownload(host, engine, std::move(request), std::move(args)), QStringLiteral("DownloadButton"));
}
