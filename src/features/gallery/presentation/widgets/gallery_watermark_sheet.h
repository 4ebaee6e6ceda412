#pragma once

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

#include "features/gallery/data/gallery_media_exporter.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet_widgets.h"
#include "features/gallery/presentation/widgets/gallery_sheet_text_field.h"

class AppText;
class FFmpegRunner;
class GraphemeLengthValidator;
class QLineEdit;

// The laid-out watermark text: Sora 700 / 26, at most two lines within 360 pixels, the last
// one ending in "..." when the text does not fit.
struct GalleryWatermarkTextLayout {
    QStringList lines;
    QSizeF textSize;  // the widest line and the lines' total height
    // The PNG's pixel size: the text plus 36 x 20, rounded up.
    QSize imageSize() const;
};

// The side sheet of the watermark tool: a line of text (at most 80 characters) drawn by the
// app into a PNG pill and burnt into the video at one of nine positions. The text never
// reaches an FFmpeg filter; the PNG lives in the private temporary folder for one run only.
class GalleryWatermarkSheet : public GallerySheetPanel {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 80;

    GalleryWatermarkSheet(FFmpegRunner& runner, QString filePath, QWidget* parent = nullptr);
    ~GalleryWatermarkSheet() override;

    static QCoro::Task<std::optional<QString>> show(QWidget* context, FFmpegRunner& runner, QString filePath);

    static GalleryWatermarkTextLayout layoutText(const QString& text);
    // The pill with the text, transparent around it.
    static QImage renderTextOverlay(const QString& text);
    // Writes the pill as "watermark_<µs>.png" into `folder` and answers its path; fails with
    // GalleryMediaExportException(failureText) when nothing could be encoded.
    static QString createTextOverlay(const QString& text, const QString& failureText, const QString& folder);

    bool isBusy() const { return m_busy; }
    GalleryWatermarkPosition selectedPosition() const { return m_position; }
    GallerySheetTextField* textField() const { return m_field; }
    QList<QWidget*> cells() const { return m_cells; }
    GallerySheetButton* actionButton() const { return m_actionButton; }
    GallerySheetButton* cancelButton() const { return m_cancelButton; }
    QString counterText() const;
    QString positionLabelText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void refresh();
    void handleCancel() override;
    QCoro::Task<> runWatermark();
    // Draws the text PNG (its path into `png`, for the caller to delete) and burns it in.
    QCoro::Task<QString> watermarkWithText(QString text, QString failureText, std::shared_ptr<QString> png);
    QString positionLabel(GalleryWatermarkPosition position) const;

    QString m_filePath;
    std::unique_ptr<GalleryMediaExporter> m_exporter;
    bool m_busy = false;
    GalleryWatermarkPosition m_position = GalleryWatermarkPosition::bottomRight;

    GallerySheetHeader* m_header = nullptr;
    GallerySheetTextField* m_field = nullptr;
    GraphemeLengthValidator* m_lengthLimit = nullptr;
    AppText* m_counter = nullptr;
    AppText* m_positionCaption = nullptr;
    AppText* m_positionValue = nullptr;
    QList<QWidget*> m_cells;
    QWidget* m_positionGrid = nullptr;
    GallerySheetButton* m_cancelButton = nullptr;
    GallerySheetButton* m_actionButton = nullptr;
};
