// The header card above the content panel and the selection actions of the history tab.
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_create_folder_dialog.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/bulk_move_to_folder_sheet.h"
#include "features/home/presentation/widgets/sidebar_parts.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/confirm_dialog.h"
#include "infrastructure/shared/views/flat_icon_button.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_circle_icon_button.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {

// A flat button of an optional icon and a label, with a light hover wash.
class HeaderTextButton : public QWidget {
public:
    // The icon, when there is one, is drawn in `color` or in a default-constructed QColor when
    // none is given; the label keeps `style` unless a colour is given, and then takes that colour.
    // The action is stored and later run by press() on a left click released inside the button.
    HeaderTextButton(std::optional<char16_t> icon, const QString& label, const TextStyle& style,
                     std::optional<QColor> color, std::function<void()> action)
        : m_action(std::move(action)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 12, 8);
        row->setSpacing(6);
        if (icon) {
            row->addWidget(new IconView(*icon, 20, color.value_or(QColor())));
        }
        m_label = new AppText(label, color ? style.withColor(*color) : style);
        row->addWidget(m_label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        KeyboardPress::install(this, 18);
    }
    QString label() const { return m_label->text(); }
    // An empty std::function is skipped rather than called, since calling an empty std::function
    // throws std::bad_function_call.
    void press() {
        if (m_action) {
            m_action();
        }
    }

protected:
    // The wash is painted only while the pointer is over the button: the theme's primary text
    // colour at 8% opacity in a rounded rect of radius 18. The WA_Hover attribute and the repaints
    // on enter and leave keep it in step with the pointer.
    void paintEvent(QPaintEvent*) override {
        if (!underMouse()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = AppThemeContextX::surfaces(this).textPrimary;
        wash.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 18, 18);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    // Accepting the press stops it from propagating to the parent, so this widget also receives
    // the matching release that mouseReleaseEvent turns into a click.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // Only a left-button release inside the button's own rectangle counts as a click, so pressing
    // and then dragging off the button before letting go runs nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            press();
        }
    }

private:
    AppText* m_label = nullptr;
    std::function<void()> m_action;
};

// The header's texts with its actions beside them while the title and the subtitle each fit on
// one line there; else the actions go under the texts, which then take the header's whole
// width. So the subtitle is never squeezed into a column narrower than its title's line (a
// long translation beside a long action in a narrow window).
class HeaderBody : public QWidget {
public:
    // The body starts beside: left to right, spacing 16, with the texts stretched to take the
    // spare width. Adding the two layouts to the row reparents them under this widget. From then
    // on, arrange() runs on every resize and switches the direction.
    HeaderBody(QBoxLayout* texts, QBoxLayout* actions, AppText* title, AppText* subtitle)
        : m_texts(texts), m_actions(actions), m_title(title), m_subtitle(subtitle) {
        m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(kBesideSpacing);
        m_row->addLayout(m_texts, 1);
        m_row->addLayout(m_actions);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(width());
    }

private:
    static int lineWidth(const AppText* text) {
        return text ? text->fontMetrics().horizontalAdvance(text->text()) : 0;
    }

    // `actions` is the width the action row needs plus its gap, or 0 when there are no actions;
    // with no actions the body never stacks. Example: width 600 and an action size hint of 184
    // give actions 200 and beside 400. A subtitle 420 pixels wide does not fit there, so the body
    // stacks, and the title then wraps only when its line is wider than 600.
    void arrange(int width) {
        const bool elides = qobject_cast<ElidedText*>(m_title) != nullptr;
        const int actions = m_actions->count() > 0 ? kBesideSpacing + m_actions->sizeHint().width() : 0;
        const int beside = width - actions;
        // An elided title (a folder's name) fits any room; the folder list shows it whole.
        const bool titleFits = elides || lineWidth(m_title) <= beside;
        const bool subtitleFits = lineWidth(m_subtitle) <= beside;
        const bool stacked = actions > 0 && !(titleFits && subtitleFits);
        if (!elides) {
            // One line keeps its one-line box; only a title that needs more wraps.
            m_title->setWordWrap(lineWidth(m_title) > (stacked ? width : beside));
        }
        const QBoxLayout::Direction direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // When the direction is already right, the method returns early. The layout is then not
        // reset on every resize, but the title's word wrap above is still updated each time.
        if (m_row->direction() == direction) {
            return;
        }
        m_row->setDirection(direction);
        m_row->setSpacing(stacked ? kStackedSpacing : kBesideSpacing);
        // When stacked, the texts lose their stretch and the action row is aligned to the leading
        // edge under them. When beside, both the stretch and the default alignment come back.
        m_row->setStretchFactor(m_texts, stacked ? 0 : 1);
        m_row->setAlignment(m_actions, stacked ? Qt::AlignLeading : Qt::Alignment());
    }

    static constexpr int kBesideSpacing = 16;
    static constexpr int kStackedSpacing = 10;

    QBoxLayout* m_row = nullptr;
    QBoxLayout* m_texts = nullptr;
    QBoxLayout* m_actions = nullptr;
    AppText* m_title = nullptr;
    AppText* m_subtitle = nullptr;
};

// Makes a round icon button with a black glyph on `fill`. Only the back arrow mirrors its glyph
// with the text direction. `name` becomes the object name, by which the button can be found.
NeoCircleIconButton* roundButton(const QString& name, char16_t glyph, QRgb fill,
                                 std::function<void()> action) {
    auto* icon = new IconView(glyph, 20, QColor::fromRgba(AppPalette::black));
    icon->setMatchTextDirection(glyph == MaterialIcons::arrowBack);
    auto* button = new NeoCircleIconButton(icon, QColor::fromRgba(fill), std::move(action));
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The selection bar's box: the card fill with a black border, its two buttons centred side by
// side, or one under the other at the full width when they do not fit beside each other.
class SelectionBarBox : public QWidget {
public:
    // Three equal stretches, one before, one between and one after the buttons, centre the pair
    // with equal gaps while they sit side by side. The layout reparents both buttons into this
    // box.
    SelectionBarBox(QWidget* first, QWidget* second) : m_first(first), m_second(second) {
        m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_row->setContentsMargins(16, 12, 16, 12);
        m_row->addStretch(1);
        m_row->addWidget(first);
        m_row->addStretch(1);
        m_row->addWidget(second);
        m_row->addStretch(1);
    }

protected:
    // `needed` is the side-by-side width: both margins, both size-hint widths and the layout's
    // spacing. Example: hints of 150 and 140 with spacing 6 need 16 + 150 + 6 + 140 + 16 = 328, so
    // a box 320 wide stacks the buttons. The direction is set only when it actually changes.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const QMargins margins = m_row->contentsMargins();
        const int needed = margins.left() + m_first->sizeHint().width() + m_row->spacing() +
                           m_second->sizeHint().width() + margins.right();
        const bool stacked = needed > width();
        const QBoxLayout::Direction direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (m_row->direction() != direction) {
            m_row->setDirection(direction);
        }
    }
    // The rectangle is inset by 1 on every side so the 2-pixel pen, which is centred on the path,
    // is not clipped at the widget's edges.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(AppThemeContextX::surfaces(this).card);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }

private:
    QWidget* m_first = nullptr;
    QWidget* m_second = nullptr;
    QBoxLayout* m_row = nullptr;
};

// The dialog's confirm callback hands this a guarded pointer. The pointer is checked before the
// delete, and checked again after the await, because the cubit can be destroyed while
// deleteDownloads is pending.
QCoro::Task<> runBulkDelete(QPointer<HistoryCubit> cubit) {
    if (!cubit) {
        co_return;
    }
    // The selection as it is when Delete is pressed, deleted in one pass; a failure deletes
    // nothing and leaves the selection and the dialog as they are.
    const QStringList ids = cubit->state().selectedItemIds;
    co_await cubit->deleteDownloads(ids);
    if (cubit) {
        // Once the delete completes, selection mode is left, so the header and the selection bar
        // return to their normal form.
        cubit->toggleSelectionMode();
    }
}
}  // namespace

// The audio title is used only when an editor record is set and its save path is an audio path.
// With no record, or any other path, the video title is used.
QString HomePage::desktopEditorTitle() const {
    const auto& record = m_navigation->desktopEditorDownload();
    return record && isAudioPath(record->savePath) ? QStringLiteral("Edit Audio")
                                                   : QStringLiteral("Video Editor");
}

// Makes a fresh header for one tab and one history state. Every action captures a guarded pointer,
// so a click after the page, the navigation or the cubit is gone does nothing. The galleryTools
// tab and the default branch set no subtitle. The home tab, and any index not listed, falls to the
// default branch.
QWidget* HomePage::buildDesktopHeader(int contentIndex, const HistoryState& state) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<HomePage> self(this);
    QPointer<HomeNavigation> navigation(m_navigation);
    QPointer<HistoryCubit> cubit(m_historyCubit);
    // Selection changes the header only on the history tab; the folder views keep their usual
    // header even while the cubit's selection mode is on.
    const bool selecting = contentIndex == HomeTab::history && state.isSelectionMode;

    QString title;
    std::optional<QString> subtitle;
    QList<QWidget*> actions;
    // Adds the periwinkle back arrow. Each tab that uses it calls this before adding any other
    // action, so the arrow comes first in the row.
    const auto back = [&actions](std::function<void()> action) {
        actions << roundButton(QStringLiteral("headerBack"), MaterialIcons::arrowBack, AppPalette::periwinkle,
                               std::move(action));
    };
    switch (contentIndex) {
        case HomeTab::history:
            if (selecting) {
                // The title counts the ids in the selection. The select-all button below gathers
                // its ids from the cubit state at the moment it is clicked, not from the `state`
                // passed to this header.
                title = l10n.desktopHeaderSelectedCount(int(state.selectedItemIds.size()));
                subtitle = l10n.desktopHeaderSelectionSubtitle();
                auto* all = new HeaderTextButton(
                    std::nullopt, l10n.historyAll(), AppTypography::sora(14, 700), std::nullopt, [cubit] {
                        if (!cubit) {
                            return;
                        }
                        // Every completed record, whatever folder is shown.
                        QStringList ids;
                        for (const DownloadHistoryModel& record : cubit->state().downloads) {
                            if (record.status == DownloadStatus::completed) {
                                ids << record.id;
                            }
                        }
                        cubit->selectAll(ids);
                    });
                all->setObjectName(QStringLiteral("headerSelectAll"));
                auto* cancel =
                    new HeaderTextButton(std::nullopt, l10n.btnCancel(), AppTypography::sora(14, 700),
                                         QColor::fromRgba(AppPalette::red), [cubit] {
                                             if (cubit) {
                                                 cubit->toggleSelectionMode();
                                             }
                                         });
                cancel->setObjectName(QStringLiteral("headerCancelSelection"));
                actions << all << cancel;
            } else {
                title = l10n.navHistory();
                subtitle = l10n.desktopHeaderHistorySubtitle();
                auto* select = new HeaderTextButton(MaterialIcons::checklist, l10n.historySelect(),
                                                    AppTypography::sora(14, 600), std::nullopt, [cubit] {
                                                        if (cubit) {
                                                            cubit->toggleSelectionMode();
                                                        }
                                                    });
                select->setObjectName(QStringLiteral("headerSelect"));
                actions << select;
            }
            break;
        case HomeTab::folderList:
            title = l10n.historyFoldersTitle();
            subtitle = l10n.desktopHeaderHistorySubtitle();
            // The folder list goes back to the history tab through the navigation's
            // requestDesktopNavigation task, handed to spawn, rather than through setTab.
            back([navigation] {
                if (navigation) {
                    spawn(navigation->requestDesktopNavigation(HomeTab::history), QStringLiteral("HomePage"));
                }
            });
            actions << roundButton(QStringLiteral("headerCreateFolder"), MaterialIcons::createNewFolder,
                                   AppPalette::sunflower, [self] {
                                       if (self) {
                                           spawn(self->showDesktopCreateFolderDialog(),
                                                 QStringLiteral("HomePage"));
                                       }
                                   });
            break;
        case HomeTab::folderDownloads:
            // When no folder is set, the generic folders title is shown instead of a name.
            title = m_navigation->desktopFolder() ? m_navigation->desktopFolder()->name
                                                  : l10n.historyFoldersTitle();
            subtitle = l10n.desktopHeaderHistorySubtitle();
            back([navigation] {
                if (navigation) {
                    spawn(navigation->requestDesktopNavigation(HomeTab::folderList),
                          QStringLiteral("HomePage"));
                }
            });
            break;
        case HomeTab::editor:
            title = desktopEditorTitle();
            subtitle = l10n.desktopHeaderHistorySubtitle();
            back([navigation] {
                if (navigation) {
                    spawn(navigation->editorBack(), QStringLiteral("HomePage"));
                }
            });
            break;
        case HomeTab::galleryTools:
            title = l10n.galleryToolsAllTitle();
            // The gallery tools return home through a plain setTab. This is the only back action
            // here that does not go through a navigation task.
            back([navigation] {
                if (navigation) {
                    navigation->setTab(HomeTab::home);
                }
            });
            break;
        default:
            title = l10n.navHome();
            actions << buildDesktopLinkHistoryButton();
            break;
    }

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    // A narrow window cuts neither: a folder's name ends in an ellipsis (the folder list shows
    // it whole), any other title and the subtitle wrap.
    AppText* titleText = nullptr;
    if (contentIndex == HomeTab::folderDownloads) {
        titleText = new ElidedText(title, AppTypography::sora(22, 700));
    } else {
        titleText = new AppText(title, AppTypography::sora(22, 700));
        // The Ignored horizontal policy lets the layout give the title less than its text width.
        // The title therefore cannot widen the header, and HeaderBody decides whether it wraps or
        // the body stacks.
        QSizePolicy policy = titleText->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        titleText->setSizePolicy(policy);
    }
    titleText->setObjectName(QStringLiteral("headerTitle"));
    texts->addWidget(titleText);
    AppText* subtitleText = nullptr;
    // When the tab has no subtitle, no subtitle widget is made; HeaderBody then gets a null
    // pointer, whose line width counts as 0.
    if (subtitle) {
        subtitleText = new AppText(*subtitle, AppTypography::sora(12), nullptr, AppText::Tone::Secondary);
        subtitleText->setObjectName(QStringLiteral("headerSubtitle"));
        subtitleText->setWordWrap(true);
        texts->addWidget(subtitleText);
    }
    auto* actionRow = new QHBoxLayout();
    actionRow->setSpacing(12);
    for (QWidget* action : actions) {
        actionRow->addWidget(action, 0, Qt::AlignVCenter);
    }
    auto* body = new HeaderBody(texts, actionRow, titleText, subtitleText);
    body->setMinimumHeight(48);

    auto* header = new NeoContainer({QColor(), 20, false, QMargins(24, 16, 20, 16), 4}, body);
    header->setObjectName(QStringLiteral("desktopHeader"));
    header->setSurfaceColor(&AppSurfaces::card);
    return header;
}

// Finds the title by object name in the header shown now. An elided title returns its full text,
// not the shortened form shown. With no header, or no title in it, the result is an empty string.
QString HomePage::headerTitle() const {
    auto* text = m_header ? m_header->findChild<AppText*>(QStringLiteral("headerTitle")) : nullptr;
    if (auto* elided = qobject_cast<ElidedText*>(text)) {
        return elided->fullText();
    }
    return text ? text->text() : QString();
}

QString HomePage::headerSubtitle() const {
    auto* text = m_header ? m_header->findChild<AppText*>(QStringLiteral("headerSubtitle")) : nullptr;
    return text ? text->text() : QString();
}

// Both buttons are enabled or disabled together, depending on whether anything is selected. That
// choice is fixed when the bar is built, so a new selection state needs a newly built bar.
QWidget* HomePage::buildSelectionBar(const HistoryState& state) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<HomePage> self(this);
    const bool enabled = !state.selectedItemIds.isEmpty();
    const auto button = [enabled](const QString& name, char16_t glyph, const QString& label, QRgb fill,
                                  QRgb ink, std::function<void()> action) {
        const QColor inkColor = QColor::fromRgba(ink);
        auto* content = new QWidget();
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* icon = new IconView(glyph, 20, inkColor);
        row->addWidget(icon);
        const TextStyle style = AppTypography::sora(14, 700);
        auto* text = new AppText(label, style.withColor(inkColor));
        row->addWidget(text);
        auto* box =
            new NeoContainer({QColor::fromRgba(fill), 14, true, QMargins(22, 12, 22, 12), 3}, content);
        box->setObjectName(name);
        if (enabled) {
            box->setOnTap(std::move(action));
            box->setCursor(Qt::PointingHandCursor);
        } else {
            // Nothing selected: the theme's disabled colours, readable in both themes.
            const auto disable = [box, icon, text, style] {
                const ControlTheme tokens = ControlTheme::of(box);
                box->setColor(tokens.disabledFill);
                icon->setColor(tokens.disabledInk);
                text->setTextStyle(style.withColor(tokens.disabledInk));
            };
            disable();
            ActiveTheme::onChanged(box, disable);
        }
        return box;
    };
    auto* move = button(QStringLiteral("selectionMove"), MaterialIcons::folderShared, l10n.historyMove(),
                        AppPalette::indigo200, AppPalette::black, [self] {
                            if (self) {
                                spawn(self->showBulkMoveToFolderSheet(), QStringLiteral("HomePage"));
                            }
                        });
    auto* del = button(QStringLiteral("selectionDelete"), MaterialIcons::delete_, l10n.btnDelete(),
                       AppPalette::coral, AppPalette::white, [self] {
                           if (self) {
                               spawn(self->showBulkDeleteConfirmation(), QStringLiteral("HomePage"));
                           }
                       });
    auto* box = new SelectionBarBox(move, del);

    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("selectionBar"));
    auto* outer = new QVBoxLayout(bar);
    outer->setContentsMargins(16, 8, 16, 16);
    outer->addWidget(box);
    return bar;
}

// The count in the message is read when the dialog opens. On confirm, the dialog runs
// runBulkDelete with a guarded cubit, and that function reads the selection again when Delete is
// pressed.
QCoro::Task<> HomePage::showBulkDeleteConfirmation() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    ConfirmDialog::Request request;
    request.name = QStringLiteral("bulkDelete");
    request.title = l10n.historyDeleteItemsTitle();
    request.message = l10n.historyDeleteItemsMessage(int(m_historyCubit->state().selectedItemIds.size()));
    QPointer<HistoryCubit> cubit(m_historyCubit);
    request.onConfirm = [cubit] { return runBulkDelete(cubit); };
    auto asked = ConfirmDialog::ask(this, std::move(request));
    co_await std::move(asked);
}

// Without an overlay host, nothing opens and the task ends at once. The sheet's builder captures
// guarded pointers to both cubits, and this task completes when the task from host->open does.
QCoro::Task<> HomePage::showBulkMoveToFolderSheet() {
    OverlayHost* host = OverlayHost::of(this);
    if (!host) {
        co_return;
    }
    QPointer<HistoryCubit> cubit(m_historyCubit);
    QPointer<HomeCubit> homeCubit(m_homeCubit.get());
    RouteOptions options = RouteOptions::bottomSheet(true);
    options.maxWidth = 640;
    options.name = QStringLiteral("bulkMoveSheet");
    ContentBuilder builder = [cubit, homeCubit](QWidget* parent) -> QWidget* {
        return new BulkMoveToFolderSheet(cubit, homeCubit, parent);
    };
    co_await host->open(options, builder);
}

// A cancelled dialog or an empty name creates nothing. The page is checked after the dialog,
// because it can be destroyed while the dialog is open.
QCoro::Task<> HomePage::showDesktopCreateFolderDialog() {
    QPointer<HomePage> self(this);
    const std::optional<QString> name = co_await showHistoryCreateFolderDialog(this);
    if (!self || !name || name->isEmpty()) {
        co_return;
    }
    // The history cubit is read from the page only after the dialog closes, once the guarded page
    // pointer has shown the page is still alive.
    QPointer<HistoryCubit> cubit(m_historyCubit);
    co_await cubit->createFolder(*name);
}
