// Opening the format sheet for a resolved link.
#include <QLineEdit>

#include "features/home/presentation/widgets/all_files_downloader_section.h"
#include "features/home/presentation/widgets/format_sheet.h"
#include "infrastructure/shared/views/text_editing_controller.h"

void AllFilesDownloaderSection::showDownloadBottomSheet(const DataDownloaderEntity& data) {
    // The sheet and the download it starts may outlive this card: every callback checks it.
    QPointer<AllFilesDownloaderSection> self(this);
    FormatSheetCallbacks callbacks;
    callbacks.currentLinkText = [self]() -> QString {
        if (!self) {
            return QString();
        }
        return self->m_urlController ? self->m_urlController->text() : self->m_field->text();
    };
    callbacks.onOpenHistory = [self] {
        if (self && self->m_onOpenHistory) {
            self->m_onOpenHistory();
        }
    };
    callbacks.onLinkCaptured = [self](QString link) {
        if (self && self->m_onLinkCaptured) {
            self->m_onLinkCaptured(link);
        }
    };
    FormatSheet::show(this, data, std::move(callbacks));
}
