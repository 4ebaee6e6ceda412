/*
 * Builds the sheet that converts, compresses or removes the audio of one media file. The
 * constructor detects the file's current format, picks a starting format, adds only the option
 * block its action needs and then the buttons. Pressing the action button spawns runExport, which
 * marks the sheet busy, hands the format, the level and the action's flags to the sheet's own
 * exporter and awaits the outcome. While busy, the buttons lose their actions and the options are
 * disabled; finishGallerySheetRun receives a way to clear that state and a success message per
 * action. The static show helpers open the sheet as a bottom sheet and yield its QString result.
 */
#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QVBoxLayout>
#include <cmath>

#include "features/gallery/data/gallery_media_exporter.h"
#include "features/gallery/presentation/widgets/gallery_sheet_run_outcome.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// Turns a packed ARGB palette value into a QColor with its alpha kept.
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// Lays its items out left to right and wraps them, `spacing` apart both ways.
class WrapLayout : public QLayout {
public:
    // The gap is used both between items on a line and between lines; margins are zero so items
    // start at the layout's own edge.
    WrapLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing) {
        setContentsMargins(0, 0, 0, 0);
    }
    // The layout owns its items, so each one taken out is deleted here.
    ~WrapLayout() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // For a pointer list, QList::value gives nullptr for an index out of range, which is what
    // QLayout expects when the items run out.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override {
        // An index out of range gives nullptr, which is also what ends the destructor's loop.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    // The height depends on the width because items wrap, so the parent asks heightForWidth rather
    // than relying on sizeHint.
    bool hasHeightForWidth() const override { return true; }
    // Measures only: a dry run of place at the given width with apply false, so no item moves.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    // The hint equals the minimum, the largest minimum width and largest minimum height among the
    // items; the real height comes from heightForWidth.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize size;
        for (QLayoutItem* item : m_items) {
            size = size.expandedTo(item->minimumSize());
        }
        return size;
    }

private:
    // Walks the items in order, starting a new line when the next one would pass the right edge,
    // and returns the height used. With width 200, gap 10 and items 80 wide, the first two go at x
    // 0 and 90; the third would reach 260, so it starts a second line one line height plus 10
    // lower.
    int place(const QRect& rect, bool apply) const {
        // The direction is read from the parent widget on every pass, so right to left mirrors
        // positions without a separate layout.
        const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
        int x = 0;
        int y = rect.y();
        int lineHeight = 0;
        for (QLayoutItem* item : m_items) {
            // A hint wider than the row is cut to the row's width, so one wide item fills its own
            // line instead of overflowing.
            const QSize hint = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
            // The x > 0 test keeps the first item of each line on that line even when it fills it,
            // so an empty line is never started.
            if (x > 0 && x + hint.width() > rect.width()) {
                x = 0;
                y += lineHeight + m_gap;
                lineHeight = 0;
            }
            if (apply) {
                // Right to left measures x from the right edge: in a row 200 wide starting at 0,
                // the first 80-wide item gets left 199 + 1 - 0 - 80 = 120.
                const int left = rtl ? rect.right() + 1 - x - hint.width() : rect.x() + x;
                item->setGeometry(QRect(QPoint(left, y), hint));
            }
            x += hint.width() + m_gap;
            lineHeight = std::max(lineHeight, hint.height());
        }
        // The height covers every line, the last one included, measured from the rect's top.
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem*> m_items;
    int m_gap;
};

// Wraps content in the sheet's tinted rounded box, with 14 pixels of padding on each side unless
// the caller gives others.
QWidget* tintedBox(QWidget* content, QMargins padding = QMargins(14, 14, 14, 14)) {
    return new NeoContainer({rgba(GallerySheetPalette::tintBox), 14, false, padding, 3}, content);
}
}  // namespace

GalleryMediaActionSheet::GalleryMediaActionSheet(FFmpegRunner& runner, QString filePath,
                                                 GalleryMediaKind kind, Action action, QWidget* parent)
    : GallerySheetPanel(true, QMargins(18, 14, 18, 18), parent),
      m_filePath(std::move(filePath)),
      m_kind(kind),
      m_action(action),
      m_exporter(std::make_unique<GalleryMediaExporter>(runner)) {
    setObjectName(QStringLiteral("GalleryMediaActionSheet"));
    // The current format is found before anything is built, because the starting selection, the
    // info card and the chips all read it.
    m_currentFormat = GalleryMediaExporter::detectCurrentFormat(m_filePath, m_kind);
    // Compress and remove audio keep the current format; convert starts on the first other format.
    m_selectedFormat = firstSelectableFormat(m_action, m_kind, m_currentFormat);

    QVBoxLayout* layout = column();
    layout->addWidget(new GallerySheetGrabber(), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    const char16_t icon = m_action == Action::convert    ? MaterialIcons::swapHoriz
                          : m_action == Action::compress ? MaterialIcons::compress
                                                         : MaterialIcons::volumeOff;
    m_header = new GallerySheetHeader(QString(), QString(), icon);
    layout->addWidget(m_header);
    layout->addSpacing(16);
    layout->addWidget(new GalleryFileInfoCard(m_filePath, m_currentFormat));
    layout->addSpacing(16);
    // Only one option block is built, so the widget pointers of the other blocks stay null;
    // setBusy guards them and retranslate touches only the block its action built.
    switch (m_action) {
        case Action::convert:
            buildFormatPicker();
            break;
        case Action::compress:
            buildCompressionPicker();
            break;
        case Action::removeAudio:
            buildRemoveAudioNote();
            break;
    }
    layout->addSpacing(18);

    const QRgb actionColour = m_action == Action::convert    ? GallerySheetPalette::convertAction
                              : m_action == Action::compress ? GallerySheetPalette::compressAction
                                                             : GallerySheetPalette::removeAudioAction;
    m_cancelButton = new GallerySheetButton(QString(), rgba(GallerySheetPalette::cancelFill),
                                            rgba(GallerySheetPalette::text));
    m_cancelButton->setObjectName(QStringLiteral("galleryCancelButton"));
    m_actionButton = new GallerySheetButton(QString(), rgba(actionColour), rgba(AppPalette::white));
    m_actionButton->setObjectName(QStringLiteral("galleryActionButton"));
    // While a run goes, the spinner stands in for the action's label rather than beside it.
    m_actionButton->setSpinnerReplacesLabel(true);
    m_actionButton->setSpinnerColor(rgba(AppPalette::black));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addWidget(m_cancelButton, 1);
    buttons->addWidget(m_actionButton, 2);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // Runs only after both buttons exist, because it hands them their press actions; retranslate
    // then fills the header and labels, which were built with empty texts.
    setBusy(false);
    retranslate();
}

GalleryMediaActionSheet::~GalleryMediaActionSheet() = default;

// Only convert changes format. With table keys A, B, C and A current, B is chosen; when no key
// differs from the current one, the current format comes back.
QString GalleryMediaActionSheet::firstSelectableFormat(Action action, GalleryMediaKind kind,
                                                       const QString& currentFormat) {
    if (action != Action::convert) {
        return currentFormat;
    }
    for (const auto& [key, extension] : GalleryMediaExporter::formats(kind)) {
        if (key != currentFormat) {
            return key;
        }
    }
    return currentFormat;
}

void GalleryMediaActionSheet::buildFormatPicker() {
    auto* wrap = new QWidget();
    auto* flow = new WrapLayout(wrap, 10);
    for (const auto& [key, extension] : GalleryMediaExporter::formats(m_kind)) {
        // Copied so each chip's handler keeps its own format key.
        const QString format = key;
        // The chip for the current format gets no tap action, so it cannot be chosen.
        auto* chip = new GalleryFormatChip(format, format == m_selectedFormat, format == m_currentFormat,
                                           [this, format] {
                                               // A running export has taken its format already.
                                               if (m_busy) {
                                                   return;
                                               }
                                               // Choosing a chip leaves exactly that chip marked
                                               // selected among all of them.
                                               m_selectedFormat = format;
                                               for (GalleryFormatChip* other : m_chips) {
                                                   other->setSelected(other->formatKey() == format);
                                               }
                                           });
        flow->addWidget(chip);
        m_chips << chip;
    }
    m_formatPicker = wrap;
    column()->addWidget(wrap);
}

void GalleryMediaActionSheet::buildCompressionPicker() {
    auto* box = new QWidget();
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    // A scale of the media: "Best quality" (0) at the left in every language, over the knob.
    auto* scale = new QWidget();
    DirectionRules::keepMediaScaleLeftToRight(scale);
    auto* scaleColumn = new QVBoxLayout(scale);
    scaleColumn->setContentsMargins(0, 0, 0, 0);
    scaleColumn->setSpacing(8);
    auto* edges = new QHBoxLayout();
    m_bestLabel = new GalleryCompressionEdgeLabel(QString(), false);
    m_smallestLabel = new GalleryCompressionEdgeLabel(QString(), true);
    edges->addWidget(m_bestLabel, 1);
    edges->addWidget(m_smallestLabel, 1);
    scaleColumn->addLayout(edges);
    // A single-thumb slider whose value runs from 0 to 1, starting at m_level, 0.55 unless
    // changed, shown as 55%.
    m_slider = new GallerySlider(false, rgba(GallerySheetPalette::compressAction));
    m_slider->setObjectName(QStringLiteral("galleryCompressionSlider"));
    m_slider->setMaximum(1.0);
    m_slider->setValue(m_level);
    // Each drag or key step copies the slider's clamped value into m_level and rewrites the
    // percentage.
    connect(m_slider, &GallerySlider::changed, this, [this] {
        m_level = m_slider->value();
        m_levelValue->setText(levelText());
    });
    scaleColumn->addWidget(m_slider);
    inner->addWidget(scale);
    auto* levelRow = new QHBoxLayout();
    m_levelCaption =
        new AppText(QString(), AppTypography::sora(12, 700).withColor(rgba(GallerySheetPalette::text)));
    m_levelValue =
        new AppText(levelText(), AppTypography::sora(14, 800).withColor(rgba(GallerySheetPalette::text)));
    m_levelValue->setObjectName(QStringLiteral("galleryCompressionValue"));
    levelRow->addWidget(m_levelCaption, 1);
    levelRow->addWidget(m_levelValue);
    inner->addLayout(levelRow);
    // Kept so setBusy can disable the whole compression block during a run.
    m_compressionPicker = tintedBox(box);
    column()->addWidget(m_compressionPicker);
}

void GalleryMediaActionSheet::buildRemoveAudioNote() {
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile =
        new NeoContainer({rgba(GallerySheetPalette::removeAudioAction), 10, false, QMargins(6, 6, 6, 6), 0},
                         new IconView(MaterialIcons::volumeOff, 20, rgba(AppPalette::white)));
    row->addWidget(tile, 0, Qt::AlignTop);
    m_removeAudioInfo =
        new AppText(QString(), AppTypography::sora(12, 600).withColor(rgba(GallerySheetPalette::text)));
    m_removeAudioInfo->setWordWrap(true);
    row->addWidget(m_removeAudioInfo, 1);
    column()->addWidget(tintedBox(box));
}

// Rounds the level to a whole percent: 0.554 gives 55.4, shown as 55%.
QString GalleryMediaActionSheet::levelText() const {
    return QString::number(static_cast<int>(std::round(m_level * 100))) + QLatin1Char('%');
}

// Does nothing when no slider was built or while a run has it disabled. The value is read back
// from the slider, which clamps it, so 1.3 shows as 100%.
void GalleryMediaActionSheet::setCompressionLevel(double level) {
    if (m_slider && m_slider->isEnabled()) {
        m_slider->setValue(level);
        m_level = m_slider->value();
        m_levelValue->setText(levelText());
    }
}

// Sets the whole busy state in one place. An empty press action makes a button inert, since
// GalleryPressButton then drops its tap, focus and pointer cursor.
void GalleryMediaActionSheet::setBusy(bool busy) {
    m_busy = busy;
    // The handlers are wired only when not busy, so a second press during a run finds no handler.
    m_cancelButton->setOnPressed(busy ? std::function<void()>() : [this] { handleCancel(); });
    m_actionButton->setOnPressed(busy ? std::function<void()>() : [this] {
        spawn(runExport(), QStringLiteral("GalleryMediaActionSheet"));
    });
    m_actionButton->setLoading(busy);
    // The run has read the options: they and Cancel are off until it ends, and look it.
    setGallerySheetControlEnabled(m_cancelButton, !busy);
    for (QWidget* options : {m_formatPicker, m_compressionPicker}) {
        if (options) {
            setGallerySheetControlEnabled(options, !busy);
        }
    }
    if (m_slider) {
        m_slider->setEnabled(!busy);
    }
}

// Cancel, and bare Escape through the panel, do nothing while an export runs, so the sheet is not
// popped from under it.
void GalleryMediaActionSheet::handleCancel() {
    if (!m_busy) {
        OverlayHost::pop(this);
    }
}

// Returns at once if a run is already going. Otherwise it marks the sheet busy, starts the export
// with the options as they are at this moment and awaits the outcome on the event loop.
QCoro::Task<> GalleryMediaActionSheet::runExport() {
    if (m_busy) {
        co_return;
    }
    // The sheet can be closed and destroyed while the export is awaited, so the end of the run
    // works through this guarded pointer and not through this.
    QPointer<QWidget> self(this);
    setBusy(true);
    // Only convert uses the chosen chip; the other actions write the current format again.
    const QString format = m_action == Action::convert ? m_selectedFormat : m_currentFormat;
    // Copied out because the message lambda below must not read the sheet, which may be gone by
    // then.
    const Action action = m_action;
    // The last two flags tell the exporter whether to compress and whether to drop audio; the
    // level is passed in every case.
    auto run = m_exporter->exportMedia(m_filePath, m_kind, format, m_level, action == Action::compress,
                                       action == Action::removeAudio);
    auto awaiting = GallerySheetRunOutcome::of(std::move(run));
    const GallerySheetRunOutcome outcome = co_await std::move(awaiting);
    finishGallerySheetRun(
        self, outcome, [self] { static_cast<GalleryMediaActionSheet*>(self.data())->setBusy(false); },
        [action](const AppLocalizations& l10n) {
            return action == Action::convert    ? l10n.galleryMediaConvertedSuccess()
                   : action == Action::compress ? l10n.galleryMediaCompressedSuccess()
                                                : l10n.galleryAudioRemovedSuccess();
        });
}

void GalleryMediaActionSheet::changeEvent(QEvent* event) {
    GallerySheetPanel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

// Rebuilds every visible text in the current language; each case touches only the widgets its
// action built, and the action button's label reuses the header's title.
void GalleryMediaActionSheet::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const QString media =
        m_kind == GalleryMediaKind::video ? l10n.galleryMediaLabelVideo() : l10n.galleryMediaLabelAudio();
    QString title;
    switch (m_action) {
        case Action::convert:
            title = l10n.galleryToolConvertTitle();
            m_header->setTexts(title, l10n.galleryChooseOutputFormatFor(media));
            break;
        case Action::compress:
            title = l10n.galleryToolCompressTitle();
            m_header->setTexts(title, l10n.galleryReduceFileSizeFor(media));
            m_bestLabel->setLabel(l10n.galleryBestQuality());
            m_smallestLabel->setLabel(l10n.gallerySmallestFile());
            m_levelCaption->setText(l10n.galleryCompressionLevel());
            break;
        case Action::removeAudio:
            title = l10n.galleryToolRemoveAudioTitle();
            m_header->setTexts(title, l10n.galleryExportVideoWithoutSound());
            m_removeAudioInfo->setText(l10n.galleryRemoveAudioInfo());
            break;
    }
    m_cancelButton->setLabel(l10n.btnCancel());
    m_actionButton->setLabel(title);
}

// Opens the sheet over context and yields the path it closes with, or nothing. The builder keeps a
// pointer to the runner, so the runner must outlive the sheet.
QCoro::Task<std::optional<QString>> GalleryMediaActionSheet::show(QWidget* context, FFmpegRunner& runner,
                                                                  QString filePath, GalleryMediaKind kind,
                                                                  Action action) {
    FFmpegRunner* runnerPtr = &runner;
    ContentBuilder builder = [runnerPtr, filePath, kind, action](QWidget* parent) -> QWidget* {
        return new GalleryMediaActionSheet(*runnerPtr, filePath, kind, action, parent);
    };
    auto shown = AppBottomSheet::showFor<QString>(context, builder, AppBottomSheet::Options{false, false});
    co_return co_await std::move(shown);
}

QCoro::Task<std::optional<QString>> GalleryMediaActionSheet::showConvert(QWidget* context,
                                                                         FFmpegRunner& runner,
                                                                         QString filePath,
                                                                         GalleryMediaKind kind) {
    return show(context, runner, std::move(filePath), kind, Action::convert);
}

QCoro::Task<std::optional<QString>> GalleryMediaActionSheet::showCompress(QWidget* context,
                                                                          FFmpegRunner& runner,
                                                                          QString filePath,
                                                                          GalleryMediaKind kind) {
    return show(context, runner, std::move(filePath), kind, Action::compress);
}

QCoro::Task<std::optional<QString>> GalleryMediaActionSheet::showRemoveAudio(QWidget* context,
                                                                             FFmpegRunner& runner,
                                                                             QString filePath) {
    // Remove audio always treats the file as video, whatever kind the caller saw.
    return show(context, runner, std::move(filePath), GalleryMediaKind::video, Action::removeAudio);
}
