#include "features/history/presentation/pages/folder_downloads_page.h"

#include <QVBoxLayout>

#include "features/history/presentation/widgets/history_record_list_stand_in.h"

FolderDownloadsPage::FolderDownloadsPage(DownloadFolderModel folder, bool showScaffold,
                                         std::function<void(const DownloadHistoryModel&)> onOpenEditor,
                                         QWidget* parent)
    : QWidget(parent), m_folder(std::move(folder)) {
    Q_UNUSED(showScaffold);
    setObjectName(QStringLiteral("folderDownloadsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HistoryRecordListStandIn(m_folder.id, std::move(onOpenEditor)));
}
