#pragma once

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

#include "infrastructure/database/download_history_model.h"

class HistoryCubit;
class QVBoxLayout;

// A plain list of history records read from the HistoryCubit provided above it, for the
// history views until their own cards exist: one row per record, Edit on completed media, and
// a tap that selects while the history is in selection mode.
class HistoryRecordListStandIn : public QScrollArea {
    Q_OBJECT
public:
    // `folderId`: only that folder's records; absent: the folder the history is filtered to.
    HistoryRecordListStandIn(std::optional<QString> folderId,
                             std::function<void(const DownloadHistoryModel&)> onOpenEditor,
                             QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void bind();
    void rebuild();

    std::optional<QString> m_folderId;
    std::function<void(const DownloadHistoryModel&)> m_onOpenEditor;
    QPointer<HistoryCubit> m_cubit;
    QVBoxLayout* m_rows = nullptr;
};
