#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

#include "features/gallery/domain/gallery_editor_tool.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet_widgets.h"

class AppText;
class ClampedText;
class IconView;
class QGridLayout;

// One gallery tool as the catalogue offers it.
struct GalleryToolEntry {
    QColor color;
    char16_t icon = 0;
    QString subtitle;
    QString title;
    GalleryEditorTool tool = GalleryEditorTool::all;

    bool operator==(const GalleryToolEntry&) const = default;
};

class AppLocalizations;

// The entries of the page of all tools (five) and of the home section (three; its Compress
// card is teal instead of blue), built from the current catalogue.
QList<GalleryToolEntry> galleryToolsPageEntries(const AppLocalizations& l10n);
QList<GalleryToolEntry> galleryToolsSectionEntries(const AppLocalizations& l10n);

// A tool card: icon box, title, subtitle and a chevron in a pressable framed card. The page's
// card frames its icon in the tool's colour and lets the subtitle wrap; the section's card
// frames it in black, stands higher and cuts the subtitle after two lines (the page shows it
// whole). Too narrow for a word of its texts beside the icon, the card puts its icon row above them.
class GalleryToolCard : public GalleryPressButton {
    Q_OBJECT
public:
    enum class Variant { page, section };

    GalleryToolCard(Variant variant, const GalleryToolEntry& entry, std::function<void()> onTap,
                    QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle);
    GalleryEditorTool tool() const { return m_tool; }
    QColor accent() const { return m_accent; }
    QString titleText() const;
    QString subtitleText() const;
    // Whether the section's subtitle is cut now.
    bool isSubtitleClamped() const;
    // Whether the icon and the chevron stand above the texts (too narrow to put them beside).
    bool isStacked() const { return m_stacked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange(int width);
    void place(bool stacked);

    GalleryEditorTool m_tool;
    QColor m_accent;
    AppText* m_title = nullptr;
    AppText* m_subtitle = nullptr;
    ClampedText* m_clampedSubtitle = nullptr;
    QWidget* m_body = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_icon = nullptr;
    QWidget* m_texts = nullptr;
    IconView* m_chevron = nullptr;
    bool m_stacked = false;
};
