#pragma once

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class HistoryCubit;
class HistoryItem;
class QWidget;

// The history card's buttons and what they do: the trailing button (Edit, or a round
// delete button for a failed or canceled record), the actions row (Preview/Hide or the
// Missing badge, Move, Share, Delete, Cancel), and the flows behind them. Every change goes
// through the history cubit provided above the card, read when the action runs; the card
// never edits the database or the files itself.
class HistoryItemActions {
public:
    struct ChipOptions {
        std::optional<QColor> backgroundColor;  // the card surface when absent
        bool showLabel = false;
        std::optional<QColor> textColor;
    };

    // Nothing in selection mode; Edit for a completed audio or video record; the round
    // delete button for a failed or canceled one; nothing otherwise.
    static QWidget* buildTrailing(HistoryItem* card, QWidget* parent);
    // The row for the card's record and state (empty in selection mode).
    static QWidget* buildActionsRow(HistoryItem* card, QWidget* parent);
    // A pill with a border: the icon alone, or the icon and the label; a tap runs `action`.
    // Its surfaces are those of the theme at `context` (the card).
    static QWidget* buildActionChip(const QWidget* context, QWidget* parent, const QColor& accent,
                                    char16_t icon, const QString& label, std::function<void()> action,
                                    const ChipOptions& options);

    // Opens the editor for an audio or video record, else shows an error toast.
    static void handleEdit(HistoryItem* card);
    // The side sheet that moves the card's record into a folder (or out of every folder).
    static QCoro::Task<> showMoveToFolderSheet(QPointer<HistoryItem> card);
    // Stores the record's folder, then closes the sheet when the card and the sheet are
    // still there.
    static QCoro::Task<> handleMoveToFolder(QPointer<HistoryCubit> cubit, QString recordId,
                                            std::optional<QString> folderId, QPointer<QWidget> sheet,
                                            QPointer<HistoryItem> card);
    // Asks before deleting the record and its file.
    static QCoro::Task<> showDeleteConfirmation(QPointer<HistoryItem> card);
    // Hands the saved file to the share sheet and waits for it.
    static QCoro::Task<> share(QPointer<HistoryItem> card);
    static QCoro::Task<> cancel(QPointer<HistoryItem> card);

    static constexpr const char* kUnsupportedEditMessage = "Editing not supported for this file type";
};
