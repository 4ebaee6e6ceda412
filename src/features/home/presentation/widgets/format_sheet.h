#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "features/home/domain/entities/data_downloader_entity.h"
#include "features/home/presentation/widgets/format_sheet_model.h"
#include "infrastructure/shared/views/side_sheet_surface.h"

class AppText;
class NeoContainer;
class QScrollArea;
class QVBoxLayout;
class QualityOptionTile;
class YoutubeSourceSession;

// What the format sheet needs of the link card that opens it.
struct FormatSheetCallbacks {
    // The link field's text now.
    std::function<QString()> currentLinkText;
    // Switches the home screen to the history.
    std::function<void()> onOpenHistory;
    // Adds a link to the link history (called when the started download completes).
    std::function<void(QString)> onLinkCaptured;
};

// The format choice for a resolved link: the item picker of a multi-item post, the media
// card, the format options with size estimates and the Download button, which closes the
// sheet, starts the download and follows it in the download progress sheet.
class FormatSheet : public SideSheetSurface {
    Q_OBJECT
public:
    // Opens the YouTube preview of an item over the window of `context`; completes when it closes.
    using PreviewOpener = std::function<QCoro::Task<>(QWidget* context, std::shared_ptr<YoutubeSourceSession>,
                                                      std::optional<QString>)>;

    FormatSheet(DataDownloaderEntity data, FormatSheetCallbacks callbacks, QWidget* parent = nullptr);
    ~FormatSheet() override;

    // Opens the sheet (dismissible) for `data`; returns at once.
    static void show(QWidget* context, DataDownloaderEntity data, FormatSheetCallbacks callbacks);
    // The preview page; without one the media card only shows its press effect.
    static void setPreviewOpener(PreviewOpener opener);

    FormatSheetModel& model() { return m_model; }
    QList<QualityOptionTile*> tiles() const;
    NeoContainer* downloadButton() const { return m_downloadButton; }
    QString downloadButtonText() const;
    bool downloadEnabled() const { return m_model.canDownload(); }
    // What a tap on the Download button does (nothing while it is disabled).
    void pressDownload();
    void selectEntry(int index);
    void selectFormat(const QString& label);
    QWidget* picker() const { return m_picker; }

private:
    void rebuild();
    QWidget* buildPicker(QWidget* parent);
    QWidget* buildMediaCard(QWidget* parent);
    QWidget* buildOptions(QWidget* parent);
    void openPreview();

    FormatSheetModel m_model;
    FormatSheetCallbacks m_callbacks;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_picker;
    NeoContainer* m_downloadButton = nullptr;
    AppText* m_downloadLabel = nullptr;
    int m_scrollPosition = 0;
};
