#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/gallery/domain/gallery_editor_tool.h"
#include "infrastructure/database/download_history_model.h"
#include "infrastructure/shared/views/side_sheet_surface.h"

class AppText;
class GallerySheetButton;
class GalleryPressButton;

// Where a gallery tool's medium comes from.
enum class GalleryMediaPickOption { video, audio, history };

// The side sheet that asks for the source of a tool's medium: up to three option cards.
// Closes with the option's number (GalleryMediaPickOption) or nothing.
class GalleryMediaSourceSheet : public SideSheetSurface {
    Q_OBJECT
public:
    GalleryMediaSourceSheet(GalleryEditorTool tool, QWidget* parent = nullptr);
    static QList<GalleryMediaPickOption> optionsFor(GalleryEditorTool tool);
    QList<GalleryPressButton*> optionCards() const { return m_cards; }
    QString titleText() const;

private:
    AppText* m_title = nullptr;
    QList<GalleryPressButton*> m_cards;
};

// The side sheet listing completed downloads of the asked kind; closes with the chosen row's
// number or nothing.
class GalleryHistoryPickerSheet : public SideSheetSurface {
    Q_OBJECT
public:
    GalleryHistoryPickerSheet(const QList<DownloadHistoryModel>& records, bool videoOnly,
                              QWidget* parent = nullptr);
    QList<GalleryPressButton*> rows() const { return m_rows; }
    // The two lines of each row as shown.
    QStringList rowTexts() const;
    bool isEmptyShown() const { return m_rows.isEmpty(); }

private:
    QList<GalleryPressButton*> m_rows;
    QStringList m_texts;
};

// The modal dialog that offers a tool's output: Save (into the download folder), Share, Close.
// While saving every button is disabled and the dialog cannot be closed.
class GalleryExportResultDialog : public QWidget {
    Q_OBJECT
public:
    // `onSave` answers the saved copy's path, nothing when refused (it reports that itself),
    // or throws; `onShare` hands the file to the share sheet.
    using SaveAction = std::function<QCoro::Task<std::optional<QString>>()>;
    using ShareAction = std::function<QCoro::Task<>()>;

    GalleryExportResultDialog(const QString& outputPath, SaveAction onSave, ShareAction onShare,
                              QWidget* parent = nullptr);

    bool isSaving() const { return m_saving; }
    QString outputPath() const { return m_outputPath; }
    GallerySheetButton* saveButton() const { return m_save; }
    GallerySheetButton* shareButton() const { return m_share; }
    GallerySheetButton* closeButton() const { return m_close; }
    QString titleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setSaving(bool saving);
    QCoro::Task<> runSave();
    QCoro::Task<> runShare();

    QString m_outputPath;
    SaveAction m_onSave;
    ShareAction m_onShare;
    bool m_saving = false;
    AppText* m_title = nullptr;
    AppText* m_progress = nullptr;
    GallerySheetButton* m_save = nullptr;
    GallerySheetButton* m_share = nullptr;
    GallerySheetButton* m_close = nullptr;
};
