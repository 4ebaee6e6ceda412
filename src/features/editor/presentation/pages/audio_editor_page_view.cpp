// The audio editor's cards, bottom bar and stop-export dialog.
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "features/editor/domain/audio_export_plan.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/widgets/editor_card_header.h"
#include "features/editor/presentation/widgets/editor_controls.h"
#include "features/editor/presentation/widgets/editor_load_failure.h"
#include "features/editor/presentation/widgets/stop_export_dialog.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/responsive_row.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "infrastructure/shared/views/trim_fine_tune_row.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"
#include "platform/media/audio_preview_player.h"

namespace {
// An icon tile at the head of a card.
QWidget* iconTile(char16_t glyph) {
    // Unlike card(), no surface colour is set on this box, so the tile keeps its fixed periwinkle
    // fill with the 20 px navy glyph inset by 7 px on each side.
    auto* tile =
        new NeoContainer({QColor::fromRgba(AppPalette::periwinkle), 10, false, QMargins(7, 7, 7, 7), 2},
                         new IconView(glyph, 20, QColor::fromRgba(AppPalette::trimNavy)));
    return tile;
}

// Each of the three cards goes through here. The style's colour is left empty because the fill
// comes from the card surface set on the next lines, not from a fixed palette value.
NeoContainer* card(QWidget* body) {
    auto* box = new NeoContainer({QColor(), 20, false, QMargins(18, 18, 18, 18), 4}, body);
    box->setSurfaceColor(&AppSurfaces::card);
    return box;
}

// A text that takes the width it is given and wraps onto further lines where a narrow window
// leaves it too little, so no word is cut.
AppText* wrappingText(const QString& text, const TextStyle& style,
                      AppText::Tone tone = AppText::Tone::Primary) {
    // No parent is given: the label is owned by whatever layout or widget it is added to later.
    auto* label = new AppText(text, style, nullptr, tone);
    label->setWordWrap(true);
    // A zero minimum width lets the layout squeeze the label below its one-line width, which is
    // what makes the wrapping happen at all.
    label->setMinimumWidth(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width makes the layout ask for the height at the width it actually grants, so
    // extra wrapped lines get room instead of being clipped.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// These small runners are what the button callbacks spawn. Each holds only a QPointer, so a
// coroutine that starts after the page has been destroyed returns at once instead of touching a
// dead object.
QCoro::Task<> runExport(QPointer<AudioEditorPage> page) {
    if (page) {
        co_await page->exportAudio();
    }
}

QCoro::Task<> runBack(QPointer<AudioEditorPage> page) {
    if (page) {
        co_await page->handleBackNavigation();
    }
}

// The bottom bar's stop dialog passes leave = false: a confirmed stop ends the export but keeps
// the page open, unlike the leave path taken from back navigation.
QCoro::Task<> runStopDialog(QPointer<AudioEditorPage> page) {
    if (page) {
        co_await page->showCancelExportDialog(false);
    }
}

QCoro::Task<> runToggle(QPointer<AudioEditorPage> page) {
    if (page) {
        co_await page->togglePlayback();
    }
}

// The delta is in milliseconds; the transport buttons pass -10000 and +10000.
QCoro::Task<> runSeek(QPointer<AudioEditorPage> page, qint64 delta) {
    if (page) {
        co_await page->seekPreviewBy(delta);
    }
}
}  // namespace

// The page is a stack of two pages, the progress indicator first and the cards with the bottom bar
// second. The build ends on the progress page.
void AudioEditorPage::buildContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The themed background panel hosts the stack, and the outer layout's zero margins let it fill
    // the whole page.
    auto* surface = new EditorSurfacePanel(&AppSurfaces::background, false);
    outer->addWidget(surface);
    m_stack = new QStackedLayout(surface);

    m_loading = new QWidget();
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new CircularProgress(36, 4, QColor::fromRgba(AppPalette::trimNavy)), 0,
                             Qt::AlignCenter);
    // The failure view is not built here; until showLoadFailure adds it, m_failure stays null and
    // the stack holds only these two pages.
    m_stack->addWidget(m_loading);

    m_content = new QWidget();
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new TransparentScrollArea();
    scroll->setObjectName(QStringLiteral("audioEditorOptions"));
    auto* cards = new QWidget();
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(20, 20, 20, 20);
    cardColumn->setSpacing(kCardSpacing);
    cardColumn->addWidget(buildTrimPreviewSection());
    cardColumn->addWidget(buildCompressionSection());
    cardColumn->addWidget(buildFormatSection());
    // The trailing stretch keeps the cards packed at the top when the window is taller than they
    // need.
    cardColumn->addStretch(1);
    scroll->setContent(cards, TransparentScrollArea::ContentFill::window);
    // Only the scroll area gets stretch. The bottom bar therefore keeps its natural height, stays
    // pinned under the cards and never scrolls with them.
    column->addWidget(scroll, 1);
    column->addWidget(buildBottomBar());
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_loading);
    // Every text widget starts empty and is filled here. All the views exist by now, so the null
    // guards in the refresh methods pass, except for m_failure, which retranslate skips.
    retranslate();
    restyle();
    // A theme change re-runs restyle, the only style here that is not taken from a theme surface.
    ActiveTheme::onChanged(this, [this] { restyle(); });
}

QWidget* AudioEditorPage::buildTrimPreviewSection() {
    // The callbacks capture a QPointer rather than this, so a call that arrives after the page is
    // gone does nothing.
    QPointer<AudioEditorPage> self(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Created empty; retranslate sets the title, like every other label on this card.
    m_trimTitle = wrappingText(QString(), AppTypography::sora(16, 700));
    m_selectionPill =
        new AppText(QString(), AppTypography::sora(13, 700).withColor(QColor::fromRgba(AppPalette::white)));
    m_selectionPill->setLogicalAlignment(Qt::AlignCenter);
    auto* pill = new NeoContainer(
        {QColor::fromRgba(AppPalette::trimNavy), 14, false, QMargins(12, 5, 12, 5), 0}, m_selectionPill);
    // The pill keeps its length whole; the title wraps beside it.
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(
        new EditorCardHeader(new IconView(MaterialIcons::contentCut, 20), m_trimTitle, pill, 10));
    column->addSpacing(16);

    m_track = new TrimTrackView(m_services.haptics);
    m_track->setObjectName(QStringLiteral("audioTrimTrack"));
    // A drag writes both edges straight into the page and redraws. refreshTrim pushes the range
    // back into the track, and the estimate follows the new kept length.
    m_track->setOnRangeDragged([self](const TrimDragUpdate& update) {
        if (!self) {
            return;
        }
        self->m_trimStartMs = update.startMs;
        self->m_trimEndMs = update.endMs;
        self->refreshTrim();
        self->refreshEstimate();
        // The player may not exist yet, for example while the file is still loading; the drag
        // still moves the edges without it.
        if (self->m_player) {
            self->m_player->seek(update.positionMs);  // not awaited; a failed seek is not reported
        }
    });
    column->addWidget(m_track);
    column->addSpacing(10);

    // The start, position and end times under the track's own places: left to right in every
    // language, as the track.
    auto* timeRow = new QWidget();
    timeRow->setObjectName(QStringLiteral("audioTrimTimes"));
    DirectionRules::keepMediaScaleLeftToRight(timeRow);
    auto* times = new QHBoxLayout(timeRow);
    times->setContentsMargins(0, 0, 0, 0);
    const TextStyle timeStyle = AppTypography::sora(13, 600);
    // All three times take stretch 1, so each gets a third of the row. The red position time sits
    // centred under the middle of the track, with start and end at its two sides.
    m_startTime = wrappingText(QString(), timeStyle);
    m_positionTime = wrappingText(QString(), timeStyle.withColor(QColor::fromRgba(AppPalette::playheadRed)));
    m_positionTime->setLogicalAlignment(Qt::AlignCenter);
    m_endTime = wrappingText(QString(), timeStyle);
    m_endTime->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_startTime->setObjectName(QStringLiteral("audioTrimStartTime"));
    m_positionTime->setObjectName(QStringLiteral("audioTrimPositionTime"));
    m_endTime->setObjectName(QStringLiteral("audioTrimEndTime"));
    times->addWidget(m_startTime, 1);
    times->addWidget(m_positionTime, 1);
    times->addWidget(m_endTime, 1);
    column->addWidget(timeRow);
    column->addSpacing(12);

    // The two fine-tune labels are left empty here and set by retranslate through setLabels.
    m_fineTune = new TrimFineTuneRow(
        QString(), QString(),
        [self](TrimThumb edge, qint64 delta) {
            if (self) {
                self->stepTrim(edge, delta);
            }
        },
        m_services.haptics);
    column->addWidget(m_fineTune);
    column->addSpacing(14);

    const QColor navy = QColor::fromRgba(AppPalette::trimNavy);
    // Back before forward, as on the track.
    auto* transportRow = new QWidget();
    DirectionRules::keepMediaScaleLeftToRight(transportRow);
    auto* transport = new QHBoxLayout(transportRow);
    transport->setContentsMargins(0, 0, 0, 0);
    transport->setSpacing(18);
    // The side buttons sit on the card: their ink follows the theme's text colour.
    auto* back = new EditorRoundButton(MaterialIcons::replay10, 46, 22, QColor(), QColor(), [self] {
        // A 10000 ms step back, matching the replay10 glyph; seekPreviewBy receives the signed
        // delta.
        spawn(runSeek(self, -10000), QStringLiteral("AudioEditorPage"));
    });
    back->setObjectName(QStringLiteral("audioBack10"));
    // The play button is the only filled transport button, in navy with white ink;
    // refreshPlayButton later swaps its glyph between play and pause.
    m_playButton =
        new EditorRoundButton(MaterialIcons::playArrow, 56, 30, navy, QColor::fromRgba(AppPalette::white),
                              [self] { spawn(runToggle(self), QStringLiteral("AudioEditorPage")); });
    m_playButton->setObjectName(QStringLiteral("audioPlay"));
    auto* forward = new EditorRoundButton(MaterialIcons::forward10, 46, 22, QColor(), QColor(), [self] {
        spawn(runSeek(self, 10000), QStringLiteral("AudioEditorPage"));
    });
    forward->setObjectName(QStringLiteral("audioForward10"));
    // The stretches on both sides keep the three buttons together in the centre of the row.
    transport->addStretch(1);
    transport->addWidget(back);
    transport->addWidget(m_playButton);
    transport->addWidget(forward);
    transport->addStretch(1);
    column->addWidget(transportRow);
    return card(body);
}

QWidget* AudioEditorPage::buildCompressionSection() {
    QPointer<AudioEditorPage> self(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* titles = new QWidget();
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    m_compressTitle = wrappingText(QString(), AppTypography::sora(16, 700));
    m_compressSubtitle = wrappingText(QString(), AppTypography::sora(12), AppText::Tone::Secondary);
    titleColumn->addWidget(m_compressTitle);
    titleColumn->addWidget(m_compressSubtitle);
    // No trailing widget is passed, unlike the trim card's duration pill.
    column->addWidget(new EditorCardHeader(iconTile(MaterialIcons::compress), titles, nullptr, 12));

    auto* inner = new QWidget();
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->setSpacing(6);
    // The slider's two ends side by side; where a long word leaves no room for both, the far
    // end goes below, still at its own side. A scale of the media: "Best quality" (0, "Off")
    // at the left in every language, over the knob's place there.
    auto* scale = new QWidget();
    scale->setObjectName(QStringLiteral("audioCompressionScale"));
    DirectionRules::keepMediaScaleLeftToRight(scale);
    auto* scaleColumn = new QVBoxLayout(scale);
    scaleColumn->setContentsMargins(0, 0, 0, 0);
    scaleColumn->setSpacing(6);
    auto* edges = new ResponsiveRow(6);
    const TextStyle edgeStyle = AppTypography::sora(11, 700);
    m_bestQuality = wrappingText(QString(), edgeStyle, AppText::Tone::Secondary);
    m_smallestFile = wrappingText(QString(), edgeStyle, AppText::Tone::Secondary);
    // Because the scale is kept left to right, trailing alignment puts "Smallest file" at the
    // right end, over the slider's far end, in every language.
    m_smallestFile->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_bestQuality->setObjectName(QStringLiteral("compressionBestQuality"));
    m_smallestFile->setObjectName(QStringLiteral("compressionSmallestFile"));
    edges->addWidget(m_bestQuality);
    edges->addWidget(m_smallestFile);
    scaleColumn->addWidget(edges);
    // Moving the slider only calls setCompressionLevel; the estimate text is updated from the
    // page's stored level, not from the slider.
    m_slider = new EditorSlider([self](double value) {
        if (self) {
            self->setCompressionLevel(value);
        }
    });
    m_slider->setObjectName(QStringLiteral("audioCompressionSlider"));
    scaleColumn->addWidget(m_slider);
    innerColumn->addWidget(scale);
    auto* estimate = new QHBoxLayout();
    m_estimateLabel = wrappingText(QString(), AppTypography::sora(13, 600));
    // Unlike the label, the value does not wrap. The label takes the stretch and wraps first, so
    // the estimate figure is never split across lines.
    m_estimateValue = new AppText(QString(), AppTypography::sora(13, 700));
    m_estimateValue->setObjectName(QStringLiteral("audioEstimateValue"));
    m_estimateValue->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    estimate->addWidget(m_estimateLabel, 1);
    estimate->addWidget(m_estimateValue);
    innerColumn->addLayout(estimate);
    // The slider and estimate sit on the muted card surface, set inside the outer card.
    auto* innerBox = new NeoContainer({QColor(), 14, false, QMargins(14, 12, 14, 12), 0}, inner);
    innerBox->setSurfaceColor(&AppSurfaces::cardMuted);
    column->addWidget(innerBox);
    return card(body);
}

QWidget* AudioEditorPage::buildFormatSection() {
    QPointer<AudioEditorPage> self(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_formatTitle = wrappingText(QString(), AppTypography::sora(16, 700));
    column->addWidget(new EditorCardHeader(iconTile(MaterialIcons::transform), m_formatTitle, nullptr, 12));
    auto* wrap = new EditorChipWrap();
    // One chip per format that AudioExportPlan offers, in its order. m_chips keeps them so
    // refreshFormats can light the right one.
    for (const AudioExportPlan::AudioFormat& format : AudioExportPlan::formats()) {
        // The key is copied into each callback, so every chip reports its own format when tapped.
        const QString key = format.key;
        auto* chip = new EditorFormatChip(key, [self, key] {
            if (self) {
                self->selectFormat(key);
            }
        });
        // Object names are "audioFormat" followed by the format's key, one per chip.
        chip->setObjectName(QStringLiteral("audioFormat") + key);
        wrap->addChip(chip);
        m_chips.append(chip);
    }
    column->addWidget(wrap);
    return card(body);
}

QWidget* AudioEditorPage::buildBottomBar() {
    QPointer<AudioEditorPage> self(this);
    auto* bar = new EditorSurfacePanel(&AppSurfaces::card, true);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(20, 16, 20, 16);
    // Side by side in equal widths while both labels fit whole, else one below the other.
    auto* row = new ResponsiveRow(16);
    row->setObjectName(QStringLiteral("audioEditorActionRow"));
    // Both buttons are built the same way and differ only in fill: coral for the left button, teal
    // for Export.
    const auto button = [](QRgb fill) {
        auto* content = new EditorActionContent();
        auto* box =
            new NeoContainer({QColor::fromRgba(fill), 16, true, QMargins(16, 14, 16, 14), 3}, content);
        box->setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(box);
        return box;
    };
    m_leftButton = button(AppPalette::coral);
    m_leftButton->setObjectName(QStringLiteral("audioEditorLeftButton"));
    m_exportButton = button(AppPalette::teal);
    m_exportButton->setObjectName(QStringLiteral("audioEditorExportButton"));
    // The left button does nothing while a stop is under way. During an export it opens the stop
    // dialog, and otherwise it runs the same back handling the host uses.
    connect(m_leftButton, &NeoPressable::tapped, this, [self] {
        if (!self || self->m_export.isCancelling) {
            return;
        }
        if (self->m_export.isExporting) {
            spawn(runStopDialog(self), QStringLiteral("AudioEditorPage"));
        } else {
            spawn(runBack(self), QStringLiteral("AudioEditorPage"));
        }
    });
    connect(m_exportButton, &NeoPressable::tapped, this, [self] {
        // A second tap during a running export is ignored here, so only one export is spawned from
        // this button at a time.
        if (self && !self->m_export.isExporting) {
            spawn(runExport(self), QStringLiteral("AudioEditorPage"));
        }
    });
    row->addWidget(m_leftButton);
    row->addWidget(m_exportButton);
    column->addWidget(row);
    return bar;
}

QWidget* AudioEditorPage::leftButton() const {
    return m_leftButton;
}

QWidget* AudioEditorPage::exportButton() const {
    return m_exportButton;
}

QString AudioEditorPage::leftButtonText() const {
    // The static_cast holds because buildBottomBar gives both buttons an EditorActionContent
    // child; the same goes for the export button below.
    return static_cast<EditorActionContent*>(m_leftButton->child())->label();
}

QString AudioEditorPage::exportButtonText() const {
    return static_cast<EditorActionContent*>(m_exportButton->child())->label();
}

// Every locale-dependent text is rewritten here. The refresh calls at the end also redo the
// durations, the estimate and the button labels, which are built from strings or formatting.
void AudioEditorPage::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_trimTitle->setText(l10n.editorTitleAudio());
    m_fineTune->setLabels(l10n.editorStart(), l10n.editorEnd());
    m_compressTitle->setText(l10n.galleryToolCompressTitle());
    m_compressSubtitle->setText(l10n.editorTuneQualityFileSize());
    m_bestQuality->setText(l10n.galleryBestQuality());
    m_smallestFile->setText(l10n.gallerySmallestFile());
    m_estimateLabel->setText(l10n.editorEstimatedOutput());
    m_formatTitle->setText(l10n.editorFormatConversion());
    // The failure view exists only after the load has failed, so before that there is nothing to
    // translate.
    if (m_failure) {
        m_failure->setTexts(loadFailure().value_or(QString()), l10n.editorBack());
    }
    refreshTrim();
    refreshEstimate();
    refreshActionBar();
}

void AudioEditorPage::restyle() {
    // Nothing is done until the compression card, which holds the only widget restyled here, has
    // been built.
    if (!m_estimateValue) {
        return;
    }
    // The estimate's blue is too dark to read on the dark card: a light blue there.
    const QRgb ink =
        AppThemeContextX::isDarkMode(this) ? AppPalette::estimateBlueOnDark : AppPalette::estimateBlue;
    m_estimateValue->setTextStyle(AppTypography::sora(13, 700).withColor(QColor::fromRgba(ink)));
}

void AudioEditorPage::refreshTrim() {
    if (!m_track) {
        return;
    }
    // The track gets the duration, then the range, then the playhead, all from the page's own
    // fields, so it always draws the state the page holds.
    m_track->setDurationMs(m_audioDurationMs);
    m_track->setRange(m_trimStartMs, m_trimEndMs);
    m_track->setPositionMs(m_currentPositionMs);
    // The pill shows the kept length. For example, with a start of 5000 ms and an end of 65000 ms
    // it shows the formatted length of 60000 ms.
    m_selectionPill->setText(TrimRange::formatDuration(selectedDurationMs()));
    m_startTime->setText(TrimRange::formatDuration(m_trimStartMs));
    m_positionTime->setText(TrimRange::formatDuration(m_currentPositionMs));
    m_endTime->setText(TrimRange::formatDuration(m_trimEndMs));
}

void AudioEditorPage::refreshEstimate() {
    if (!m_estimateValue) {
        return;
    }
    // The slider is set back from the stored level, so a level changed in code is reflected on the
    // knob too.
    m_slider->setValue(m_compressionLevel);
    m_estimateValue->setText(estimateText());
}

void AudioEditorPage::refreshFormats() {
    // Before any chip is tapped, the chip whose key equals the file's current format is lit. If no
    // key equals it, no chip is lit.
    const QString shown = m_selectedFormat.value_or(m_currentFormat);
    for (EditorFormatChip* chip : m_chips) {
        chip->setSelected(chip->key() == shown);
    }
}

void AudioEditorPage::refreshPlayButton() {
    if (m_playButton) {
        // The play arrow is shown whenever there is no player or it is not playing, so a missing
        // player never shows pause.
        m_playButton->setGlyph(m_player && m_player->isPlaying() ? MaterialIcons::pause
                                                                 : MaterialIcons::playArrow);
    }
}

void AudioEditorPage::refreshActionBar() {
    if (!m_leftButton) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* left = static_cast<EditorActionContent*>(m_leftButton->child());
    auto* right = static_cast<EditorActionContent*>(m_exportButton->child());
    // Cancelling is checked before exporting, so both buttons read "Stopping" whenever the cancel
    // flag is up, whatever the export flag says.
    if (m_export.isCancelling) {
        left->set(l10n.editorStopping(), true);
        right->set(l10n.editorStopping(), true);
    } else if (m_export.isExporting) {
        // During an export the left button becomes the stop action, and Export shows its running
        // label.
        left->set(l10n.editorStopExport(), false);
        right->set(l10n.editorExporting(), true);
    } else {
        left->set(l10n.editorBack(), false);
        right->set(l10n.editorExport(), false);
    }
}

QCoro::Task<bool> AudioEditorPage::showCancelExportDialog(bool leave) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // The wording depends on leave: the leaving message when the stop comes from back navigation,
    // the plain stop message from the bottom bar.
    ConfirmDialog::Request request = StopExportDialog::request(
        l10n, QStringLiteral("audioStop"), leave,
        leave ? l10n.editorAudioExportRunningLeave() : l10n.editorAudioExportRunningStop());
    QPointer<AudioEditorPage> self(this);
    // The dialog gets the export state and the page's dialog slot, and runs the callback only on
    // confirmation. The callback re-checks the page, because the dialog can outlive it.
    auto asking = StopExportDialog::ask(this, &m_export, &m_stopDialog, std::move(request),
                                        [self, leave]() -> QCoro::Task<> {
                                            if (self) {
                                                auto stopping = self->cancelExport(leave);
                                                co_await std::move(stopping);
                                            }
                                        });
    // The result is whatever ask reports: true when the user confirmed and the stop was issued.
    co_return co_await std::move(asking);
}
