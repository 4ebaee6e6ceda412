// The format sheet of a resolved link. For now a plain side sheet naming the item; the format
// choice and the download start come with the sheet's own views.
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/theme/app_palette.h"
#include "app/theme/app_theme_context_x.h"
#include "app/theme/app_typography.h"
#include "features/home/presentation/widgets/all_files_downloader_section.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_circle_icon_button.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
class SheetSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppThemeContextX::surfaces(this).sheet);
    }
};

QWidget* buildSheet(QWidget* parent, const DataDownloaderEntity& data) {
    auto* sheet = new SheetSurface(parent);
    sheet->setObjectName(QStringLiteral("formatSheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout();
    auto* title = new AppText(data.title.value_or(AppLocalizations::of(sheet).homeUntitled()),
                              AppTypography::sora(18, 700));
    title->setWordWrap(true);
    header->addWidget(title, 1);
    header->addWidget(new NeoCircleIconButton(new IconView(MaterialIcons::close, 18, QColor::fromRgba(AppPalette::black)),
                                              QColor::fromRgba(AppPalette::white), [sheet] { OverlayHost::pop(sheet); }));
    layout->addLayout(header);
    if (data.uploader || data.channel) {
        layout->addWidget(new AppText(QStringLiteral("@") + data.uploader.value_or(data.channel.value_or(QString())),
                                      AppTypography::sora(12), nullptr, AppText::Tone::Secondary));
    }
    layout->addStretch(1);
    return sheet;
}
}  // namespace

void AllFilesDownloaderSection::showDownloadBottomSheet(const DataDownloaderEntity& data) {
    ContentBuilder builder = [data](QWidget* parent) { return buildSheet(parent, data); };
    spawn(
        [](QWidget* context, ContentBuilder content) -> QCoro::Task<> {
            co_await AppBottomSheet::show(context, std::move(content));
        }(this, std::move(builder)),
        QStringLiteral("FormatSheet"));
}
