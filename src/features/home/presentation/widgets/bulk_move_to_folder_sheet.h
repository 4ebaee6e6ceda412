#pragma once

#include <QPointer>
#include <QWidget>

class HistoryCubit;
class HomeCubit;
class QVBoxLayout;

// The sheet that moves the selected history records into a folder: a title row with a close
// button and one row per folder (or a note when there are none). It lives in a route of its
// own, so it is given the home screen's state holders and provides them again; it rebuilds
// on every history state. Choosing a folder moves the selection there and closes the sheet.
class BulkMoveToFolderSheet : public QWidget {
    Q_OBJECT
public:
    BulkMoveToFolderSheet(QPointer<HistoryCubit> historyCubit, QPointer<HomeCubit> homeCubit,
                          QWidget* parent = nullptr);

    // Moves the selection into the folder, then closes the sheet.
    void chooseFolder(const QString& folderId);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QPointer<HistoryCubit> m_historyCubit;
    QVBoxLayout* m_rows = nullptr;
};
