/*
 * Builds the home screen's sidebar in one of its two forms and wires every control to the host's
 * callbacks. The constructor picks buildExpanded or buildCompact once from the model. The expanded
 * form assembles the navigation entries and the General, download-folder and explore cards; the
 * compact form uses icon buttons. Each callback holds a QPointer to the sidebar and, when it
 * fires, checks both that pointer and the matching DesktopSidebarActions member. The expandable
 * cards keep their open state in m_model, and restyle recolours the toggle on show and on theme
 * changes.
 */
#include "features/home/presentation/widgets/desktop_sidebar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/home/domain/entities/language_options.h"
#include "features/home/presentation/widgets/sidebar_parts.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_circle_icon_button.h"
#include "infrastructure/shared/views/selectable_text.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"

// The images live in a static library's resources, which must be registered by hand (outside
// any namespace).
static void initHomeResources() {
    Q_INIT_RESOURCE(home);
}

namespace {
// Both tiles share one colour, and kFolderTile also fills the Open Folder button.
constexpr QRgb kLanguageTile = AppPalette::indigo200;
constexpr QRgb kFolderTile = AppPalette::indigo200;

// One navigation entry: its glyph, the accent that fills it when selected, and the object name it
// is given.
struct NavEntry {
    char16_t icon;
    QRgb accent;
    const char* objectName;
};

// The position in this array is the index that is compared with the model's selectedIndex and
// passed to navigate.
const NavEntry kEntries[] = {
    {MaterialIcons::home, AppPalette::coral, "sidebarHome"},
    {MaterialIcons::history, AppPalette::teal, "sidebarHistory"},
};

// Any index other than 0 gets the history label.
QString entryLabel(const AppLocalizations& l10n, int index) {
    return index == 0 ? l10n.navHome() : l10n.navHistory();
}

// An image from the resources, `height` high, crisp on high-density screens.
QLabel* imageOf(const char* resource, int height, int width = 0) {
    // Scales to physical pixels and marks the pixmap with the ratio. At ratio 2, a height of 36
    // gives a 72 px image shown 36 logical pixels high; without an application object the ratio is
    // 1. With a width, the image fits inside width by height keeping its aspect. A resource that
    // fails to load leaves an empty label that still takes its fixed size.
    auto* label = new QLabel();
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QString::fromLatin1(resource));
    if (!pixmap.isNull()) {
        pixmap = width > 0 ? pixmap.scaled(QSize(width, height) * ratio, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation)
                           : pixmap.scaledToHeight(int(height * ratio), Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
        label->setPixmap(pixmap);
    }
    label->setFixedHeight(height);
    if (width > 0) {
        label->setFixedWidth(width);
    }
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QScrollArea* scrollColumn(QWidget* body) {
    auto* scroll = new TransparentScrollArea();
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setContent(body);  // the sidebar's own fill shows through
    return scroll;
}

QWidget* forwardArrow(int size, const QColor& color) {
    auto* arrow = new IconView(MaterialIcons::arrowForwardIos, size, color);
    arrow->setMatchTextDirection(true);
    return arrow;
}

QWidget* secondaryForwardArrow(int size) {
    auto* arrow = new SecondaryIcon(MaterialIcons::arrowForwardIos, size);
    arrow->setMatchTextDirection(true);
    return arrow;
}

// The header of an expandable card: tile, bold title, the turning arrow.
QHBoxLayout* cardHeader(QRgb tile, char16_t glyph, const QString& title, TurningArrow* arrow) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SidebarIconTile(tile, glyph, 32));
    // Wraps, and breaks a word too long for the fixed sidebar rather than widening it.
    auto* text = new AppText(title, AppTypography::sora(14, 700));
    text->setMaxLines(2);
    QSizePolicy policy = text->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    text->setSizePolicy(policy);
    row->addWidget(text, 1);
    row->addWidget(arrow);
    return row;
}
}  // namespace

// Example: not collapsed and offered 250 gives compact, since 250 < 288. An offer of 288 or no
// width gives expanded. Collapsed gives compact whatever the width.
bool DesktopSidebar::isCompactFor(bool collapsed, std::optional<int> offeredWidth) {
    return collapsed || (offeredWidth && *offeredWidth < kExpandedWidth);
}

// The compact form gets margins of 14 at both sides and 20 at top and bottom. The expanded form
// trims the right to 8 and the bottom to 16.
DesktopSidebar::DesktopSidebar(DesktopSidebarModel model, DesktopSidebarActions actions, QWidget* parent)
    : NeoContainer(
          {QColor(), 24, false, model.compact ? QMargins(14, 20, 14, 20) : QMargins(14, 20, 8, 16), 4},
          nullptr, parent),
      m_model(std::move(model)),
      m_actions(std::move(actions)) {
    // A function-local static runs initHomeResources once per process, on the first sidebar built,
    // and C++ makes that initialisation thread-safe. The comma operator only yields a value to
    // store.
    static const bool resourcesReady = (initHomeResources(), true);
    Q_UNUSED(resourcesReady);
    setObjectName(QStringLiteral("desktopSidebar"));
    setSurfaceColor(&AppSurfaces::card);
    // Only one form is built. Switching form means building a new sidebar, so the members for the
    // other form's widgets stay null.
    setChild(m_model.compact ? buildCompact() : buildExpanded());
    ActiveTheme::onChanged(this, &DesktopSidebar::restyle);
}

void DesktopSidebar::showEvent(QShowEvent* event) {
    NeoContainer::showEvent(event);
    restyle();
}

void DesktopSidebar::restyle() {
    // The colours of the theme at this place (a scoped theme is known only once shown here).
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    // Guarded because m_toggle is a QPointer that may be null.
    if (m_toggle) {
        m_toggle->setBackgroundColor(surfaces.cardMuted);
    }
}

QWidget* DesktopSidebar::buildToggle(bool compact) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* icon = new IconView(
        compact ? MaterialIcons::keyboardDoubleArrowRight : MaterialIcons::keyboardDoubleArrowLeft, 20);
    icon->setMatchTextDirection(true);
    QPointer<DesktopSidebar> self(this);
    // Starts from the light theme's colour, which restyle replaces once the sidebar is shown. The
    // click does not switch the form itself; it only reports the wish through setCollapsed.
    auto* toggle = new NeoCircleIconButton(icon, AppSurfaces::light().cardMuted, [self, compact] {
        // Always the opposite of the form on screen.
        if (self && self->m_actions.setCollapsed) {
            self->m_actions.setCollapsed(!compact);
        }
    });
    toggle->setObjectName(QStringLiteral("sidebarToggle"));
    toggle->setToolTip(compact ? l10n.homeShowSidebar() : l10n.homeHideSidebar());
    toggle->setCursor(Qt::PointingHandCursor);
    // Kept so restyle can recolour it later.
    m_toggle = toggle;
    return toggle;
}

QWidget* DesktopSidebar::buildExpanded() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget();
    header->setFixedHeight(48);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 10, 0);
    headerRow->setSpacing(8);
    auto* logo = imageOf(kLogoResource, 36);
    logo->setObjectName(QStringLiteral("sidebarLogo"));
    headerRow->addWidget(logo, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(buildToggle(false), 0, Qt::AlignVCenter);
    column->addWidget(header);
    column->addSpacing(20);

    // The navigation entries and cards go into the scroll area, while the header above and the
    // version below stay fixed.
    auto* list = new QWidget();
    auto* items = new QVBoxLayout(list);
    items->setContentsMargins(0, 0, 10, 0);
    items->setSpacing(0);
    items->addWidget(new AppText(l10n.sidebarNavigation(), AppTypography::sora(14, 700), nullptr,
                                 AppText::Tone::Secondary));
    items->addSpacing(12);
    items->addWidget(buildNavEntry(0));
    items->addSpacing(12);
    items->addWidget(buildNavEntry(1));
    items->addSpacing(24);
    items->addWidget(new AppText(l10n.settingsGeneralTitle(), AppTypography::sora(14, 700), nullptr,
                                 AppText::Tone::Secondary));
    items->addSpacing(12);
    items->addWidget(buildGeneralCard());
    items->addSpacing(12);
    items->addWidget(buildStorageCard());
    items->addSpacing(12);
    items->addWidget(buildExploreCard());
    items->addStretch(1);
    // Stretch factor 1 gives the scroll area all the height that the header, spacing and version
    // leave.
    column->addWidget(scrollColumn(list), 1);

    column->addSpacing(12);
    auto* version =
        new AppText(l10n.drawerVersion(), AppTypography::sora(12), nullptr, AppText::Tone::Secondary);
    version->setObjectName(QStringLiteral("sidebarVersion"));
    version->setLogicalAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    column->addWidget(version);
    return body;
}

QWidget* DesktopSidebar::buildCompact() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Taller than the expanded form's 48 because the icon and the toggle are stacked, 10 apart.
    auto* header = new QWidget();
    header->setFixedHeight(82);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(10);
    auto* icon = imageOf(kAppIconResource, 32, 32);
    icon->setObjectName(QStringLiteral("sidebarAppIcon"));
    headerColumn->addWidget(icon, 0, Qt::AlignHCenter);
    headerColumn->addWidget(buildToggle(true), 0, Qt::AlignHCenter);
    headerColumn->addStretch(1);
    column->addWidget(header);
    column->addSpacing(20);

    auto* list = new QWidget();
    auto* items = new QVBoxLayout(list);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    items->addWidget(buildCompactNavButton(0), 0, Qt::AlignHCenter);
    items->addSpacing(12);
    items->addWidget(buildCompactNavButton(1), 0, Qt::AlignHCenter);
    items->addSpacing(24);
    QPointer<DesktopSidebar> self(this);
    // The compact form has no General card, so this button calls openSettings instead.
    auto* settings = new SidebarIconButton(MaterialIcons::settings, l10n.navSettings(), [self] {
        if (self && self->m_actions.openSettings) {
            self->m_actions.openSettings();
        }
    });
    settings->setObjectName(QStringLiteral("sidebarSettings"));
    // A fixed white fill rather than a theme role, unlike the unselected navigation buttons.
    settings->setFill(Qt::white);
    items->addWidget(settings, 0, Qt::AlignHCenter);
    items->addStretch(1);
    column->addWidget(scrollColumn(list), 1);
    return body;
}

QWidget* DesktopSidebar::buildNavEntry(int index) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    // index must be 0 or 1, since kEntries has two entries and is read without a check.
    const NavEntry& entry = kEntries[index];
    const bool selected = index == m_model.selectedIndex;
    // Selected entries draw black on the accent fill; unselected ones pass an invalid colour.
    const QColor ink = selected ? QColor(Qt::black) : QColor();
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconView(entry.icon, 22, ink));
    const TextStyle style = AppTypography::sora(14, 700);
    row->addWidget(new AppText(entryLabel(l10n, index), selected ? style.withColor(Qt::black) : style), 1);
    if (selected) {
        row->addWidget(forwardArrow(14, Qt::black));
    }
    auto* item =
        new NeoContainer({QColor::fromRgba(entry.accent), 14, true, QMargins(16, 12, 16, 12), 3}, content);
    item->setObjectName(QString::fromLatin1(entry.objectName));
    if (!selected) {
        item->setSurfaceColor(&AppSurfaces::card);
    }
    item->setProperty("selected", selected);
    item->setCursor(Qt::PointingHandCursor);
    QPointer<DesktopSidebar> self(this);
    // A tap reports the index even when the entry is already selected.
    item->setOnTap([self, index] {
        if (self && self->m_actions.navigate) {
            self->m_actions.navigate(index);
        }
    });
    return item;
}

QWidget* DesktopSidebar::buildCompactNavButton(int index) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const NavEntry& entry = kEntries[index];
    const bool selected = index == m_model.selectedIndex;
    QPointer<DesktopSidebar> self(this);
    auto* button = new SidebarIconButton(entry.icon, entryLabel(l10n, index), [self, index] {
        if (self && self->m_actions.navigate) {
            self->m_actions.navigate(index);
        }
    });
    button->setObjectName(QString::fromLatin1(entry.objectName));
    button->setProperty("selected", selected);
    if (selected) {
        button->setFill(QColor::fromRgba(entry.accent));
        button->setIconColor(Qt::black);
    } else {
        button->setFillRole(&AppSurfaces::card);
    }
    return button;
}

QWidget* DesktopSidebar::buildGeneralCard() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<DesktopSidebar> self(this);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_generalArrow = new TurningArrow(m_model.generalExpanded);
    column->addLayout(
        cardHeader(AppPalette::sunflower, MaterialIcons::tune, l10n.settingsGeneralTitle(), m_generalArrow));

    auto* panel = new MutedPanel();
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(0);
    // Turns a member pointer of DesktopSidebarActions into a click handler that reads the member
    // only when clicked. The handler does nothing if the sidebar is gone or the member is empty.
    const auto call = [self](std::function<void()> DesktopSidebarActions::*action) {
        return [self, action] {
            if (self && self->m_actions.*action) {
                (self->m_actions.*action)();
            }
        };
    };
    // The row's name and flag are looked up from this code once, at build time.
    const QString code = m_model.languageCode;
    auto* language = new SidebarSettingRow(
        kLanguageTile, MaterialIcons::language, l10n.settingsLanguageTitle(), LanguageOptions::nameOf(code),
        new FlagText(LanguageOptions::flagOf(code), 18), call(&DesktopSidebarActions::chooseLanguage));
    language->setObjectName(QStringLiteral("sidebarLanguageRow"));
    rows->addWidget(language);
    rows->addWidget(new ThinDivider());
    // The rate and contact rows pass no subtitle and no trailing widget.
    auto* rate = new SidebarSettingRow(AppPalette::sunflower, MaterialIcons::star, l10n.settingsRateUs(),
                                       QString(), nullptr, call(&DesktopSidebarActions::rateApp));
    rate->setObjectName(QStringLiteral("sidebarRateRow"));
    rows->addWidget(rate);
    rows->addWidget(new ThinDivider());
    auto* contact = new SidebarSettingRow(AppPalette::coral, MaterialIcons::mail, l10n.settingsContact(),
                                          QString(), nullptr, call(&DesktopSidebarActions::contactUs));
    contact->setObjectName(QStringLiteral("sidebarContactRow"));
    rows->addWidget(contact);

    // The 12 px top gap is part of the disclosed widget rather than the card's column, so it
    // belongs to the body.
    auto* openPart = new QWidget();
    auto* openColumn = new QVBoxLayout(openPart);
    openColumn->setContentsMargins(0, 12, 0, 0);
    openColumn->addWidget(panel);
    // The body and the arrow both start from the model's flag, and setGeneralExpanded moves them
    // together afterwards.
    m_generalBody = new SidebarDisclosure(openPart, m_model.generalExpanded);
    column->addWidget(m_generalBody);

    auto* card = new NeoContainer({QColor(), 18, true, QMargins(12, 12, 12, 12), 4}, content);
    card->setObjectName(QStringLiteral("sidebarGeneralCard"));
    card->setSurfaceColor(&AppSurfaces::card);
    card->setCursor(Qt::PointingHandCursor);
    // A tap toggles through setGeneralExpanded, which also reports the change to the host.
    card->setOnTap([self] {
        if (self) {
            self->setGeneralExpanded(!self->m_model.generalExpanded);
        }
    });
    return card;
}

QWidget* DesktopSidebar::buildStorageCard() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QPointer<DesktopSidebar> self(this);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_storageArrow = new TurningArrow(m_model.storageExpanded);
    column->addLayout(
        cardHeader(kFolderTile, MaterialIcons::folderOpen, l10n.sidebarDownloadFolder(), m_storageArrow));

    auto* openPart = new QWidget();
    auto* openColumn = new QVBoxLayout(openPart);
    openColumn->setContentsMargins(0, 12, 0, 0);
    openColumn->setSpacing(0);
    // A path is one long word: it breaks anywhere rather than widening the sidebar past its box.
    m_storagePath = new SelectableText(QString(), AppTypography::sora(12), nullptr, AppText::Tone::Secondary);
    m_storagePath->setObjectName(QStringLiteral("sidebarStoragePath"));
    openColumn->addWidget(m_storagePath);
    openColumn->addSpacing(10);

    auto* buttonBody = new QWidget();
    auto* buttonRow = new QHBoxLayout(buttonBody);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    buttonRow->addWidget(new IconView(MaterialIcons::folderOpen, 16, Qt::black));
    // The label is a fixed English string, not taken from the catalogue.
    buttonRow->addWidget(new AppText(QString::fromLatin1(kOpenFolderLabel),
                                     AppTypography::sora(11, 700).withColor(Qt::black)));
    auto* open =
        new NeoContainer({QColor::fromRgba(kFolderTile), 10, true, QMargins(10, 6, 10, 6), 2}, buttonBody);
    open->setObjectName(QStringLiteral("sidebarOpenFolder"));
    open->setCursor(Qt::PointingHandCursor);
    open->setOnTap([self] {
        if (self && self->m_actions.openStorageLocation) {
            self->m_actions.openStorageLocation();
        }
    });
    // Aligned to the trailing edge, which follows the layout direction.
    openColumn->addWidget(open, 0, Qt::AlignTrailing);
    m_storageBody = new SidebarDisclosure(openPart, m_model.storageExpanded);
    column->addWidget(m_storageBody);
    // Called only after m_storagePath exists, so the initial path or the loading text appears at
    // once.
    setStoragePath(m_model.storagePath);

    auto* card = new NeoContainer({QColor(), 18, true, QMargins(12, 12, 12, 12), 4}, content);
    card->setObjectName(QStringLiteral("sidebarStorageCard"));
    card->setSurfaceColor(&AppSurfaces::card);
    card->setCursor(Qt::PointingHandCursor);
    // Same toggle pattern as the General card, through setStorageExpanded.
    card->setOnTap([self] {
        if (self) {
            self->setStorageExpanded(!self->m_model.storageExpanded);
        }
    });
    return card;
}

QWidget* DesktopSidebar::buildExploreCard() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconView(MaterialIcons::apps, 24, QColor::fromRgba(AppPalette::indigo)));
    auto* title = new AppText(l10n.settingsExploreMoreApps(), AppTypography::sora(14, 700));
    title->setWordWrap(true);
    row->addWidget(title, 1);
    row->addWidget(secondaryForwardArrow(16));
    auto* card = new NeoContainer({QColor(), 18, true, QMargins(12, 12, 12, 12), 4}, content);
    card->setObjectName(QStringLiteral("sidebarExploreApps"));
    card->setSurfaceColor(&AppSurfaces::card);
    card->setCursor(Qt::PointingHandCursor);
    QPointer<DesktopSidebar> self(this);
    card->setOnTap([self] {
        if (self && self->m_actions.openOtherAppsStore) {
            self->m_actions.openOtherAppsStore();
        }
    });
    return card;
}

void DesktopSidebar::setStoragePath(const std::optional<QString>& path) {
    // The model is updated even when the storage card was never built, as in the compact form, so
    // model() and storagePathText() still see the new path.
    m_model.storagePath = path;
    if (m_storagePath) {
        m_storagePath->setText(storagePathText());
    }
}

QString DesktopSidebar::storagePathText() const {
    // An absent path gives the fixed loading text, while a present but empty path is shown as
    // empty text.
    return m_model.storagePath ? *m_model.storagePath : QString::fromLatin1(kLoadingStorageText);
}

void DesktopSidebar::setGeneralExpanded(bool expanded) {
    // Equal values return early, so no callback fires for a no-op.
    if (expanded == m_model.generalExpanded) {
        return;
    }
    m_model.generalExpanded = expanded;
    // The body and its arrow are created together, so checking the body covers the arrow. In the
    // compact form neither exists, and only the model and the callback change.
    if (m_generalBody) {
        m_generalBody->setOpen(expanded);
        m_generalArrow->setOpen(expanded);
    }
    // Reports after the model has changed, so a host that reads model() inside the callback sees
    // the new value.
    if (m_actions.generalExpandedChanged) {
        m_actions.generalExpandedChanged(expanded);
    }
}

void DesktopSidebar::setStorageExpanded(bool expanded) {
    // Same rules as setGeneralExpanded, applied to the download-folder card.
    if (expanded == m_model.storageExpanded) {
        return;
    }
    m_model.storageExpanded = expanded;
    if (m_storageBody) {
        m_storageBody->setOpen(expanded);
        m_storageArrow->setOpen(expanded);
    }
    if (m_actions.storageExpandedChanged) {
        m_actions.storageExpandedChanged(expanded);
    }
}
