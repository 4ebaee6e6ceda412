/*
 * Builds the sheet and moves the selected history records into the folder the user picks. The
 * constructor lays out the title row, the close button and a scroll list, then rebuild fills the
 * list from the history state and runs again on each stateChanged. A folder row calls
 * chooseFolder, which spawns the moveSelection coroutine. That coroutine awaits the history
 * cubit's folder assignment and then pops the sheet from the overlay host. paintEvent draws the
 * framed sheet background with only its top corners rounded.
 */
#include "features/home/presentation/widgets/bulk_move_to_folder_sheet.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// Width of the black frame stroke. The layout margins add it so the content never sits on the
// frame.
constexpr int kBorder = 3;
constexpr int kRadius = 24;

// A list row that acts on a click.
class PressableRow : public QWidget {
public:
    // The action may be empty; a release then does nothing.
    explicit PressableRow(std::function<void()> action) : m_action(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        KeyboardPress::install(this, 8, 4);
    }

protected:
    // Paints a 6% wash of the theme's primary text colour only while the row is hovered.
    // enterEvent and leaveEvent request the repaint when that changes.
    void paintEvent(QPaintEvent*) override {
        if (!underMouse()) {
            return;
        }
        QPainter painter(this);
        QColor wash = AppThemeContextX::surfaces(this).textPrimary;
        wash.setAlphaF(0.06f);
        painter.fillRect(rect(), wash);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    // Accepting the press makes Qt deliver the matching release to this row.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Fires only for a left-button release that is still inside the row, so pressing and then
        // dragging off cancels.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action) {
            m_action();
        }
    }

private:
    std::function<void()> m_action;
};

// Takes guarded pointers because the sheet or the cubit may be destroyed while the move is
// awaited. Without a cubit nothing moves and the sheet stays open. After the move, the sheet is
// popped only if it still exists.
QCoro::Task<> moveSelection(QPointer<HistoryCubit> cubit, QString folderId, QPointer<QWidget> sheet) {
    if (!cubit) {
        co_return;
    }
    co_await cubit->assignSelectedItemsToFolder(std::optional<QString>(std::move(folderId)));
    if (sheet) {
        OverlayHost::pop(sheet);
    }
}
}  // namespace

BulkMoveToFolderSheet::BulkMoveToFolderSheet(QPointer<HistoryCubit> historyCubit,
                                             QPointer<HomeCubit> homeCubit, QWidget* parent)
    : QWidget(parent), m_historyCubit(std::move(historyCubit)) {
    setObjectName(QStringLiteral("bulkMoveSheet"));
    if (m_historyCubit) {
        CubitProvider::provide(this, m_historyCubit.data());
        connect(m_historyCubit, &CubitBase::stateChanged, this, &BulkMoveToFolderSheet::rebuild);
    }
    if (homeCubit) {
        CubitProvider::provide(this, homeCubit.data());
    }
    auto* layout = new QVBoxLayout(this);
    // The top and side margins include kBorder for the drawn frame. The bottom does not, because
    // paintEvent pushes the bottom edge out of view.
    layout->setContentsMargins(kBorder + 20, kBorder + 16, kBorder + 20, 20);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->addWidget(
        new AppText(AppLocalizations::of(this).historyMoveToFolderTitle(), AppTypography::sora(18, 700)), 1);
    // Capturing this is enough: the row ends up a child of the sheet and is destroyed with it.
    auto* close = new PressableRow([this] { OverlayHost::pop(this); });
    close->setObjectName(QStringLiteral("bulkMoveClose"));
    auto* closeLayout = new QHBoxLayout(close);
    closeLayout->setContentsMargins(6, 6, 6, 6);
    closeLayout->addWidget(new IconView(MaterialIcons::close, 22));
    head->addWidget(close);
    layout->addLayout(head);
    // The folders scroll: the sheet is at most part of the window's height.
    auto* scroll = new TransparentScrollArea(this);
    scroll->setObjectName(QStringLiteral("bulkMoveList"));
    auto* list = new QWidget();
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setContent(list, TransparentScrollArea::ContentFill::window);
    layout->addWidget(scroll, 1);
    // Fills the list once for the current state; later states arrive through stateChanged.
    rebuild();
}

void BulkMoveToFolderSheet::chooseFolder(const QString& folderId) {
    // A null cubit is passed through, and moveSelection then returns at once.
    spawn(moveSelection(m_historyCubit, folderId, QPointer<QWidget>(this)),
          QStringLiteral("BulkMoveToFolderSheet"));
}

void BulkMoveToFolderSheet::rebuild() {
    // takeAt(0) also removes the spacings and the stretch added last time, so repeated rebuilds
    // never pile them up. Widgets are hidden at once but deleted later, so a row whose click led
    // here is not destroyed while its handler is still running.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // A missing cubit is treated like an empty folder list.
    const QList<DownloadFolderModel> folders =
        m_historyCubit ? m_historyCubit->state().folders : QList<DownloadFolderModel>();
    // Only the note is shown in this case, since the folder loop below then adds nothing.
    if (folders.isEmpty()) {
        auto* empty = new AppText(l10n.historyMoveToFolderEmptyMessage(), AppTypography::sora(14), nullptr,
                                  AppText::Tone::Secondary);
        empty->setObjectName(QStringLiteral("bulkMoveEmpty"));
        empty->setWordWrap(true);
        empty->setLogicalAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        m_rows->addSpacing(12);
        m_rows->addWidget(empty);
        m_rows->addSpacing(12);
    }
    AppListTile::Style style;
    style.padding = QMargins(8, 12, 8, 12);
    style.titleStyle = AppTypography::sora(15, 500);
    for (const DownloadFolderModel& folder : folders) {
        // Copies the id so each click lambda owns its own value rather than referring into the
        // list.
        const QString id = folder.id;
        auto* row = new AppListTile(MaterialIcons::folder, QColor::fromRgba(AppPalette::indigo), folder.name,
                                    style, [this, id] { chooseFolder(id); });
        row->setObjectName(QStringLiteral("bulkMoveFolder"));
        m_rows->addWidget(row);
    }
    // The stretch keeps the rows packed at the top of the scroll area.
    m_rows->addStretch(1);
    updateGeometry();
}

QSize BulkMoveToFolderSheet::sizeHint() const {
    // At least 560 wide; the height comes from the layout.
    return QWidget::sizeHint().expandedTo(QSize(560, 0));
}

void BulkMoveToFolderSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insets by half the stroke so the pen stays inside the widget, but moves the bottom edge
    // kRadius below it. With a 400 px high sheet the box ends at 424, so the bottom corners and
    // bottom stroke fall outside and only the top corners show rounded.
    const QRectF box = QRectF(rect()).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, kRadius);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.setPen(QPen(Qt::black, kBorder));
    painter.setBrush(AppThemeContextX::surfaces(this).sheet);
    painter.drawPath(path);
}
