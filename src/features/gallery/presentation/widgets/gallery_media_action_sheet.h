#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

#include "features/gallery/domain/gallery_editor_tool.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet_widgets.h"
#include "features/gallery/presentation/widgets/gallery_sheet_run_outcome.h"

class FFmpegRunner;
class GalleryMediaExporter;
class AppText;

// The side sheet of three gallery tools: convert a video or audio file to another format,
// compress it, or remove a video's audio track. It runs its own exporter and closes with the
// path of the new file in the temporary folder (nothing through Cancel).
class GalleryMediaActionSheet : public GallerySheetPanel {
    Q_OBJECT
public:
    enum class Action { convert, compress, removeAudio };

    GalleryMediaActionSheet(FFmpegRunner& runner, QString filePath, GalleryMediaKind kind, Action action,
                            QWidget* parent = nullptr);
    ~GalleryMediaActionSheet() override;

    static QCoro::Task<std::optional<QString>> showConvert(QWidget* context, FFmpegRunner& runner,
                                                           QString filePath, GalleryMediaKind kind);
    static QCoro::Task<std::optional<QString>> showCompress(QWidget* context, FFmpegRunner& runner,
                                                            QString filePath, GalleryMediaKind kind);
    static QCoro::Task<std::optional<QString>> showRemoveAudio(QWidget* context, FFmpegRunner& runner,
                                                               QString filePath);
    static QCoro::Task<std::optional<QString>> show(QWidget* context, FFmpegRunner& runner, QString filePath,
                                                    GalleryMediaKind kind, Action action);

    // The first format a convert can choose: the first table key that is not the current one.
    static QString firstSelectableFormat(Action action, GalleryMediaKind kind, const QString& currentFormat);

    QString currentFormat() const { return m_currentFormat; }
    QString selectedFormat() const { return m_selectedFormat; }
    double compressionLevel() const { return m_level; }
    bool isBusy() const { return m_busy; }
    QList<GalleryFormatChip*> chips() const { return m_chips; }
    GallerySheetButton* actionButton() const { return m_actionButton; }
    GallerySheetButton* cancelButton() const { return m_cancelButton; }
    GallerySlider* slider() const { return m_slider; }
    QString levelText() const;
    // Moves the compression slider as a drag would.
    void setCompressionLevel(double level);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void buildFormatPicker();
    void buildCompressionPicker();
    void buildRemoveAudioNote();
    void setBusy(bool busy);
    void handleCancel() override;
    QCoro::Task<> runExport();

    QString m_filePath;
    GalleryMediaKind m_kind;
    Action m_action;
    QString m_currentFormat;
    QString m_selectedFormat;
    double m_level = 0.55;
    bool m_busy = false;
    std::unique_ptr<GalleryMediaExporter> m_exporter;

    GallerySheetHeader* m_header = nullptr;
    QList<GalleryFormatChip*> m_chips;
    QWidget* m_formatPicker = nullptr;
    QWidget* m_compressionPicker = nullptr;
    GallerySlider* m_slider = nullptr;
    GalleryCompressionEdgeLabel* m_bestLabel = nullptr;
    GalleryCompressionEdgeLabel* m_smallestLabel = nullptr;
    AppText* m_levelCaption = nullptr;
    AppText* m_levelValue = nullptr;
    AppText* m_removeAudioInfo = nullptr;
    GallerySheetButton* m_cancelButton = nullptr;
    GallerySheetButton* m_actionButton = nullptr;
};
