#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "infrastructure/shared/views/neo_container.h"

class AppText;
class SelectableText;
class NeoCircleIconButton;
class SidebarDisclosure;
class TurningArrow;

// What the sidebar shows.
struct DesktopSidebarModel {
    // The highlighted navigation entry: 0 home, 1 history.
    int selectedIndex = 0;
    bool compact = false;
    // The language whose name and flag the language row shows.
    QString languageCode;
    // The download folder; absent while it is being resolved.
    std::optional<QString> storagePath;
    bool generalExpanded = true;
    bool storageExpanded = false;
};

// What the sidebar's controls ask of the home screen.
struct DesktopSidebarActions {
    std::function<void(int index)> navigate;
    std::function<void(bool collapsed)> setCollapsed;
    // The compact form's settings button.
    std::function<void()> openSettings;
    std::function<void(bool expanded)> generalExpandedChanged;
    std::function<void(bool expanded)> storageExpandedChanged;
    std::function<void()> chooseLanguage;
    std::function<void()> rateApp;
    std::function<void()> contactUs;
    std::function<void()> openStorageLocation;
    std::function<void()> openOtherAppsStore;
};

// The home screen's left column. Expanded: the logo and the collapse button, the navigation
// entries, the General card (language, rating, contact), the download-folder card, the
// explore-more-apps card and the version. Compact: the app icon, the expand button, the two
// entries and a settings button as icon buttons. It stands on a framed card; the content is
// centred in the compact form and aligned to the start in the expanded one.
//
// Its texts come from the catalogue when it is built: the home screen builds a new one on a
// language change.
class DesktopSidebar : public NeoContainer {
    Q_OBJECT
public:
    DesktopSidebar(DesktopSidebarModel model, DesktopSidebarActions actions, QWidget* parent = nullptr);

    const DesktopSidebarModel& model() const { return m_model; }
    bool isCompact() const { return m_model.compact; }

    // The path arrived (or changed): shown in place.
    void setStoragePath(const std::optional<QString>& path);
    // The text the download-folder card shows for the path.
    QString storagePathText() const;
    bool isGeneralExpanded() const { return m_model.generalExpanded; }
    bool isStorageExpanded() const { return m_model.storageExpanded; }
    void setGeneralExpanded(bool expanded);
    void setStorageExpanded(bool expanded);

    // Whether the sidebar takes its compact form: when the user collapsed it, or when the box
    // offers less than the expanded width (an unknown width counts as enough).
    static bool isCompactFor(bool collapsed, std::optional<int> offeredWidth);

    static constexpr int kExpandedWidth = 288;
    static constexpr const char* kLoadingStorageText = "Loading storage location...";
    static constexpr const char* kOpenFolderLabel = "Open Folder";
    static constexpr const char* kLogoResource = ":/assets/logo/klipvane_logo.png";
    static constexpr const char* kAppIconResource = ":/assets/launcher/klipvane-new.png";

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();
    QWidget* buildExpanded();
    QWidget* buildCompact();
    QWidget* buildToggle(bool compact);
    QWidget* buildNavEntry(int index);
    QWidget* buildCompactNavButton(int index);
    QWidget* buildGeneralCard();
    QWidget* buildStorageCard();
    QWidget* buildExploreCard();

    DesktopSidebarModel m_model;
    DesktopSidebarActions m_actions;
    QPointer<SidebarDisclosure> m_generalBody;
    QPointer<TurningArrow> m_generalArrow;
    QPointer<SidebarDisclosure> m_storageBody;
    QPointer<TurningArrow> m_storageArrow;
    QPointer<SelectableText> m_storagePath;
    QPointer<NeoCircleIconButton> m_toggle;
};
