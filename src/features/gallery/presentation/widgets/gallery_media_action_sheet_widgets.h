#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "infrastructure/shared/views/focus_order.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/sheet_grab_bar.h"

class AppText;
class ClampedText;
class CircularProgress;
class IconView;
class QScrollArea;
class QVBoxLayout;

// The views every gallery sheet is built from. The sheets keep the fixed light look they were
// designed with (a white panel with dark text) in both themes.

class ControlTheme;

// Enables or disables one of a sheet's controls with everything in it. A disabled one is drawn
// in the disabled colours, so that it looks as it behaves and its text still reads.
void setGallerySheetControlEnabled(QWidget* control, bool enabled);
// The colours of the sheets' sliders and disabled controls: the light set, as the sheets keep
// their light look in both themes.
ControlTheme gallerySheetControls();

// The white panel of a gallery sheet: left corners rounded 20, content in one column that
// scrolls when the panel is too short (or not, for the trim sheet).
class GallerySheetPanel : public QWidget {
    Q_OBJECT
public:
    GallerySheetPanel(bool scrollable, QMargins padding, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }

protected:
    // Back navigation (Escape) and the Cancel button: a sheet closes with nothing unless busy.
    virtual void handleCancel() {}
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* m_column = nullptr;
};

// The light grey 40 x 4 bar that marks the top of a sheet.
class GallerySheetGrabber : public SheetGrabBar {
public:
    explicit GallerySheetGrabber(QWidget* parent = nullptr);
};

// A 42 x 42 icon tile with the title (large, bold) and the subtitle under it.
class GallerySheetHeader : public QWidget {
    Q_OBJECT
public:
    GallerySheetHeader(const QString& title, const QString& subtitle, char16_t icon,
                       QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;

private:
    AppText* m_title = nullptr;
    AppText* m_subtitle = nullptr;
};

// The chosen file's name (at most two lines) and its current format.
class GalleryFileInfoCard : public QWidget {
    Q_OBJECT
public:
    GalleryFileInfoCard(const QString& filePath, const QString& formatKey, QWidget* parent = nullptr);
    QString fileNameText() const;
    QString formatText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QString m_formatKey;
    ClampedText* m_nameText = nullptr;
    AppText* m_format = nullptr;
};

// A framed button that the keyboard reaches too: Tab focus, Enter or Space taps, a focus ring.
// Without a tap action it is disabled: flat (shadow `disabledShadow`), no press, no tap.
class GalleryPressButton : public NeoContainer {
    Q_OBJECT
public:
    GalleryPressButton(const Style& style, QWidget* child, QWidget* parent = nullptr);
    void setAction(std::function<void()> action, qreal enabledShadow, qreal disabledShadow);
    bool isActionEnabled() const { return bool(m_action); }
    // Runs the action as a tap would (for keyboard and tests); false when disabled.
    bool trigger();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Applies the look of the current state (enabled or not).
    virtual void restyle() {}

private:
    std::function<void()> m_action;
};

// One output format: selected (teal), not selected (white) or the file's current one (grey,
// "X (Current)", disabled).
class GalleryFormatChip : public GalleryPressButton {
    Q_OBJECT
public:
    GalleryFormatChip(const QString& formatKey, bool selected, bool current, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    QString formatKey() const { return m_formatKey; }
    bool isSelected() const { return m_selected; }
    bool isCurrent() const { return m_current; }
    QString labelText() const;
    void setSelected(bool selected);

protected:
    void changeEvent(QEvent* event) override;
    void restyle() override;

private:
    QString m_formatKey;
    bool m_selected;
    bool m_current;
    AppText* m_label = nullptr;
};

// A small grey label at one end of the compression slider.
class GalleryCompressionEdgeLabel : public QWidget {
    Q_OBJECT
public:
    GalleryCompressionEdgeLabel(const QString& label, bool alignEnd, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const;

private:
    AppText* m_text = nullptr;
};

// The action buttons of the gallery sheets: a centred row with an optional spinner and the
// label, on the given colours; shadow 3 when it has an action, else 1.
class GallerySheetButton : public GalleryPressButton {
    Q_OBJECT
public:
    GallerySheetButton(const QString& label, const QColor& background, const QColor& foreground,
                       int labelWeight = 800, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const;
    void setOnPressed(std::function<void()> action);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // An icon before the label; the spinner takes its place while loading.
    void setIcon(char16_t icon);
    // Shows only the spinner while loading (the action sheet's form).
    void setSpinnerReplacesLabel(bool replaces) { m_spinnerReplacesLabel = replaces; }
    // The spinner's colour when it is not the label's.
    void setSpinnerColor(const QColor& color);
    QColor spinnerColor() const { return m_spinnerColor; }

protected:
    void restyle() override;

private:
    void refresh();
    AppText* m_label = nullptr;
    CircularProgress* m_spinner = nullptr;
    IconView* m_icon = nullptr;
    QColor m_background;
    QColor m_foreground;
    QColor m_spinnerColor;
    bool m_loading = false;
    bool m_spinnerReplacesLabel = false;
};

// A continuous slider with one thumb (the compression level) or two (a range), painted in
// the sheets' look and driven by mouse or keyboard (arrows, Page Up/Down, Home/End; Tab moves
// between the two thumbs of a range).
class GallerySlider : public QWidget, public FocusParts {
    Q_OBJECT
public:
    GallerySlider(bool range, const QColor& accent, QWidget* parent = nullptr);

    void setMaximum(double maximum);
    double maximum() const { return m_maximum; }
    void setValue(double value);
    double value() const { return m_end; }
    void setRange(double start, double end);
    double start() const { return m_start; }
    double end() const { return m_end; }
    // The thumb the keys move: 0 the start thumb of a range, 1 the end (or only) thumb.
    int focusedThumb() const { return m_range ? m_focusThumb : 1; }
    // Where a thumb is drawn (0 the start thumb of a range, 1 the end or only one).
    QPointF thumbCentre(int thumb) const;
    bool focusNextPart(bool forward) override;

    QSize sizeHint() const override { return {200, 36}; }
    QSize minimumSizeHint() const override { return {80, 36}; }

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double valueAt(double x) const;
    double xOf(double value) const;
    void moveThumb(int thumb, double value);

    bool m_range;
    QColor m_accent;
    double m_maximum = 1;
    double m_start = 0;
    double m_end = 0;
    int m_dragging = -1;  // 0 start thumb, 1 end thumb
    int m_focusThumb = 1;
};
