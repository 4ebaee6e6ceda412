/*
 * Builds and runs a modal share dialog. choose() finds the overlay host of the request's origin
 * widget, opens a dialog route whose content comes from build(), and waits for the route's result.
 * Each target row pops the route with the target's integer value, which choose() turns back into a
 * ShareTarget; any other result gives nullopt. label() and icon() map each target to its row text
 * and glyph, and chooser() wraps choose() as the share service's callback.
 */
#include "infrastructure/shared/views/share_chooser.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/logging/logger.h"

QString ShareChooser::label(ShareTarget target) {
    // Fixed English: the catalogue has no texts for the desktop's own share targets.
    switch (target) {
        case ShareTarget::openWithDefaultApp:
            return QStringLiteral("Open");
        case ShareTarget::showInFolder:
            return QStringLiteral("Show in Folder");
        case ShareTarget::copyToClipboard:
            return QStringLiteral("Copy to Clipboard");
        case ShareTarget::email:
            return QStringLiteral("Send by Email");
    }
    // Reached only for a value outside the listed targets; such a row then has an empty title.
    return {};
}

char16_t ShareChooser::icon(ShareTarget target) {
    switch (target) {
        case ShareTarget::openWithDefaultApp:
            return MaterialIcons::openInNew;
        case ShareTarget::showInFolder:
            return MaterialIcons::folderOpen;
        case ShareTarget::copyToClipboard:
            return MaterialIcons::contentCopy;
        case ShareTarget::email:
            return MaterialIcons::email;
    }
    // An unlisted value falls back to the generic share glyph.
    return MaterialIcons::share;
}

QWidget* ShareChooser::build(QWidget* parent, const QStringList& files, const QList<ShareTarget>& targets) {
    const QColor indigo = QColor::fromRgba(AppPalette::indigo);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(new IconView(MaterialIcons::share, 22, indigo));
    head->addWidget(new AppText(AppLocalizations::of(parent).historyShare(), AppTypography::sora(18, 800)),
                    1);
    column->addLayout(head);
    // The subtitle lists only file names: for example, /a/b/clip.mp4 and /c/d.png give "clip.mp4,
    // d.png".
    QStringList names;
    for (const QString& file : files) {
        names.append(QFileInfo(file).fileName());
    }
    auto* subtitle = new AppText(names.join(QStringLiteral(", ")), AppTypography::sora(12, 500), nullptr,
                                 AppText::Tone::Secondary);
    subtitle->setObjectName(QStringLiteral("shareChooserFiles"));
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(10);
    AppListTile::Style style;
    style.padding = QMargins(12, 10, 12, 10);
    style.radius = 12;
    style.iconSize = 22;
    style.titleStyle = AppTypography::sora(14, 600);
    auto* card = new NeoContainer({QColor(), 20, false, QMargins(20, 20, 20, 14), 5}, body, parent);
    card->setSurfaceColor(&AppSurfaces::card);
    card->setObjectName(QStringLiteral("shareChooser"));
    // A guarded pointer, so a tile's callback pops only while the card still exists; a click that
    // arrives after the dialog is gone does nothing.
    QPointer<QWidget> dialog(card);
    for (const ShareTarget target : targets) {
        auto* tile = new AppListTile(icon(target), indigo, label(target), style, [dialog, target] {
            if (dialog) {
                OverlayHost::pop(dialog, QVariant(int(target)));
            }
        });
        // Each row's object name carries the target's number, so a given row can be found by name.
        tile->setObjectName(QStringLiteral("shareTarget_%1").arg(int(target)));
        column->addWidget(tile);
    }
    return card;
}

QCoro::Task<std::optional<ShareTarget>> ShareChooser::choose(ShareRequest request,
                                                             QList<ShareTarget> targets) {
    auto* origin = qobject_cast<QWidget*>(request.origin.data());
    // There is no host when the origin is gone or is not a widget, or when OverlayHost::of finds
    // none above it.
    OverlayHost* host = origin ? OverlayHost::of(origin) : nullptr;
    if (!host) {
        Logger::debug(QStringLiteral("📤 [Share] No window to show the chooser in"));
        co_return std::nullopt;
    }
    RouteOptions options = RouteOptions::dialog(true);
    options.maxWidth = 380;
    options.name = QStringLiteral("shareChooser");
    const QStringList files = request.files;
    // The builder captures its own copies of the files and targets, so it does not reach back into
    // the request.
    const ContentBuilder builder = [files, targets](QWidget* parent) {
        return build(parent, files, targets);
    };
    auto opened = host->open(options, builder);
    const std::optional<QVariant> answer = co_await std::move(opened);
    // No answer (a barrier click or Escape), or a value that does not convert to int, means
    // nothing was chosen.
    if (!answer || !answer->canConvert<int>()) {
        co_return std::nullopt;
    }
    co_return static_cast<ShareTarget>(answer->toInt());
}

DesktopShareService::Chooser ShareChooser::chooser() {
    return [](ShareRequest request, QList<ShareTarget> targets) {
        return choose(std::move(request), std::move(targets));
    };
}
