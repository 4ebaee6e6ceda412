#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "infrastructure/database/download_history_model.h"

class HistoryCubit;
class QVBoxLayout;

// The side sheet that moves one history record: a grab handle, the title with a round close
// button, and a list of "No folder" and the user's folders with a check mark on the record's
// folder (or a note when there are no folders). It lives in a route of its own, so it is
// given the history cubit and provides it again; it rebuilds on every state, so the folders
// and the check mark stay current while it is open. A row's tap hands its folder id (nothing
// for "No folder") to `onChoose`.
class MoveToFolderSheet : public QWidget {
    Q_OBJECT
public:
    MoveToFolderSheet(QPointer<HistoryCubit> cubit, DownloadHistoryModel record,
                      std::function<void(std::optional<QString>)> onChoose, QWidget* parent = nullptr);

    void setOnChoose(std::function<void(std::optional<QString>)> onChoose) {
        m_onChoose = std::move(onChoose);
    }

    static constexpr qreal kCornerRadius = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    QPointer<HistoryCubit> m_cubit;
    DownloadHistoryModel m_record;
    std::function<void(std::optional<QString>)> m_onChoose;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_header = nullptr;
};
