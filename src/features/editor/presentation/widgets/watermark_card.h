#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QSlider>
#include <QWidget>
#include <functional>

#include "features/editor/presentation/widgets/dashed_rounded_rect_painter.h"
#include "features/editor/presentation/widgets/video_editor_tokens.h"
#include "platform/image_picker/image_picker.h"

class AppText;
class QComboBox;
class QLabel;
class QLineEdit;
class VideoEditorWatermarkState;

// A bare icon button that the keyboard reaches (Tab) and presses (Space, Enter).
class WatermarkIconButton : public QAbstractButton {
    Q_OBJECT
public:
    WatermarkIconButton(char16_t glyph, qreal iconSize, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    char16_t m_glyph;
    qreal m_iconSize;
};

// The dashed image tile: an upload prompt, or the chosen image with its name and a remove mark.
class WatermarkImageTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit WatermarkImageTile(QWidget* parent = nullptr);
    void setImage(const std::optional<QString>& path);
    void retranslate();
    WatermarkIconButton* removeButton() const { return m_remove; }
    QString fileNameShown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    // Colour and radius of the tile's dashed frame.
    DashedRoundedRectPainter m_frame{QColor::fromRgba(VideoEditorTokens::dashedFrame), 18};
    std::optional<QString> m_path;
    QImage m_thumbnail;
    QWidget* m_empty;
    AppText* m_emptyLabel;
    QWidget* m_chosen;
    QLabel* m_thumbnailView;
    QLabel* m_name;
    AppText* m_replaceHint;
    WatermarkIconButton* m_remove;
};

// The size slider: 40..200 without steps from the left in every language, painted in the
// watermark's colours.
class WatermarkSizeSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int kResolution = 100;  // slider units per logical pixel

    explicit WatermarkSizeSlider(QWidget* parent = nullptr);
    double sizeValue() const { return double(value()) / kResolution; }
    void setSizeValue(double size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The watermark section of the video editor's options: the text field with its clear button,
// the image tile that opens the source dialog, and, while there is a watermark, its position
// list and size slider.
class WatermarkCard : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Picks one image from the gallery (file chooser) or the camera.
        ImagePickerPlatform* picker = nullptr;
        // Where working copies of picked images go (the app's private temporary folder).
        std::function<QString()> temporaryFolder;
    };

    WatermarkCard(VideoEditorWatermarkState* state, Services services, QWidget* parent = nullptr);

    // Opens the source dialog; ends once it has closed (a chosen action then runs on).
    QCoro::Task<> showWatermarkSourcePicker();
    // Picks an image and makes it the watermark; a cancel changes nothing, an error shows a
    // snack bar and keeps the previous image.
    QCoro::Task<> pickWatermark(ImageSource source);
    QCoro::Task<> applyPickedWatermarkPath(QString path);

    QLineEdit* textField() const { return m_field; }
    WatermarkIconButton* clearButton() const { return m_clear; }
    WatermarkImageTile* imageTile() const { return m_tile; }
    QWidget* positionPanel() const { return m_panel; }
    QComboBox* positionList() const { return m_positions; }
    WatermarkSizeSlider* sizeSlider() const { return m_slider; }
    QString sizeValueText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();
    void refresh();

    QPointer<VideoEditorWatermarkState> m_state;
    Services m_services;
    AppText* m_title;
    QWidget* m_fieldBox;
    QLineEdit* m_field;
    WatermarkIconButton* m_clear;
    WatermarkImageTile* m_tile;
    QWidget* m_panel;
    AppText* m_positionTitle;
    QComboBox* m_positions;
    AppText* m_sizeTitle;
    QLabel* m_sizeValue;
    WatermarkSizeSlider* m_slider;
    bool m_refreshing = false;
};
