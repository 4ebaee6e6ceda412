// The sidebar's operations: its two forms and the stored collapsed choice, the language sheet
// and the language switch, rating, contact, the store page, and the download folder.
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/domain/entities/language_options.h"
#include "features/home/presentation/cubit/sidebar_controller.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_sidebar.h"
#include "features/home/presentation/widgets/desktop_sidebar_area.h"
#include "features/home/presentation/widgets/language_sheet.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {
// Passed as the tag to every spawn in this file.
const QString kTag = QStringLiteral("HomePage");

// Calls a no-argument coroutine member on the page only while the page still exists, so a sidebar
// button tapped after the page is destroyed starts nothing; the pointer is checked once, before
// the call.
QCoro::Task<> runOn(QPointer<HomePage> page, QCoro::Task<> (HomePage::*operation)()) {
    if (page) {
        co_await (page.data()->*operation)();
    }
}

// The same guard for the language sheet's row taps: the row goes on as a raw pointer (null if the
// row is gone), and switchLanguage wraps it in its own guard again.
QCoro::Task<> switchLanguageOf(QPointer<HomePage> page, QPointer<QWidget> row, QString code) {
    if (page) {
        co_await page->switchLanguage(row.data(), std::move(code));
    }
}
}  // namespace

// Builds a fresh sidebar from a snapshot of the page's state (language, storage path, open cards)
// plus callbacks that each capture a guarded page pointer, so a sidebar that outlives the page
// ignores its taps. The expanded flags are read here, and the callbacks below keep them current,
// so a rebuild reopens the cards as they were.
QWidget* HomePage::buildDesktopSidebar(int selectedIndex, bool compact) {
    QPointer<HomePage> self(this);
    DesktopSidebarModel model;
    model.selectedIndex = selectedIndex;
    model.compact = compact;
    model.languageCode = m_sidebar->languageCode();
    model.storagePath = m_desktopStoragePath;
    model.generalExpanded = m_generalSectionExpanded;
    model.storageExpanded = m_storageSectionExpanded;

    // Turns a member coroutine into a tap handler; for example run(&HomePage::rateApp) gives a
    // lambda that starts a new guarded rateApp run on each tap.
    const auto run = [self](QCoro::Task<> (HomePage::*operation)()) {
        return [self, operation] { spawn(runOn(self, operation), kTag); };
    };
    DesktopSidebarActions actions;
    actions.navigate = [self](int index) {
        if (!self) {
            return;
        }
        spawn(self->navigateFromSidebar(index), kTag);
    };
    actions.setCollapsed = [self](bool collapsed) {
        if (self) {
            self->setMacosSidebarCollapsed(collapsed);
        }
    };
    actions.openSettings = [self] {
        // The sidebar opens with the General card open.
        if (self) {
            // Set before the uncollapse so the rebuild it triggers reads it; when the sidebar is
            // already expanded the call below returns early and the flag only shows at the next
            // rebuild.
            self->m_generalSectionExpanded = true;
            self->setMacosSidebarCollapsed(false);
        }
    };
    actions.generalExpandedChanged = [self](bool expanded) {
        if (self) {
            self->m_generalSectionExpanded = expanded;
        }
    };
    actions.storageExpandedChanged = [self](bool expanded) {
        if (self) {
            self->m_storageSectionExpanded = expanded;
        }
    };
    actions.chooseLanguage = run(&HomePage::showLanguageBottomSheet);
    actions.rateApp = run(&HomePage::rateApp);
    actions.contactUs = run(&HomePage::contactUs);
    actions.openStorageLocation = run(&HomePage::openStorageLocation);
    actions.openOtherAppsStore = run(&HomePage::openOtherAppsStore);
    return new DesktopSidebar(std::move(model), std::move(actions));
}

// Navigates, then decides whether the history needs a read of its own. Before the wait it notes
// whether a history view was already shown and the read count; afterwards it stops if the page is
// gone, the target or the resulting content is not the history, or a read happened meanwhile. For
// example readsBefore 4 and m_historyReads 5 mean the tab's show already read it.
QCoro::Task<> HomePage::navigateFromSidebar(int tab) {
    QPointer<HomePage> self(this);
    const bool shownBefore = isHistoryView(m_navigation->contentIndex());
    const quint64 readsBefore = m_historyReads;
    co_await requestDesktopNavigation(tab);
    if (!self || tab != HomeTab::history || self->m_navigation->contentIndex() != HomeTab::history ||
        self->m_historyReads != readsBefore) {
        co_return;  // not the history (an editor stayed), or its show has just read it
    }
    HistoryCubit* cubit = self->m_historyCubit;
    // A view shown before rereads only while its first load is still needed; a freshly shown view
    // rereads unless a read is already running.
    if (shownBefore ? cubit->needsFirstLoad() : !cubit->isReading()) {
        // A return from elsewhere: records whose writes were waiting show at once, not with
        // the next progress event (a read running now, such as an edit's, brings them too).
        // A history view shown already follows the events: only a failed read is tried again.
        self->readHistory();
    }
}

// Null when the area's current sidebar is not a DesktopSidebar; callers test it.
DesktopSidebar* HomePage::desktopSidebar() const {
    return qobject_cast<DesktopSidebar*>(m_sidebarArea->sidebar());
}

// --- the two forms ---

void HomePage::setMacosSidebarCollapsed(bool collapsed) {
    // A call with the current state does nothing, so neither a rebuild nor a stored write happens.
    if (collapsed == m_macosSidebarCollapsed) {
        return;
    }
    // Applied at once, stored in a background task that is not awaited.
    applyMacosSidebarCollapsed(collapsed);
    spawn(saveMacosSidebarPreference(collapsed), kTag);
}

// Changes the flag, the area and the sidebar content together without storing anything; loading
// the stored choice uses this so the value just read is not written back.
void HomePage::applyMacosSidebarCollapsed(bool collapsed) {
    m_macosSidebarCollapsed = collapsed;
    m_sidebarArea->setCollapsed(collapsed);
    rebuildSidebar();
    // The history lays its records out in masonry while the sidebar is collapsed.
    if (m_tabContent && m_navigation->contentIndex() == HomeTab::history) {
        // Skipped when there is no tab content or another tab is shown.
        m_tabs.setHistoryStaggered(m_tabContent, collapsed);
    }
}

// Reads the stored choice and applies it only when it differs from the current form.
QCoro::Task<> HomePage::loadMacosSidebarPreference() {
    QPointer<HomePage> self(this);
    const bool collapsed = m_sidebar->storedCollapsed();
    if (self && collapsed != m_macosSidebarCollapsed) {
        applyMacosSidebarCollapsed(collapsed);
    }
    co_return;
}

QCoro::Task<> HomePage::saveMacosSidebarPreference(bool collapsed) {
    m_sidebar->storeCollapsed(collapsed);
    co_return;
}

// --- the download folder ---

QCoro::Task<QString> HomePage::resolveStorageLocation() {
    return SidebarController::resolveStorageLocation();
}

QCoro::Task<QString> HomePage::resolveStoragePath() {
    return SidebarController::resolveStoragePath();
}

// Resolves the folder in the background; the result is dropped if the page is gone by then.
QCoro::Task<> HomePage::loadDesktopStoragePath() {
    QPointer<HomePage> self(this);
    const QString path = co_await resolveStoragePath();
    if (self) {
        self->setDesktopStoragePath(path);
    }
}

// Keeps the path for later rebuilds and updates the shown sidebar in place, without rebuilding it.
void HomePage::setDesktopStoragePath(const QString& path) {
    m_desktopStoragePath = path;
    if (DesktopSidebar* sidebar = desktopSidebar()) {
        sidebar->setStoragePath(path);
    }
}

// Uses the cached path when there is one, otherwise resolves it and caches it if the page remains.
// Any result other than done becomes a snackbar, any exception shows the generic open-failed text,
// and nothing is shown once the page is gone.
QCoro::Task<> HomePage::openStorageLocation() {
    QPointer<HomePage> self(this);
    // Held from the start: the page may be gone by the time the path is known.
    const std::shared_ptr<SidebarController> sidebar = m_sidebar;
    try {
        QString path;
        if (m_desktopStoragePath) {
            path = *m_desktopStoragePath;
        } else {
            path = co_await resolveStoragePath();
            if (self && path != self->m_desktopStoragePath) {
                self->setDesktopStoragePath(path);
            }
        }
        // Called through the local shared pointer, so the controller stays alive across the wait
        // even if the page is destroyed.
        auto opened = sidebar->openFolder(path);
        const OpenFolderResult result = co_await std::move(opened);
        if (!self || result.type == OpenFolderResult::Type::done) {
            co_return;
        }
        self->showSnackbar(self->describeOpenFileResult(result));
    } catch (...) {
        if (self) {
            self->showSnackbar(AppLocalizations::of(self).homeStorageOpenFailed());
        }
    }
}

// Three known failures get their own messages; error, and done, fall back to the result's message
// or to the generic text when it is empty. For example {error, ""} gives homeStorageOpenFailed and
// {error, "x"} gives "x".
QString HomePage::describeOpenFileResult(const OpenFolderResult& result) const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    using Type = OpenFolderResult::Type;
    switch (result.type) {
        case Type::fileNotFound:
            return l10n.homeStorageFolderNotFound();
        case Type::noAppToOpen:
            return l10n.homeStorageNoAppToOpenFolder();
        case Type::permissionDenied:
            return l10n.homeStorageOpenPermissionDenied();
        case Type::done:
        case Type::error:
            break;
    }
    return result.message.isEmpty() ? l10n.homeStorageOpenFailed() : result.message;
}

// --- language ---

QString HomePage::getLanguageFlag(const QString& code) {
    return LanguageOptions::flagOf(code);
}

QString HomePage::getLanguageName(const QString& code) {
    return LanguageOptions::nameOf(code);
}

// Opens the sheet with the current language marked; each row tap spawns a guarded switch that
// receives the tapped row, so the switch can close the sheet through it.
QCoro::Task<> HomePage::showLanguageBottomSheet() {
    QPointer<HomePage> self(this);
    const QString current = m_sidebar->languageCode();
    // Named before the wait: the builder must outlive the sheet's opening.
    const ContentBuilder builder = [self, current](QWidget* parent) -> QWidget* {
        return new LanguageSheet(
            current,
            [self](QWidget* row, const QString& code) {
                spawn(switchLanguageOf(self, QPointer<QWidget>(row), code), kTag);
            },
            parent);
    };
    co_await AppBottomSheet::show(this, builder);
}

// When the controller refuses the switch, only the sheet is closed. On success the sheet is closed
// if the row still exists, and the sidebar is then rebuilt with true so it shows the new language.
QCoro::Task<> HomePage::switchLanguage(QWidget* context, QString code) {
    QPointer<HomePage> self(this);
    QPointer<QWidget> row(context);
    if (!m_sidebar->switchLanguage(code)) {
        if (row) {
            OverlayHost::pop(row);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    if (row) {
        OverlayHost::pop(row);
    }
    self->rebuildSidebar(true);
}

// --- rating, contact, store ---

// The controller is held by each run, so a page closed meanwhile leaves it whole.

QCoro::Task<> HomePage::rateApp() {
    const std::shared_ptr<SidebarController> sidebar = m_sidebar;
    co_await sidebar->rateApp();
}

QCoro::Task<> HomePage::contactUs() {
    const std::shared_ptr<SidebarController> sidebar = m_sidebar;
    co_await sidebar->contactUs();
}

QCoro::Task<> HomePage::openOtherAppsStore() {
    const std::shared_ptr<SidebarController> sidebar = m_sidebar;
    co_await sidebar->openOtherAppsStore();
}
