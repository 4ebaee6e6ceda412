/*
 * Builds the home tab's link card and runs its Download flow. The link field mirrors a shared
 * TextEditingController in both directions, and m_syncing keeps each side's update from echoing
 * back to the other. Every text change recolours the Download button and shows or hides the clear
 * cross. A press trims the link, refuses playlists, awaits the remote hide-YouTube flag and then
 * starts downloadVideo on the HomeCubit found above the card. The cubit is looked up again on
 * construction, parent change, show and each press, and its stateChanged signal drives the
 * overlay, the toast and the format sheet.
 */
#include "features/home/presentation/widgets/all_files_downloader_section.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "features/home/domain/links/media_link_hosts.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/service/remote_config_service.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/app_toast.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/flat_icon_button.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/neo_loading_overlay.h"
#include "infrastructure/shared/views/responsive_row.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "infrastructure/shared/views/wrapping_hint_line_edit.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"

namespace {

// An icon and a bold label centred in a framed button.
NeoContainer* actionButton(char16_t glyph, QRgb fill, QRgb ink, AppText** label, IconView** icon = nullptr) {
    // The caller gets the label, and optionally the icon, back through the out-parameters so it
    // can set their text and colour later, as refreshDownloadButton does for Download.
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    auto* iconView = new IconView(glyph, 20, QColor::fromRgba(ink));
    row->addWidget(iconView);
    *label = new AppText(QString(), AppTypography::sora(14, 700).withColor(QColor::fromRgba(ink)));
    // One line while there is room; a narrow card wraps the label instead of widening itself.
    (*label)->setWordWrap(true);
    row->addWidget(*label);
    row->addStretch(1);
    // Only the Download button asks for its icon; the Paste icon keeps the ink colour given here.
    if (icon) {
        *icon = iconView;
    }
    auto* button = new NeoContainer({QColor::fromRgba(fill), 14, true, QMargins(16, 14, 16, 14), 3}, content);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
}  // namespace

AllFilesDownloaderSection::AllFilesDownloaderSection(RemoteConfigService& flags,
                                                     std::function<void()> onOpenHistory,
                                                     TextEditingController* urlController,
                                                     LinkCallback onLinkCaptured, QWidget* parent)
    : QWidget(parent),
      m_flags(flags),
      m_onOpenHistory(std::move(onOpenHistory)),
      m_urlController(urlController),
      m_onLinkCaptured(std::move(onLinkCaptured)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new AppText(QString(), AppTypography::sora(18, 700), this);
    m_subtitle = new AppText(QString(), AppTypography::sora(12), this, AppText::Tone::Secondary);
    m_subtitle->setWordWrap(true);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addSpacing(4);
    layout->addWidget(m_subtitle);
    layout->addSpacing(14);

    // The link field: link icon, the text, the clear cross while there is text.
    auto* fieldRow = new QWidget();
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(8);
    fieldLayout->addWidget(new IconView(MaterialIcons::link, 22, QColor::fromRgba(AppPalette::indigo)));
    // The hint wraps rather than ending in an ellipsis when the card is narrow.
    m_field = new WrappingHintLineEdit();
    m_field->setObjectName(QStringLiteral("linkField"));
    m_field->setMinimumHeight(40);
    fieldLayout->addWidget(m_field, 1);
    auto* clearIcon = new IconView(MaterialIcons::close, 20);
    // The cross clears the controller, not the field; the field then empties through
    // syncFromController, which also hides the cross. Without a controller the cross does nothing.
    m_clearButton = new FlatIconButton(clearIcon, 4, [this] {
        if (m_urlController) {
            m_urlController->clear();
        }
    });
    fieldLayout->addWidget(m_clearButton);
    auto* fieldBox = new NeoContainer({QColor(), 14, false, QMargins(12, 4, 8, 4), 3}, fieldRow);
    fieldBox->setSurfaceColor(&AppSurfaces::cardMuted);

    m_pasteButton =
        actionButton(MaterialIcons::contentPaste, AppPalette::sunflower, AppPalette::black, &m_pasteLabel);
    m_pasteButton->setOnTap([this] { pasteFromClipboard(); });
    m_downloadButton = actionButton(MaterialIcons::download, AppPalette::indigo, AppPalette::white,
                                    &m_downloadLabel, &m_downloadIcon);
    // A greyed-out button ignores taps. Enter skips this check, so it relies on
    // handleDownloadPressed returning early on an empty trimmed link.
    m_downloadButton->setOnTap([this] {
        if (isDownloadEnabled()) {
            spawn(handleDownloadPressed(), QStringLiteral("AllFilesDownloaderSection"));
        }
    });
    // Side by side in equal widths; one below the other when the card is too narrow.
    auto* buttons = new ResponsiveRow(12);
    buttons->addWidget(m_pasteButton);
    buttons->addWidget(m_downloadButton);

    auto* cardBody = new QWidget();
    auto* cardLayout = new QVBoxLayout(cardBody);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(16);
    cardLayout->addWidget(fieldBox);
    cardLayout->addWidget(buttons);
    auto* card = new NeoContainer({QColor(), 20, false, QMargins(18, 18, 18, 18), 4}, cardBody);
    card->setSurfaceColor(&AppSurfaces::card);
    layout->addWidget(card);

    // Styled once now and again on each theme change; the Download button's disabled colours are
    // also re-read from the theme on each change.
    styleField();
    ActiveTheme::onChanged(this, &AllFilesDownloaderSection::styleField);
    ActiveTheme::onChanged(this, &AllFilesDownloaderSection::refreshDownloadButton);

    // textEdited fires only for user edits, not for setText, so text pushed in by
    // syncFromController never comes back here. m_syncing stops the controller's changed signal
    // from rewriting the field, and moving its cursor, while the edit is passed on.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_urlController && !m_syncing) {
            m_syncing = true;
            m_urlController->setText(text, m_field->cursorPosition());
            m_syncing = false;
        }
        refreshDownloadButton();
    });
    // Submitting the field runs the Download action whatever it holds.
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { spawn(handleDownloadPressed(), QStringLiteral("AllFilesDownloaderSection")); });
    if (m_urlController) {
        connect(m_urlController, &TextEditingController::changed, this,
                &AllFilesDownloaderSection::syncFromController);
    }
    // Fills the field and sets the button state from the controller before first display.
    // bindCubit succeeds here only if the parent chain already provides a HomeCubit; otherwise a
    // later ParentChange or Show finds it.
    syncFromController();
    retranslate();
    bindCubit();
}

// Any non-empty text enables Download, even whitespace alone.
bool AllFilesDownloaderSection::isDownloadEnabled() const {
    return !m_field->text().isEmpty();
}

// Returns while the field itself is writing to the controller, so that write does not loop back
// into the field.
void AllFilesDownloaderSection::syncFromController() {
    if (m_syncing) {
        return;
    }
    const QString text = m_urlController ? m_urlController->text() : QString();
    if (m_field->text() != text) {
        m_syncing = true;
        m_field->setText(text);
        const int cursor = m_urlController ? m_urlController->cursorPosition() : -1;
        // The cursor is clamped to the new text. For "abc": a controller cursor of -1 gives 3, 10
        // gives 3, and 1 stays at 1.
        m_field->setCursorPosition(cursor < 0 ? int(text.size()) : std::min<int>(cursor, int(text.size())));
        m_syncing = false;
    }
    refreshDownloadButton();
}

void AllFilesDownloaderSection::refreshDownloadButton() {
    const bool enabled = isDownloadEnabled();
    // Disabled (no link yet): the theme's disabled colours, the label still readable.
    const ControlTheme tokens = ControlTheme::of(this);
    const QColor ink = enabled ? QColor::fromRgba(AppPalette::white) : tokens.disabledInk;
    m_downloadButton->setColor(enabled ? QColor::fromRgba(AppPalette::indigo) : tokens.disabledFill);
    m_downloadIcon->setColor(ink);
    m_downloadLabel->setTextStyle(AppTypography::sora(14, 700).withColor(ink));
    m_downloadButton->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_clearButton->setVisible(!m_field->text().isEmpty());
}

// Writes only to the controller; its changed signal then fills the field through
// syncFromController. Whitespace-only clipboard text becomes an empty link.
void AllFilesDownloaderSection::pasteFromClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || !m_urlController) {
        return;
    }
    m_urlController->setText(text.trimmed());
}

QCoro::Task<> AllFilesDownloaderSection::handleDownloadPressed() {
    const QString link = m_field->text().trimmed();
    if (link.isEmpty()) {
        co_return;
    }
    // Playlists are refused before the flag fetch, so no remote read is made for them.
    if (MediaLinkHosts::isYoutubePlaylistUrl(link)) {
        AppToast::show(this, AppLocalizations::of(this).youtubePlaylistNotSupported(), true);
        co_return;
    }
    QPointer<AllFilesDownloaderSection> self(this);
    // Read at every press, so a new remote value counts from the next press on.
    auto fetched = m_flags.fetchHideYoutubeFlag();
    const bool hideYoutube = co_await std::move(fetched);
    // The card may be destroyed while the flag is awaited; `self` becomes null and nothing on the
    // card is touched after that.
    if (!self) {
        co_return;
    }
    if (hideYoutube && MediaLinkHosts::isYoutubeUrl(link)) {
        AppToast::show(this, AppLocalizations::of(this).youtubeDownloadBlockedCopyright(), true);
        co_return;
    }
    // Looks the cubit up again in case the card now sits under a different provider. With no cubit
    // found, the press ends without feedback.
    bindCubit();
    if (m_cubit) {
        spawn(m_cubit->downloadVideo(link), QStringLiteral("HomeCubit"));
    }
}

// A lookup that finds the same cubit returns early, so stateChanged is never connected twice. A
// new cubit replaces the old connection, so a stale holder's states no longer reach the card.
void AllFilesDownloaderSection::bindCubit() {
    HomeCubit* cubit = CubitProvider::of<HomeCubit>(this);
    if (cubit == m_cubit) {
        return;
    }
    disconnect(m_cubitConnection);
    m_cubit = cubit;
    if (cubit) {
        m_cubitConnection =
            connect(cubit, &CubitBase::stateChanged, this, &AllFilesDownloaderSection::onStateChanged);
    }
}

void AllFilesDownloaderSection::onStateChanged() {
    if (!m_cubit) {
        return;
    }
    const HomeState state = m_cubit->state();
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // The overlay handle is kept so a later success or error state can hide the overlay this card
    // opened.
    if (state.isLoading()) {
        m_loadingOverlay = NeoLoadingOverlay::show(this, l10n.loadingFetching());
        return;
    }
    if (const HomeSuccess* success = state.success()) {
        NeoLoadingOverlay::hide(m_loadingOverlay);
        m_loadingOverlay.clear();
        showDownloadBottomSheet(success->result.data);
        return;
    }
    if (const HomeError* error = state.error()) {
        NeoLoadingOverlay::hide(m_loadingOverlay);
        m_loadingOverlay.clear();
        // Picks the message: timeout gives errorTimeout; server with a non-blank message shows
        // that message; anything else is generic. For example, a server error whose message is "
        // " falls back to errorGeneric.
        QString message = l10n.errorGeneric();
        if (error->type == HomeErrorType::timeout) {
            message = l10n.errorTimeout();
        } else if (error->type == HomeErrorType::server && error->message &&
                   !error->message->trimmed().isEmpty()) {
            message = *error->message;
        }
        AppToast::show(this, message, true);
    }
}

void AllFilesDownloaderSection::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_title->setText(l10n.homeInputTitle());
    m_subtitle->setText(l10n.homeInputSubtitle());
    m_field->setPlaceholderText(l10n.homeInputHint());
    m_pasteLabel->setText(l10n.homePasteBtn());
    m_downloadLabel->setText(l10n.homeDownloadBtn());
}

void AllFilesDownloaderSection::styleField() {
    AppInputStyle::apply(m_field,
                         AppTypography::sora(14).withColor(AppThemeContextX::surfaces(m_field).textPrimary));
}

void AllFilesDownloaderSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Re-reads every visible string from the localizations on a language switch.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    // A theme scope above may change the colours in effect here.
    if (event->type() == QEvent::PaletteChange) {
        styleField();
    }
}

bool AllFilesDownloaderSection::event(QEvent* event) {
    // The provided holder is found once the card stands in the page.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        bindCubit();
    }
    return QWidget::event(event);
}
