/*
 * Shows a sheet that reads the file's duration and lets the user pick a range on a two-thumb
 * slider to cut out. The constructor builds the widgets and starts loadDuration in the background.
 * That probe clears m_loading and, unless it failed, sets the range to the whole file. Every state
 * change then goes through refresh, which works out visibility, enabled states, time labels and
 * button handlers from m_loading, m_busy, m_start, m_end and m_durationMs. runTrim locks the
 * controls with m_busy and hands finishGallerySheetRun a callback that unlocks them.
 */
#include "features/gallery/presentation/widgets/gallery_trim_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "features/gallery/data/gallery_media_exporter.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_sheet_run_outcome.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_runner.h"

namespace {
// Turns a packed ARGB palette constant into a QColor, keeping its alpha.
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// The kept part must be longer than this.
constexpr qint64 kShortestKeptMs = 500;
}  // namespace

// The runner is held by reference, and the exporter is built over that same runner, so the runner
// must outlive the sheet.
GalleryTrimSheet::GalleryTrimSheet(FFmpegRunner& runner, QString filePath, GalleryMediaKind kind,
                                   QWidget* parent)
    : GallerySheetPanel(false, QMargins(18, 14, 18, 18), parent),
      m_runner(runner),
      m_filePath(std::move(filePath)),
      m_kind(kind),
      m_exporter(std::make_unique<GalleryMediaExporter>(runner)) {
    setObjectName(QStringLiteral("GalleryTrimSheet"));
    QVBoxLayout* layout = column();
    layout->addWidget(new GallerySheetGrabber(), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    m_header = new GallerySheetHeader(QString(), QString(), MaterialIcons::contentCut);
    layout->addWidget(m_header);
    layout->addSpacing(16);
    layout->addWidget(
        new GalleryFileInfoCard(m_filePath, GalleryMediaExporter::detectCurrentFormat(m_filePath, m_kind)));
    layout->addSpacing(16);

    m_spinner = new CircularProgress(32, 3, rgba(GallerySheetPalette::trimAccent));
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    auto* body = new QWidget();
    // The times over the track's ends: left to right in every language, as the track.
    DirectionRules::keepMediaScaleLeftToRight(body);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* times = new QHBoxLayout();
    const TextStyle timeStyle = AppTypography::sora(13, 800).withColor(rgba(GallerySheetPalette::text));
    m_startLabel = new AppText(QString(), timeStyle);
    m_startLabel->setObjectName(QStringLiteral("galleryTrimStart"));
    m_endLabel = new AppText(QString(), timeStyle);
    m_endLabel->setObjectName(QStringLiteral("galleryTrimEnd"));
    m_endLabel->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    times->addWidget(m_startLabel, 1);
    times->addWidget(m_endLabel, 1);
    inner->addLayout(times);
    m_slider = new GallerySlider(true, rgba(GallerySheetPalette::trimAccent));
    m_slider->setObjectName(QStringLiteral("galleryTrimSlider"));
    // A drag copies both thumbs back into m_start/m_end; refresh then writes the same values to
    // the slider and redraws the labels.
    connect(m_slider, &GallerySlider::changed, this, [this] {
        m_start = m_slider->start();
        m_end = m_slider->end();
        refresh();
    });
    inner->addWidget(m_slider);
    m_control =
        new NeoContainer({rgba(GallerySheetPalette::tintBox), 14, false, QMargins(14, 14, 14, 14), 3}, body);
    layout->addWidget(m_control);
    layout->addSpacing(18);

    m_cancelButton = new GallerySheetButton(QString(), rgba(GallerySheetPalette::cancelFill),
                                            rgba(GallerySheetPalette::text));
    m_cancelButton->setObjectName(QStringLiteral("galleryCancelButton"));
    m_trimButton =
        new GallerySheetButton(QString(), rgba(GallerySheetPalette::trimAccent), rgba(AppPalette::black));
    m_trimButton->setObjectName(QStringLiteral("galleryTrimButton"));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addWidget(m_cancelButton, 1);
    buttons->addWidget(m_trimButton, 2);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // retranslate ends in refresh, so the first layout has m_loading true: the spinner is shown,
    // the slider box is hidden and the trim button has no handler.
    retranslate();
    // Runs without waiting: the constructor returns before the probe ends.
    spawn(loadDuration(), QStringLiteral("GalleryTrimSheet"));
}

GalleryTrimSheet::~GalleryTrimSheet() = default;

// Rounds to the nearest millisecond, then drops whole hours. For example, 3,725,400 ms is 62
// minutes % 60 = 2 and 3725 s % 60 = 5, giving "02:05".
QString GalleryTrimSheet::formatTime(double milliseconds) {
    const qint64 ms = static_cast<qint64>(std::llround(milliseconds));
    const qint64 minutes = ms / 60'000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString GalleryTrimSheet::startTimeText() const {
    return m_startLabel->text();
}

QString GalleryTrimSheet::endTimeText() const {
    return m_endLabel->text();
}

// Ignored while loading as well as while busy. The values pass through the slider first and are
// read back from it, so they take whatever bounds the slider applies.
void GalleryTrimSheet::setSelectedRange(double startMs, double endMs) {
    if (m_busy || m_loading) {
        return;
    }
    m_slider->setRange(startMs, endMs);
    m_start = m_slider->start();
    m_end = m_slider->end();
    refresh();
}

void GalleryTrimSheet::refresh() {
    m_spinner->setVisible(m_loading);
    m_control->setVisible(!m_loading);
    // The slider maximum is at least 1, so a failed probe (duration 0) still gives the slider a
    // non-empty scale.
    m_slider->setMaximum(std::max<double>(1.0, double(m_durationMs)));
    m_slider->setRange(m_start, m_end);
    m_slider->setEnabled(!m_busy);
    setGallerySheetControlEnabled(m_control, !m_busy);
    setGallerySheetControlEnabled(m_cancelButton, !m_busy);
    m_startLabel->setText(formatTime(m_start));
    m_endLabel->setText(formatTime(m_end));
    // An empty std::function leaves the button with no action while a trim runs.
    m_cancelButton->setOnPressed(m_busy ? std::function<void()>() : [this] { handleCancel(); });
    // No handler while loading or busy. After a failed load, the handler is set, but runTrim
    // returns at once because m_durationMs is still 0.
    m_trimButton->setOnPressed(m_busy || m_loading ? std::function<void()>() : [this] {
        spawn(runTrim(), QStringLiteral("GalleryTrimSheet"));
    });
    m_trimButton->setLoading(m_busy);
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_trimButton->setLabel(m_busy ? l10n.galleryTrimming() : l10n.galleryToolTrimTitle());
}

void GalleryTrimSheet::handleCancel() {
    if (!m_busy) {
        OverlayHost::pop(this);
    }
}

// The runner and path are copied before the first co_await. After the await, members are touched
// only through self, and only if gallerySheetStillShown says the sheet is still up. On failure,
// the range stays at its initial 0..1 and the duration stays at 0.
QCoro::Task<> GalleryTrimSheet::loadDuration() {
    QPointer<GalleryTrimSheet> self(this);
    FFmpegRunner& runner = m_runner;
    const QString path = m_filePath;
    qint64 duration = 0;
    std::optional<QString> failure;
    try {
        auto probing = runner.probe(path);
        const MediaProbe probe = co_await std::move(probing);
        // A negative reported duration is clamped to 0, which later disables trimming.
        duration = std::max<qint64>(0, probe.durationMs);
    } catch (const AppException& error) {
        failure = error.text();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!gallerySheetStillShown(self)) {
        co_return;
    }
    self->m_loading = false;
    if (failure) {
        self->refresh();
        showGallerySnackBar(self, AppLocalizations::of(self).galleryFailedToLoadMedia(*failure),
                            GallerySheetPalette::snackError);
        co_return;
    }
    self->m_durationMs = duration;
    self->m_start = 0;
    self->m_end = double(duration);
    self->refresh();
}

// Both thumbs are rounded to whole milliseconds before the length check and the export, so the
// check sees the same values the exporter gets.
QCoro::Task<> GalleryTrimSheet::runTrim() {
    if (m_busy || m_durationMs == 0) {
        co_return;
    }
    const qint64 start = std::llround(m_start);
    const qint64 end = std::llround(m_end);
    if (end - start <= kShortestKeptMs) {
        showGallerySnackBar(this, AppLocalizations::of(this).galleryTrimRangeTooShort(),
                            GallerySheetPalette::snackWarning);
        co_return;
    }
    // Guards the code after co_await against the sheet being destroyed while the export runs.
    QPointer<QWidget> self(this);
    m_busy = true;
    // Locks the controls and shows the loading label before the export starts.
    refresh();
    auto run = m_exporter->trim(m_filePath, m_kind, std::chrono::milliseconds(start),
                                std::chrono::milliseconds(end));
    auto awaiting = GallerySheetRunOutcome::of(std::move(run));
    const GallerySheetRunOutcome outcome = co_await std::move(awaiting);
    // Errors other than the exporter's own get the same red snack bar as the action sheet.
    finishGallerySheetRun(
        self, outcome,
        [self] {
            // self was made from this sheet, so it is cast back to reach m_busy and refresh.
            auto* sheet = static_cast<GalleryTrimSheet*>(self.data());
            sheet->m_busy = false;
            sheet->refresh();
        },
        [](const AppLocalizations& l10n) { return l10n.galleryMediaTrimmedSuccess(); });
}

// Lets the base class handle the event first, then re-reads every localized text on a language
// switch.
void GalleryTrimSheet::changeEvent(QEvent* event) {
    GallerySheetPanel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void GalleryTrimSheet::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const QString media =
        m_kind == GalleryMediaKind::video ? l10n.galleryMediaLabelVideo() : l10n.galleryMediaLabelAudio();
    m_header->setTexts(l10n.galleryToolTrimTitle(), l10n.galleryTrimSheetSubtitle(media));
    m_cancelButton->setLabel(l10n.btnCancel());
    refresh();
}

// The builder captures the runner by pointer and the path by value, so each sheet it makes gets
// its own copies. The awaited result is what the bottom sheet returns, typed as QString.
QCoro::Task<std::optional<QString>> GalleryTrimSheet::show(QWidget* context, FFmpegRunner& runner,
                                                           QString filePath, GalleryMediaKind kind) {
    FFmpegRunner* runnerPtr = &runner;
    ContentBuilder builder = [runnerPtr, filePath, kind](QWidget* parent) -> QWidget* {
        return new GalleryTrimSheet(*runnerPtr, filePath, kind, parent);
    };
    auto shown = AppBottomSheet::showFor<QString>(context, builder, AppBottomSheet::Options{false, false});
    co_return co_await std::move(shown);
}
