// The UI kit gallery: every kit widget in the light and dark theme, left-to-right and
// right-to-left, and the overlays (side sheet, toasts, snack bar, loading overlay, cover).
//
//   ui_gallery                 an interactive window
//   ui_gallery --save DIR      writes kit.png and overlays-*.png into DIR (offscreen)
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <memory>

#include "gallery_views.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_alert_dialog.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/neo_loading_overlay.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "platform/appearance/system_appearance.h"
#include "platform/core/task_utils.h"
#include "platform/preferences/memory_preference_store.h"

namespace {
// A two-by-two grid with rows for direction (left-to-right, then right-to-left) and columns for
// theme (light, then dark); zero margins and spacing let the four panel backgrounds meet edge to
// edge.
QWidget* buildKit() {
    auto* kit = new QWidget();
    auto* grid = new QGridLayout(kit);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(
        buildKitPanel(AppTheme::light(), Qt::LeftToRight, QStringLiteral("Light · left to right")), 0, 0);
    grid->addWidget(buildKitPanel(AppTheme::dark(), Qt::LeftToRight, QStringLiteral("Dark · left to right")),
                    0, 1);
    grid->addWidget(
        buildKitPanel(AppTheme::light(), Qt::RightToLeft, QStringLiteral("Light · right to left")), 1, 0);
    grid->addWidget(buildKitPanel(AppTheme::dark(), Qt::RightToLeft, QStringLiteral("Dark · right to left")),
                    1, 1);
    return kit;
}

// A window with its own overlay host and sample page, in one theme and direction.
struct OverlayWindow {
    // The window owns the widget tree; host is created as its child, and host and page are raw
    // pointers that are valid only while window lives.
    std::unique_ptr<QWidget> window;
    OverlayHost* host = nullptr;
    QWidget* page = nullptr;
};

OverlayWindow makeOverlayWindow(const AppTheme& theme, Qt::LayoutDirection direction) {
    OverlayWindow w;
    w.window = std::make_unique<QWidget>();
    w.window->resize(1200, 760);
    // Theme and direction are set on the window before the host and page exist, so everything made
    // below resolves them from here.
    ThemeScope::set(w.window.get(), theme);
    w.window->setLayoutDirection(direction);
    w.host = new OverlayHost(w.window.get());
    w.page = buildSamplePage();
    w.host->setPage(w.page);
    return w;
}

void showOverlays(OverlayWindow& w) {
    // The page is passed as a parameter to the coroutine lambda rather than captured: parameters
    // are copied into the coroutine frame, while captures belong to the temporary lambda, which is
    // gone once the coroutine first suspends.
    spawn([](QWidget* page) -> QCoro::Task<> {
        ContentBuilder builder = [](QWidget* parent) { return buildSampleSheet(parent); };
        co_await AppBottomSheet::show(page, std::move(builder));
    }(w.page));
    // The third argument marks the first toast as an error. The sheet, both toasts and the snack
    // bar are started together, so one screenshot shows them all at once.
    AppToast::show(w.page, QStringLiteral("Download failed: the server did not answer."), true);
    AppToast::show(w.page, QStringLiteral("Link copied to the input field."));
    w.host->showSnackBar({QStringLiteral("Saved to Documents/Klipvane/clip.mp4")});
}

bool save(QWidget* widget, const QString& path) {
    // The widget is shown and pending events are processed once before grabbing, so layout and
    // queued work take place first; main sets motion durations to zero before this path runs.
    widget->show();
    QCoreApplication::processEvents();
    const bool ok = widget->grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// Returns 0 when every image was written and 1 if any failed; ok &= doesn't short-circuit, so the
// remaining images are still attempted after a failure.
int saveAll(const QString& dir) {
    QDir().mkpath(dir);
    bool ok = true;
    std::unique_ptr<QWidget> kit(buildKit());
    // The kit keeps its hinted height but is at least 1240 px wide.
    kit->resize(kit->sizeHint().expandedTo(QSize(1240, 0)));
    ok &= save(kit.get(), dir + QStringLiteral("/kit.png"));

    const struct {
        const char* name;
        bool dark;
        Qt::LayoutDirection direction;
    } variants[] = {{"overlays-light.png", false, Qt::LeftToRight},
                    {"overlays-dark-rtl.png", true, Qt::RightToLeft}};
    for (const auto& v : variants) {
        // Each OverlayWindow is destroyed at the end of its iteration, and its unique_ptr deletes
        // the window and every overlay on it.
        OverlayWindow w = makeOverlayWindow(v.dark ? AppTheme::dark() : AppTheme::light(), v.direction);
        w.window->show();
        showOverlays(w);
        ok &= save(w.window.get(), dir + QLatin1Char('/') + QString::fromLatin1(v.name));
    }

    OverlayWindow loading = makeOverlayWindow(AppTheme::dark(), Qt::LeftToRight);
    loading.window->show();
    NeoLoadingOverlay::show(loading.page, QStringLiteral("Preparing your download…"));
    ok &= save(loading.window.get(), dir + QStringLiteral("/overlays-loading.png"));

    OverlayWindow alert = makeOverlayWindow(AppTheme::light(), Qt::LeftToRight);
    alert.window->show();
    const QList<AppAlertDialog::Action> actions{{QStringLiteral("Cancel"), false, QColor(0xFF9E9E9E)},
                                                {QStringLiteral("Delete"), true, QColor(0xFFF44336)}};
    // The actions list is passed as a parameter for the same reason as the page: captures wouldn't
    // outlive the temporary lambda once the coroutine suspends.
    spawn([](QWidget* page, QList<AppAlertDialog::Action> choices) -> QCoro::Task<> {
        co_await AppAlertDialog::show(page, QStringLiteral("Delete folder?"),
                                      QStringLiteral("The folder goes; its downloads stay in the history."),
                                      choices);
    }(alert.page, actions));
    ok &= save(alert.window.get(), dir + QStringLiteral("/overlays-alert.png"));

    OverlayWindow covered = makeOverlayWindow(AppTheme::light(), Qt::LeftToRight);
    covered.window->show();
    // The sample overlays are started first, so the picture shows the cover set on a host that
    // already has them open.
    showOverlays(covered);
    auto* cover = new SurfaceFill(SurfaceFill::Role::Background);
    auto* coverLayout = new QHBoxLayout(cover);
    coverLayout->addWidget(new AppText(QStringLiteral("Under Maintenance"), AppTypography::headlineSmall()),
                           0, Qt::AlignCenter);
    covered.host->setCover(cover);
    ok &= save(covered.window.get(), dir + QStringLiteral("/overlays-cover.png"));
    return ok ? 0 : 1;
}

QWidget* buildInteractive() {
    auto* window = new QWidget();
    window->resize(1300, 900);
    auto* host = new OverlayHost(window);
    auto* page = new SurfaceFill(SurfaceFill::Role::Background);
    auto* layout = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout();
    // The lambda captures buttons by reference and is used only while this function runs. The
    // actions it stores capture page or host as raw pointers, which stay valid while the window
    // lives.
    auto addButton = [&](const QString& text, QRgb fill, std::function<void()> action) {
        auto* label = new AppText(text, AppTypography::sora(13, 700).withColor(Qt::black));
        auto* box = new NeoContainer({QColor::fromRgba(fill), 14, true, QMargins(14, 10, 14, 10), 3}, label);
        box->setOnTap(std::move(action));
        buttons->addWidget(box);
    };
    addButton(QStringLiteral("Side sheet"), AppPalette::sunflower, [page] {
        spawn([](QWidget* p) -> QCoro::Task<> {
            ContentBuilder builder = [](QWidget* parent) { return buildSampleSheet(parent); };
            // The sheet's download button answers "1080p"; its close button answers nothing, so
            // the toast then reads "Sheet dismissed".
            const auto result = co_await AppBottomSheet::show(p, std::move(builder));
            AppToast::show(p, result ? QStringLiteral("Sheet answered ") + result->toString()
                                     : QStringLiteral("Sheet dismissed"));
        }(page));
    });
    addButton(QStringLiteral("Toast"), AppPalette::teal,
              [page] { AppToast::show(page, QStringLiteral("Hello")); });
    addButton(QStringLiteral("Error toast"), AppPalette::coral,
              [page] { AppToast::show(page, QStringLiteral("Something failed"), true); });
    addButton(QStringLiteral("Snack bar"), AppPalette::periwinkle,
              [host] { host->showSnackBar({QStringLiteral("A snack bar")}); });
    addButton(QStringLiteral("Loading 2 s"), AppPalette::white, [page] {
        // The handle returned by show is captured so that exactly this overlay is hidden 2000 ms
        // later.
        const RouteHandle overlay = NeoLoadingOverlay::show(page, QStringLiteral("Loading…"));
        Motion::after(page, 2000, [overlay] { NeoLoadingOverlay::hide(overlay); });
    });
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Despite its name this is the kit grid itself, added directly with stretch 1.
    auto* scroll = buildKit();
    layout->addWidget(scroll, 1);
    host->setPage(page);
    return window;
}
}  // namespace

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    // The output directory is the argument after --save, or "." when --save is last.
    const int saveAt = args.indexOf(QStringLiteral("--save"));
    // The offscreen platform is chosen only in save mode and only if the user hasn't set one. It
    // must be set before QApplication is constructed, because the platform plugin is picked then.
    if (saveAt >= 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Nothing the gallery does may touch the user's own settings.
    PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    // Appearance is fixed the same way, so the gallery doesn't follow the system setting.
    SystemAppearance::setInstance(std::make_shared<FixedAppearance>());
    if (saveAt >= 0) {
        // Motion durations are scaled to zero before any screenshot is built.
        Motion::setDurationScale(0.0);
        return saveAll(saveAt + 1 < args.size() ? args.at(saveAt + 1) : QStringLiteral("."));
    }
    std::unique_ptr<QWidget> window(buildInteractive());
    window->show();
    return QApplication::exec();
}
