#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "infrastructure/database/download_folder_model.h"

class HistoryCubit;
class QVBoxLayout;

// The user's folders, read from the HistoryCubit provided above it; a tap opens a folder.
// Without a scaffold it fills the host's panel with no app bar of its own.
class HistoryFolderListPage : public QWidget {
    Q_OBJECT
public:
    HistoryFolderListPage(bool showScaffold, std::function<void(const DownloadFolderModel&)> onOpenFolder,
                          QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void bind();
    void rebuild();

    std::function<void(const DownloadFolderModel&)> m_onOpenFolder;
    QPointer<HistoryCubit> m_cubit;
    QVBoxLayout* m_rows = nullptr;
};
