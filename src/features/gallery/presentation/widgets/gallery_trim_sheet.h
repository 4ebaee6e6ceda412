#pragma once

#include <QCoroTask>
#include <memory>
#include <optional>

#include "features/gallery/domain/gallery_editor_tool.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet_widgets.h"

class AppText;
class CircularProgress;
class FFmpegRunner;
class GalleryMediaExporter;

// The side sheet of the trim tool: reads the file's duration with ffprobe, lets the user keep
// a range with a two-thumb slider and cuts it into a new file in the temporary folder.
class GalleryTrimSheet : public GallerySheetPanel {
    Q_OBJECT
public:
    GalleryTrimSheet(FFmpegRunner& runner, QString filePath, GalleryMediaKind kind,
                     QWidget* parent = nullptr);
    ~GalleryTrimSheet() override;

    static QCoro::Task<std::optional<QString>> show(QWidget* context, FFmpegRunner& runner, QString filePath,
                                                    GalleryMediaKind kind);

    // Minutes within the hour and seconds, "MM:SS", of a value in milliseconds.
    static QString formatTime(double milliseconds);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    qint64 durationMs() const { return m_durationMs; }
    double rangeStart() const { return m_start; }
    double rangeEnd() const { return m_end; }
    // Moves the thumbs as a drag would (ignored while busy).
    void setSelectedRange(double startMs, double endMs);
    QString startTimeText() const;
    QString endTimeText() const;
    GallerySheetButton* trimButton() const { return m_trimButton; }
    GallerySheetButton* cancelButton() const { return m_cancelButton; }
    GallerySlider* slider() const { return m_slider; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void refresh();
    void handleCancel() override;
    QCoro::Task<> loadDuration();
    QCoro::Task<> runTrim();

    FFmpegRunner& m_runner;
    QString m_filePath;
    GalleryMediaKind m_kind;
    std::unique_ptr<GalleryMediaExporter> m_exporter;
    bool m_loading = true;
    bool m_busy = false;
    qint64 m_durationMs = 0;
    double m_start = 0;
    double m_end = 1;

    GallerySheetHeader* m_header = nullptr;
    CircularProgress* m_spinner = nullptr;
    QWidget* m_control = nullptr;
    AppText* m_startLabel = nullptr;
    AppText* m_endLabel = nullptr;
    GallerySlider* m_slider = nullptr;
    GallerySheetButton* m_cancelButton = nullptr;
    GallerySheetButton* m_trimButton = nullptr;
};
