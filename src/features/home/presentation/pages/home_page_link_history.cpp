// The link history: the links the user downloaded from, the header's button with their
// number, and the side sheet where a link is reused, removed or all are cleared.
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>

#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_link_history.h"
#include "features/home/presentation/widgets/link_history_sheet.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// The white pill with the number of remembered links.
class CountBadge : public QWidget {
public:
    explicit CountBadge(int count) {
        setObjectName(QStringLiteral("linkHistoryBadge"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 2, 8, 2);
        m_label = new AppText(QString::number(count),
                              AppTypography::sora(11, 700).withColor(QColor::fromRgba(AppPalette::black)));
        layout->addWidget(m_label);
    }
    QString text() const { return m_label->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppPalette::white));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    AppText* m_label;
};

// The sheet's actions reach the page through these, so a sheet outliving the page does nothing.
QCoro::Task<> useEntry(QPointer<HomePage> page, QPointer<QWidget> entry, QString link) {
    if (page) {
        co_await page->useLinkHistoryEntry(entry, std::move(link));
    }
}

QCoro::Task<> removeEntry(QPointer<HomePage> page, QString link) {
    if (page) {
        co_await page->removeLinkHistoryEntry(std::move(link));
    }
}

QCoro::Task<> clearEntries(QPointer<HomePage> page) {
    if (page) {
        co_await page->clearLinkHistory();
    }
}
}  // namespace

QWidget* HomePage::buildDesktopLinkHistoryButton() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconView(MaterialIcons::contentCopy, 18, QColor::fromRgba(AppPalette::black)));
    row->addWidget(new AppText(l10n.homeLinkHistoryTitle(), AppTypography::sora(13, 700).withColor(
                                                                QColor::fromRgba(AppPalette::black87))));
    if (!desktopLinkHistory().isEmpty()) {
        row->addWidget(new CountBadge(int(desktopLinkHistory().size())));
    }
    auto* button = new NeoContainer(
        {QColor::fromRgba(AppPalette::periwinkle), 14, true, QMargins(14, 10, 14, 10), 3}, content);
    button->setObjectName(QStringLiteral("linkHistoryButton"));
    button->setToolTip(l10n.homeShowCopiedLinkHistory());
    button->setCursor(Qt::PointingHandCursor);
    QPointer<HomePage> self(this);
    button->setOnTap([self] {
        if (self) {
            spawn(self->showDesktopLinkHistorySheet(), QStringLiteral("HomePage"));
        }
    });
    return button;
}

const QStringList& HomePage::desktopLinkHistory() const {
    return m_desktopLinkHistory->links();
}

QCoro::Task<> HomePage::loadDesktopLinkHistory() {
    m_desktopLinkHistory->load();
    co_return;
}

QCoro::Task<> HomePage::captureLinkHistoryEntry(QString link) {
    m_desktopLinkHistory->capture(link);
    co_return;
}

QCoro::Task<> HomePage::removeLinkHistoryEntry(QString link) {
    m_desktopLinkHistory->remove(link);
    co_return;
}

QCoro::Task<> HomePage::clearLinkHistory() {
    m_desktopLinkHistory->clear();
    co_return;
}

QCoro::Task<> HomePage::showDesktopLinkHistorySheet() {
    QPointer<HomePage> self(this);
    LinkHistorySheet::Actions actions;
    actions.use = [self](QPointer<QWidget> entry, QString link) {
        return useEntry(self, entry, std::move(link));
    };
    actions.remove = [self](QString link) { return removeEntry(self, std::move(link)); };
    actions.clear = [self] { return clearEntries(self); };
    // The sheet keeps a copy of the list as it is now.
    const QStringList links = desktopLinkHistory();
    ContentBuilder builder = [links, actions](QWidget* parent) -> QWidget* {
        return new LinkHistorySheet(links, actions, parent);
    };
    co_await AppBottomSheet::show(this, std::move(builder));
}

QCoro::Task<> HomePage::useLinkHistoryEntry(QPointer<QWidget> entry, QString link) {
    QPointer<HomePage> self(this);
    QGuiApplication::clipboard()->setText(link);
    m_urlController->setText(link);  // the caret at the end
    // A failed write ends the reuse here: the list and the open sheet stay as they were.
    co_await captureLinkHistoryEntry(link);
    if (!self) {
        co_return;
    }
    // Directly, without the editor's guard: the button that leads here is only on the home content.
    m_navigation->setTab(HomeTab::home);
    if (entry) {
        OverlayHost::pop(entry);
    }
    showSnackbar(AppLocalizations::of(this).homeLinkHistoryCopiedToInput());
}
