/*
 * Builds three overlay views of a gallery tool's flow: a side sheet that picks where the medium
 * comes from, a side sheet that lists download records, and a dialog that offers the finished
 * file. Both sheets start from sheetColumn and build their rows with optionCard. Each row pops its
 * overlay with a number: the option's enum value or the record's index. The dialog's state is
 * m_saving. setSaving rewrites every label and press handler from it, and runSave wraps the
 * caller's save action between setSaving(true) and setSaving(false), then pops with the saved
 * path.
 */
#include "features/gallery/presentation/widgets/gallery_tool_flow_views.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "features/gallery/presentation/pages/gallery_tool_flow.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet_widgets.h"
#include "infrastructure/shared/media/media_kind.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/clamped_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/sheet_grab_bar.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// One pressable option row: a square badge in the accent colour, a bold title, a second line
// of at most `subtitleLines` lines and a forward arrow.
GalleryPressButton* optionCard(char16_t icon, QRgb accent, const QString& title, const QString& subtitle,
                               std::function<void()> onTap, int subtitleLines = 1) {
    // The body is laid out left to right: the white icon on an accent badge, a text column that
    // takes the spare width, and a chevron that mirrors in right-to-left layouts.
    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new NeoContainer({rgba(accent), 10, false, QMargins(8, 8, 8, 8), 0},
                                    new IconView(icon, 22, rgba(AppPalette::white))),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // The title is clamped to one line. The subtitle is clamped to subtitleLines lines and named
    // so that it can be found by object name.
    auto* titleText = new ClampedText(title, AppTypography::sora(14, 800), 1);
    auto* subtitleText = new ClampedText(subtitle, AppTypography::sora(11, 600), subtitleLines);
    subtitleText->setObjectName(QStringLiteral("galleryOptionSubtitle"));
    texts->addWidget(titleText);
    texts->addWidget(subtitleText);
    row->addLayout(texts, 1);
    auto* arrow = new IconView(MaterialIcons::chevronRight, 20);
    arrow->setMatchTextDirection(true);
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    auto* card = new GalleryPressButton({QColor(), 14, true, QMargins(14, 12, 14, 12), 3}, body);
    card->setSurfaceColor(&AppSurfaces::card);
    // The press depth of 3 matches the card style's last value.
    card->setAction(std::move(onTap), 3, 3);
    return card;
}

// Builds a sheet's column with a centred grab bar, 18 pixels of space and a wrapping heading. When
// titleOut is non-null the heading is handed back through it. Callers add their rows below.
QVBoxLayout* sheetColumn(QWidget* sheet, const QString& title, AppText** titleOut) {
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(0);
    column->addWidget(new SheetGrabBar(sheet), 0, Qt::AlignHCenter);
    column->addSpacing(18);
    auto* heading = new AppText(title, AppTypography::sora(18, 800));
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (titleOut) {
        *titleOut = heading;
    }
    return column;
}
}  // namespace

// --- source sheet ----------------------------------------------------------------------------

QList<GalleryMediaPickOption> GalleryMediaSourceSheet::optionsFor(GalleryEditorTool tool) {
    // Remove audio and Watermark offer only video and history. Every other tool also offers audio.
    if (tool == GalleryEditorTool::removeAudio || tool == GalleryEditorTool::watermark) {
        return {GalleryMediaPickOption::video, GalleryMediaPickOption::history};
    }
    return {GalleryMediaPickOption::video, GalleryMediaPickOption::audio, GalleryMediaPickOption::history};
}

GalleryMediaSourceSheet::GalleryMediaSourceSheet(GalleryEditorTool tool, QWidget* parent)
    : SideSheetSurface(parent) {
    setObjectName(QStringLiteral("GalleryMediaSourceSheet"));
    // The localizations are looked up from the parent when one is given, otherwise from the sheet
    // itself.
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    QString title;
    switch (tool) {
        case GalleryEditorTool::removeAudio:
            title = l10n.galleryChooseVideoRemoveAudio();
            break;
        case GalleryEditorTool::watermark:
            title = l10n.galleryChooseVideoWatermark();
            break;
        case GalleryEditorTool::compress:
            title = l10n.galleryChooseMediaCompress();
            break;
        case GalleryEditorTool::trim:
            title = l10n.galleryChooseMediaTrim();
            break;
        // Convert format and every tool not listed above, including all, get the convert title.
        default:
            title = l10n.galleryChooseMediaConvert();
            break;
    }
    QVBoxLayout* column = sheetColumn(this, title, &m_title);
    column->addSpacing(16);
    const bool videoOnly = tool == GalleryEditorTool::removeAudio || tool == GalleryEditorTool::watermark;
    for (const GalleryMediaPickOption option : optionsFor(tool)) {
        const int value = static_cast<int>(option);
        // The lambda captures the enum's int value, so the pop carries that number whatever the
        // option's position in the list.
        auto close = [this, value] { OverlayHost::pop(this, QVariant(value)); };
        // A source's description wraps rather than being cut (long in German).
        constexpr int kDescriptionLines = 3;
        GalleryPressButton* card = nullptr;
        // There is no default branch. The three cases cover every GalleryMediaPickOption value, so
        // card is always set before it is used below.
        switch (option) {
            case GalleryMediaPickOption::video:
                card = optionCard(MaterialIcons::movie, AppPalette::indigo, l10n.galleryMediaVideo(),
                                  QStringLiteral("MP4, MOV, MKV, WEBM, AVI, FLV, 3GP"), close,
                                  kDescriptionLines);
                break;
            case GalleryMediaPickOption::audio:
                card = optionCard(MaterialIcons::musicNote, AppPalette::teal, l10n.galleryMediaAudio(),
                                  QStringLiteral("MP3, WAV, M4A, AAC, OGG, FLAC"), close, kDescriptionLines);
                break;
            case GalleryMediaPickOption::history:
                card = optionCard(MaterialIcons::history, AppPalette::amber, l10n.galleryDownloadHistory(),
                                  videoOnly ? l10n.galleryDownloadHistoryVideoSubtitle()
                                            : l10n.galleryDownloadHistoryMediaSubtitle(),
                                  close, kDescriptionLines);
                break;
        }
        // The name uses the enum value, not the position. History is gallerySource_2 both in the
        // two-card list and in the three-card list.
        card->setObjectName(QStringLiteral("gallerySource_") + QString::number(value));
        column->addWidget(card);
        column->addSpacing(12);
        m_cards << card;
    }
    column->addStretch(1);
}

QString GalleryMediaSourceSheet::titleText() const {
    return m_title->text();
}

// --- history picker --------------------------------------------------------------------------

GalleryHistoryPickerSheet::GalleryHistoryPickerSheet(const QList<DownloadHistoryModel>& records,
                                                     bool videoOnly, QWidget* parent)
    : SideSheetSurface(parent) {
    setObjectName(QStringLiteral("GalleryHistoryPickerSheet"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    // The same label goes into the subtitle and into the empty-state message.
    const QString label = videoOnly ? l10n.galleryMediaLabelVideo() : l10n.galleryMediaLabelVideoAudio();
    QVBoxLayout* column = sheetColumn(this, l10n.galleryChooseFromHistory(), nullptr);
    column->addSpacing(4);
    auto* subtitle = new AppText(l10n.galleryCompletedDownloadsOnly(label), AppTypography::sora(12, 500),
                                 nullptr, AppText::Tone::Secondary);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(16);
    // With no records the sheet shows a muted message box and returns early. m_rows stays empty,
    // so isEmptyShown answers true.
    if (records.isEmpty()) {
        auto* text = new AppText(l10n.galleryNoCompletedHistoryFile(label), AppTypography::sora(13, 600));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        auto* box = new NeoContainer({QColor(), 14, false, QMargins(16, 24, 16, 24), 3}, text);
        box->setSurfaceColor(&AppSurfaces::cardMuted);
        box->setObjectName(QStringLiteral("galleryHistoryEmpty"));
        column->addWidget(box);
        column->addStretch(1);
        return;
    }
    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    // The right and bottom margins of 6 leave room beyond the cards' edges inside the scroll area.
    rows->setContentsMargins(0, 0, 6, 6);
    rows->setSpacing(10);
    for (int i = 0; i < records.size(); ++i) {
        const DownloadHistoryModel& record = records[i];
        // Gives no value for a path whose kind is not recognised. Such a row is still listed
        // below.
        const std::optional<GalleryMediaKind> kind = GalleryToolFlow::mediaKindForPath(record.savePath);
        const QString recordTitle = record.title.value_or(QString()).trimmed();
        // A missing or whitespace-only title falls back to the file name of the saved path.
        const QString title = recordTitle.isEmpty() ? QFileInfo(record.savePath).fileName() : recordTitle;
        const QString extension = QFileInfo(record.savePath).suffix().toUpper();
        // The detail is the upper-case extension, a bullet and the formatted size, for example
        // "MP4 • " followed by the size text.
        const QString detail =
            extension + QStringLiteral(" • ") + GalleryToolFlow::formatHistoryFileSize(record.fileSize);
        // Only video records get the movie badge in indigo. Audio and unrecognised records get the
        // note badge in teal.
        const bool video = kind == GalleryMediaKind::video;
        GalleryPressButton* row = optionCard(video ? MaterialIcons::movie : MaterialIcons::musicNote,
                                             video ? AppPalette::indigo : AppPalette::teal, title, detail,
                                             [this, i] { OverlayHost::pop(this, QVariant(i)); });
        if (!kind) {
            // For an unrecognised kind the row keeps its place and its index, but its body is
            // replaced by an empty widget.
            row->setChild(new QWidget());  // drawn empty
        }
        row->setObjectName(QStringLiteral("galleryHistoryRow_") + QString::number(i));
        rows->addWidget(row);
        m_rows << row;
        // m_texts runs parallel to m_rows, with one title-and-detail pair per row joined by a
        // newline.
        m_texts << title + QLatin1Char('\n') + detail;
    }
    rows->addStretch(1);
    // The scroll area gets stretch 1, so the list takes the sheet's remaining height.
    auto* scroll = new TransparentScrollArea(this);
    scroll->setContent(list);
    column->addWidget(scroll, 1);
}

QStringList GalleryHistoryPickerSheet::rowTexts() const {
    return m_texts;
}

// --- result dialog ---------------------------------------------------------------------------

GalleryExportResultDialog::GalleryExportResultDialog(const QString& outputPath, SaveAction onSave,
                                                     ShareAction onShare, QWidget* parent)
    : QWidget(parent), m_outputPath(outputPath), m_onSave(std::move(onSave)), m_onShare(std::move(onShare)) {
    setObjectName(QStringLiteral("GalleryExportResultDialog"));
    // The dialog is at most 420 wide and does not grow taller than its contents.
    setMaximumWidth(420);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Click focus lets the dialog itself hold the keyboard focus while its buttons are inactive.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(0);
    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    head->addWidget(new NeoContainer({rgba(AppPalette::teal), 12, false, QMargins(8, 8, 8, 8), 0},
                                     new IconView(MaterialIcons::downloadDone, 24, rgba(AppPalette::black))),
                    0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    m_title = new AppText(QString(), AppTypography::sora(18, 800));
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    // The file name is fixed at construction and clamped to two lines. The title and progress text
    // are filled in by setSaving.
    auto* name = new ClampedText(QFileInfo(outputPath).fileName(), AppTypography::sora(12, 600), 2);
    name->setObjectName(QStringLiteral("galleryResultFileName"));
    texts->addWidget(name);
    m_progress = new AppText(QString(), AppTypography::sora(12, 500), nullptr, AppText::Tone::Secondary);
    m_progress->setWordWrap(true);
    texts->addWidget(m_progress);
    head->addLayout(texts, 1);
    column->addLayout(head);
    column->addSpacing(18);

    m_save = new GallerySheetButton(QString(), rgba(AppPalette::teal), rgba(AppPalette::black));
    m_save->setObjectName(QStringLiteral("galleryResultSave"));
    m_save->setIcon(MaterialIcons::download);
    m_share = new GallerySheetButton(QString(), rgba(AppPalette::indigo), rgba(AppPalette::white));
    m_share->setObjectName(QStringLiteral("galleryResultShare"));
    m_share->setIcon(MaterialIcons::share);
    m_close =
        new GallerySheetButton(QString(), rgba(GallerySheetPalette::cancelFill), rgba(AppPalette::black87));
    m_close->setObjectName(QStringLiteral("galleryResultClose"));
    m_close->setIcon(MaterialIcons::close);
    column->addWidget(m_save);
    column->addSpacing(10);
    column->addWidget(m_share);
    column->addSpacing(10);
    column->addWidget(m_close);
    // The labels and press handlers are first set here. Before this call every button has an empty
    // label.
    setSaving(false);
}

QString GalleryExportResultDialog::titleText() const {
    return m_title->text();
}

void GalleryExportResultDialog::setSaving(bool saving) {
    // The buttons leave the focus chain while saving; the dialog holds the keyboard focus
    // meanwhile, and gives it back to Save when it is idle again.
    const bool focusInside = isAncestorOf(QApplication::focusWidget()) || hasFocus();
    m_saving = saving;
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_title->setText(saving ? l10n.gallerySavingFile() : l10n.galleryExportReady());
    m_progress->setText(l10n.gallerySaveProgress());
    m_progress->setVisible(saving);
    m_save->setLabel(saving ? l10n.gallerySavingToDevice() : l10n.gallerySaveToDevice());
    m_save->setLoading(saving);
    m_share->setLabel(l10n.galleryShareSend());
    m_close->setLabel(l10n.btnClose());
    // While saving, each button gets an empty function in place of its handler. When idle they
    // start runSave, runShare or a plain pop.
    m_save->setOnPressed(saving ? std::function<void()>()
                                : [this] { spawn(runSave(), QStringLiteral("GalleryExportResultDialog")); });
    m_share->setOnPressed(saving ? std::function<void()>() : [this] {
        spawn(runShare(), QStringLiteral("GalleryExportResultDialog"));
    });
    // Close pops with no value, so the dialog answers nothing.
    m_close->setOnPressed(saving ? std::function<void()>() : [this] { OverlayHost::pop(this); });
    if (focusInside) {
        if (saving) {
            setFocus(Qt::OtherFocusReason);
        } else {
            m_save->setFocus(Qt::OtherFocusReason);
        }
    }
}

QCoro::Task<> GalleryExportResultDialog::runSave() {
    // A second press while a save is running returns at once.
    if (m_saving) {
        co_return;
    }
    // The dialog may be deleted during the await, so after it only self is used, and only after
    // checking it.
    QPointer<GalleryExportResultDialog> self(this);
    setSaving(true);
    // A local copy keeps the function object alive across the await, separate from the dialog's
    // member.
    SaveAction save = m_onSave;
    std::optional<QString> saved;
    try {
        auto saving = save();
        // When the action throws, saved stays empty, so the dialog only returns to idle and stays
        // open.
        saved = co_await std::move(saving);
    } catch (...) {
        // The flow has reported it; the dialog goes back to idle below.
    }
    if (!self) {
        co_return;
    }
    const OverlayRoute* route = OverlayHost::routeOf(self);
    // A route that exists but is no longer shown ends the save without changing state. A dialog
    // with no route carries on.
    if (route && !route->isShown()) {
        co_return;
    }
    self->setSaving(false);
    // Only a saved path closes the dialog, with that path as its result. A refusal leaves it idle
    // and open.
    if (saved) {
        OverlayHost::pop(self, QVariant(*saved));
    }
}

QCoro::Task<> GalleryExportResultDialog::runShare() {
    // A local copy keeps the share action alive across the await.
    ShareAction share = m_onShare;
    auto sharing = share();
    co_await std::move(sharing);
}

void GalleryExportResultDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rgba(AppPalette::black), 2));
    painter.setBrush(AppThemeContextX::surfaces(this).card);
    // The 2-pixel black frame is inset by 1 with a corner radius of 20. The fill is the theme's
    // card colour read at paint time.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 20, 20);
}
