/*
 * Builds the history card's trailing button and its actions row, and runs the flows those buttons
 * start. Each button's callback holds a QPointer to the card rather than the card itself, so a tap
 * that arrives after the card is destroyed does nothing or ends at once. The longer flows are
 * coroutines started with spawn() under a name. Each flow looks up the history cubit from the card
 * only when it runs, and then holds it as a QPointer, so a cubit that disappears during an await
 * is seen as null instead of being called.
 */
#include "features/history/presentation/widgets/history_item_actions.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_item_format.h"
#include "features/history/presentation/widgets/history_item_parts.h"
#include "features/history/presentation/widgets/move_to_folder_sheet.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/status_theme.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/confirm_dialog.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/flat_icon_button.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/services_scope.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "platform/share/share_service.h"

namespace {
// Finds the cubit provided above the card at the moment of the call. Wrapping it in a QPointer
// lets a coroutine test it again after an await, because the cubit may be destroyed while the
// coroutine waits.
QPointer<HistoryCubit> cubitOf(const QWidget* card) {
    return QPointer<HistoryCubit>(CubitProvider::of<HistoryCubit>(card));
}

// The badge that replaces the preview toggle when a completed record's file is known to be
// missing. Its colours come from the failure status theme at `parent`, so it matches the failure
// line elsewhere on the card.
QWidget* missingBadge(QWidget* parent, const QString& text) {
    // The failure label's look and colours: readable on its tint in both themes.
    const StatusTheme failure = StatusTheme::of(parent);
    const QColor red = failure.failureText;
    auto* badge = new HistoryBox(failure.failureFill, 6, QColor(), 0, parent);
    badge->setObjectName(QStringLiteral("historyMissingBadge"));
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    row->addWidget(new IconView(MaterialIcons::error, 13, red, badge));
    // A long translation wraps inside the badge rather than losing its end.
    auto* label = new AppText(text, AppTypography::sora(11, 600).withColor(red), badge);
    label->setWordWrap(true);
    row->addWidget(label);
    return badge;
}

// Picks the label and glyph from the open state of the preview that belongs to the record's kind.
// For example, a video with its preview closed shows the play-circle glyph and Preview, and an
// open one shows the up arrow and Hide. Audio uses the music note when closed.
QWidget* previewToggle(HistoryItem* card, QWidget* parent) {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(card);
    const AppLocalizations& l10n = AppLocalizations::of(card);
    // The video preview for a video file, else the audio bar.
    const bool video = card->isVideo();
    const bool open = video ? card->showVideoPreview() : card->showAudioPreview();
    const char16_t glyph = open    ? MaterialIcons::keyboardArrowUp
                           : video ? MaterialIcons::playCircleOutline
                                   : MaterialIcons::musicNote;
    auto* pill = new HistoryBox(surfaces.card, 999, surfaces.border, 1.5, parent);
    pill->setObjectName(QStringLiteral("historyPreviewChip"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(4);
    row->addWidget(new IconView(glyph, 14, surfaces.textSecondary, pill));
    auto* text = new AppText(open ? l10n.historyHide() : l10n.historyPreview(),
                             AppTypography::sora(11, 700).withColor(surfaces.textSecondary), pill);
    text->setObjectName(QStringLiteral("historyPreviewText"));
    row->addWidget(text);
    QPointer<HistoryItem> self(card);
    // A tap after the card is gone is ignored. Otherwise togglePreview() opens or closes the
    // inline player.
    pill->setOnTap([self] {
        if (self) {
            self->togglePreview();
        }
    });
    return pill;
}
}  // namespace

// ChipOptions picks the look. backgroundColor replaces the card surface. textColor, when set,
// colours both the icon and the label. Without a label the chip has 8px margins and a 16px icon;
// with one it has 10/6 margins and a 14px icon. The tooltip and the accessible name carry the
// label even when it is hidden.
QWidget* HistoryItemActions::buildActionChip(const QWidget* context, QWidget* parent, const QColor& accent,
                                             char16_t icon, const QString& label,
                                             std::function<void()> action, const ChipOptions& options) {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(context);
    auto* chip =
        new HistoryBox(options.backgroundColor.value_or(surfaces.card), 999, surfaces.border, 1.5, parent);
    chip->setToolTip(label);
    chip->setAccessibleName(label);
    auto* row = new QHBoxLayout(chip);
    const QColor iconColor = options.textColor.value_or(accent);
    if (options.showLabel) {
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(4);
        row->addWidget(new IconView(icon, 14, iconColor, chip));
        auto* text = new AppText(
            label, AppTypography::sora(11, 700).withColor(options.textColor.value_or(surfaces.textPrimary)),
            chip);
        text->setObjectName(QStringLiteral("historyChipLabel"));
        row->addWidget(text);
    } else {
        row->setContentsMargins(8, 8, 8, 8);
        row->addWidget(new IconView(icon, 16, iconColor, chip));
    }
    chip->setOnTap(std::move(action));
    return chip;
}

// Order matters here. A completed audio or video record gets Edit before the status is checked. A
// completed record of another kind falls through both branches and gets nothing.
QWidget* HistoryItemActions::buildTrailing(HistoryItem* card, QWidget* parent) {
    const HistoryItem::Params& params = card->params();
    if (params.isSelectionMode) {
        return nullptr;
    }
    QPointer<HistoryItem> self(card);
    const DownloadStatus status = params.download.status;
    if (card->isCompleted() && (card->isAudio() || card->isVideo())) {
        const QColor indigo = QColor::fromRgba(AppPalette::indigo);
        QWidget* edit = buildActionChip(card, parent, indigo, MaterialIcons::edit,
                                        AppLocalizations::of(card).historyEdit(),
                                        [self] {
                                            if (self) {
                                                handleEdit(self);
                                            }
                                        },
                                        {indigo, true, QColor(Qt::white)});
        edit->setObjectName(QStringLiteral("historyEditChip"));
        return edit;
    }
    if (status == DownloadStatus::failed || status == DownloadStatus::canceled) {
        QWidget* remove = buildActionChip(
            card, parent, QColor::fromRgba(AppPalette::coral), MaterialIcons::deleteOutline,
            AppLocalizations::of(card).btnDelete(),
            [self] { spawn(showDeleteConfirmation(self), QStringLiteral("history delete")); }, {});
        remove->setObjectName(QStringLiteral("historyDeleteButton"));
        return remove;
    }
    return nullptr;
}

// Left to right the row holds the Missing badge or the preview toggle, a stretch that pushes the
// chips to the right edge, then Move and Share for a completed record, Delete unless the record
// failed or was canceled, and Cancel while it downloads. For example, a downloading record gets
// Delete then Cancel, and a completed one gets Move, Share and Delete.
QWidget* HistoryItemActions::buildActionsRow(HistoryItem* card, QWidget* parent) {
    const HistoryItem::Params& params = card->params();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("historyActionsRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (params.isSelectionMode) {
        return row;  // every element hides; a downloading record keeps the empty row
    }
    const AppLocalizations& l10n = AppLocalizations::of(card);
    const DownloadStatus status = params.download.status;
    const bool completed = card->isCompleted();
    // fileExists() is an optional. While the check has not answered it holds no value, which does
    // not equal false, so no badge is shown and the preview toggle may appear instead.
    if (completed && card->fileExists() == false) {
        layout->addWidget(missingBadge(row, l10n.historyMissing()));
        // Keeps a badge that a long translation widens off the buttons.
        layout->addSpacing(6);
    } else if (card->canPreview()) {
        layout->addWidget(previewToggle(card, row));
    }
    layout->addStretch(1);
    QPointer<HistoryItem> self(card);
    bool first = true;
    // Puts 6px between chips but not before the first, since the stretch already separates the
    // chips from the left-hand element.
    const auto add = [&](QWidget* chip, const QString& name) {
        if (!first) {
            layout->addSpacing(6);
        }
        first = false;
        chip->setObjectName(name);
        layout->addWidget(chip);
    };
    if (completed) {
        add(buildActionChip(card, row, QColor::fromRgba(AppPalette::blueGrey), MaterialIcons::drive_file_move,
                            l10n.historyMove(),
                            [self] { spawn(showMoveToFolderSheet(self), QStringLiteral("history move")); },
                            {}),
            QStringLiteral("historyMoveChip"));
        add(buildActionChip(card, row, QColor::fromRgba(AppPalette::teal), MaterialIcons::share,
                            l10n.historyShare(),
                            [self] { spawn(share(self), QStringLiteral("history share")); }, {}),
            QStringLiteral("historyShareChip"));
    }
    // A failed or canceled record gets its delete button from buildTrailing instead, so it is left
    // out of this row.
    if (status != DownloadStatus::failed && status != DownloadStatus::canceled) {
        add(buildActionChip(card, row, QColor::fromRgba(AppPalette::coral), MaterialIcons::deleteOutline,
                            l10n.btnDelete(),
                            [self] { spawn(showDeleteConfirmation(self), QStringLiteral("history delete")); },
                            {}),
            QStringLiteral("historyDeleteChip"));
    }
    if (status == DownloadStatus::downloading) {
        add(buildActionChip(card, row, QColor::fromRgba(AppPalette::orange), MaterialIcons::cancel,
                            l10n.btnCancel(),
                            [self] { spawn(cancel(self), QStringLiteral("history cancel")); }, {}),
            QStringLiteral("historyCancelChip"));
    }
    return row;
}

// Decides from the save path's extension, not from the card's flags. The record is copied before
// the callback runs so its argument stays the same even if the parent calls setParams meanwhile.
// With no onOpenEditor set, a media record does nothing and shows no toast.
void HistoryItemActions::handleEdit(HistoryItem* card) {
    const DownloadHistoryModel record = card->params().download;
    if (HistoryItemFormat::isAudioPath(record.savePath) || HistoryItemFormat::isVideoPath(record.savePath)) {
        if (auto open = card->params().onOpenEditor) {
            open(record);
        }
        return;
    }
    AppToast::show(card, QString::fromUtf8(kUnsupportedEditMessage), true);
}

QCoro::Task<> HistoryItemActions::showMoveToFolderSheet(QPointer<HistoryItem> card) {
    if (!card) {
        co_return;
    }
    QPointer<HistoryCubit> cubit = cubitOf(card);
    const DownloadHistoryModel record = card->params().download;
    // The cubit and the record are captured when the sheet opens, so a choice made later uses
    // these values even if the card has been rebuilt since.
    const ContentBuilder builder = [cubit, record, card](QWidget* parent) -> QWidget* {
        auto* sheet = new MoveToFolderSheet(cubit, record, {}, parent);
        QPointer<QWidget> sheetRef(sheet);
        const QString id = record.id;
        // Every choice starts its own task. The sheet is passed as a QPointer because it may
        // already be closed by the time the move finishes.
        sheet->setOnChoose([cubit, id, sheetRef, card](std::optional<QString> folderId) {
            spawn(handleMoveToFolder(cubit, id, std::move(folderId), sheetRef, card),
                  QStringLiteral("history move"));
        });
        return sheet;
    };
    auto shown = AppBottomSheet::show(card, builder);
    co_await std::move(shown);
}

QCoro::Task<> HistoryItemActions::handleMoveToFolder(QPointer<HistoryCubit> cubit, QString recordId,
                                                     std::optional<QString> folderId, QPointer<QWidget> sheet,
                                                     QPointer<HistoryItem> card) {
    if (!cubit) {
        co_return;
    }
    // The sheet is closed only after the folder is stored. If the cubit is gone nothing is stored
    // and the sheet stays open. If the card or the sheet was destroyed while waiting, no pop is
    // attempted.
    co_await cubit->assignItemToFolder(recordId, folderId);
    if (card && sheet) {
        OverlayHost::pop(sheet);
    }
}

QCoro::Task<> HistoryItemActions::showDeleteConfirmation(QPointer<HistoryItem> card) {
    if (!card) {
        co_return;
    }
    // The cubit and the record id are read before the dialog is awaited. After the await only the
    // cubit is checked, and the card is not used again because it may be gone by then.
    QPointer<HistoryCubit> cubit = cubitOf(card);
    const QString id = card->params().download.id;
    const AppLocalizations& l10n = AppLocalizations::of(card);
    const QColor black = QColor::fromRgba(AppPalette::black);
    ConfirmDialog::Request request;
    request.name = QStringLiteral("historyDelete");
    request.title = l10n.historyDeleteTitle();
    request.message = l10n.historyDeleteContent();
    // Edits the request's look in place through a reference, before the request is moved into
    // ask().
    ConfirmDialog::Look& look = request.look;
    look.badgeSide = 52;
    look.badgeIcon = 28;
    look.badgeRadius = 16;
    look.title = AppTypography::sora(21, 800).withColor(black);
    look.message = AppTypography::sora(14).withHeight(1.45).withColor(QColor::fromRgba(AppPalette::black87));
    look.card = QColor::fromRgba(AppPalette::blush);
    look.cancelFill = QColor::fromRgba(AppPalette::white);
    look.cancelInk = black;
    look.radius = 28;
    look.padding = QMargins(22, 22, 22, 22);
    look.elevation = 6;
    look.actionsGap = 20;
    look.inset = QMargins(24, 24, 24, 24);
    auto asked = ConfirmDialog::ask(card, std::move(request));
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !cubit) {
        co_return;
    }
    co_await cubit->deleteDownload(id);
}

QCoro::Task<> HistoryItemActions::share(QPointer<HistoryItem> card) {
    if (!card) {
        co_return;
    }
    ShareRequest request;
    // The only file shared is the record's save path, and the card serves as the sheet's origin.
    request.files = QStringList{card->params().download.savePath};
    request.origin = card.data();
    const AppServices* services = ServicesScope::of(card);
    // Without a share service in the card's scope the flow logs an error and ends. The user gets
    // no message.
    if (!services || !services->share) {
        Logger::error(QStringLiteral("❌ [HistoryItemActions] No share service to share with"));
        co_return;
    }
    // The result is of no interest here: whatever the user did, the card stays as it is.
    auto shared = services->share->share(std::move(request));
    co_await std::move(shared);
}

QCoro::Task<> HistoryItemActions::cancel(QPointer<HistoryItem> card) {
    if (!card) {
        co_return;
    }
    QPointer<HistoryCubit> cubit = cubitOf(card);
    if (!cubit) {
        co_return;
    }
    // No await comes before this line, so the card checked at the top is still valid when its
    // record id is read here.
    co_await cubit->cancelDownload(card->params().download.id);
}
