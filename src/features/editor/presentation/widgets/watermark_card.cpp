/*
 * Builds the watermark card: a text field with a clear button, an image tile that shows either an
 * upload prompt or the chosen file's thumbnail and name, and a panel with a position dropdown and
 * a size slider that appears only once there is a watermark. User input flows into
 * VideoEditorWatermarkState (text through its controller, the rest through setters), and refresh()
 * pulls the state back into the widgets whenever the state or its controller emits changed.
 * m_refreshing keeps that loop from echoing: while refresh or retranslate writes to the slider,
 * its valueChanged is not sent back. Choosing an image runs as spawned coroutines (source dialog,
 * picker, working copy, applyPickedImage), each checking that the card still exists after it
 * awaits.
 */
#include "features/editor/presentation/widgets/watermark_card.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <cmath>

#include "features/editor/presentation/widgets/editor_card_header.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_source_dialog.h"
#include "features/editor/presentation/widgets/watermark_tokens.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/theme/focus_ring_theme.h"
#include "infrastructure/shared/views/app_dropdown.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"

namespace {
// The thumbnail's side in logical pixels; the pixmap itself is made at this times the device pixel
// ratio.
constexpr int kThumbnail = 48;

// A rounded box in a theme surface colour.
class SurfaceBox : public QWidget {
public:
    SurfaceBox(QColor AppSurfaces::*role, qreal radius, QWidget* parent = nullptr)
        : QWidget(parent), m_role(role), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is a member pointer into the current theme's surfaces, looked up on every
        // paint, so the box follows a theme change without being restyled.
        painter.setBrush(AppThemeContextX::surfaces(this).*m_role);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor AppSurfaces::*m_role;
    qreal m_radius;
};

// The title's tile with the watermark mark.
class TitleTile : public QWidget {
public:
    explicit TitleTile(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(34, 34);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new IconView(MaterialIcons::brandingWatermark, 17, QColor::fromRgba(WatermarkTokens::accent)), 0,
            Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(WatermarkTokens::titleTile));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// A one-line label that ends with an ellipsis when cut.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The uncut text is kept and used as the tooltip; the shown text is cut again from it on every
    // resize.
    void setFullText(const QString& text) {
        m_full = text;
        setToolTip(text);
        elide();
    }
    const QString& fullText() const { return m_full; }
    // A minimum width of 0 lets a layout shrink the label below its text, so a narrow card gets an
    // ellipsis rather than a label forcing the row wider.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()))); }
    QString m_full;
};

// The keyboard's ring, in the theme's focus-ring colour: it reads on the card and on the muted
// box in either theme (the watermark's blue does not on the dark ones). `inset` keeps it off
// an outline of the widget's own, where it would lie on that outline instead of the card.
void drawFocusRing(QPainter& painter, const QWidget* widget, qreal radius, qreal inset = 1) {
    // Only focus that came from the keyboard gets a ring; focus from a mouse click draws nothing.
    if (!FocusRing::keyboardFocused(widget)) {
        return;
    }
    painter.setPen(QPen(FocusRingTheme::of(widget).color, 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-wide pen is centred on the path, so with inset 1 on a 100x30 widget the rect is 1,1 to
    // 99,29 and the stroke covers 0..2, fully inside the widget.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}
}  // namespace

// --- WatermarkIconButton ---

WatermarkIconButton::WatermarkIconButton(char16_t glyph, qreal iconSize, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_iconSize(iconSize) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize WatermarkIconButton::sizeHint() const {
    // The icon size rounded up plus 12 of padding: 18 gives a 30x30 button, 24 gives 36x36.
    const int side = int(std::ceil(m_iconSize)) + 12;
    return {side, side};
}

void WatermarkIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(AppFonts::iconFont(m_iconSize));
    painter.setPen(AppThemeContextX::surfaces(this).textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
    // Half the height as radius makes the ring a circle around the square button.
    drawFocusRing(painter, this, height() / 2.0);
}

void WatermarkIconButton::keyPressEvent(QKeyEvent* event) {
    // Return and Enter click the button as Space does; every other key goes to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// --- WatermarkImageTile ---

WatermarkImageTile::WatermarkImageTile(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_empty = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(8);
    emptyColumn->addWidget(new IconView(WatermarkIcons::insertDriveFile, 24, QColor()), 0, Qt::AlignHCenter);
    m_emptyLabel = new AppText(QString(), AppTypography::sora(12, 600), nullptr, AppText::Tone::Secondary);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    emptyColumn->addWidget(m_emptyLabel);
    // Clicks on the prompt's icon and label pass through to the tile, which is the button.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_chosen = new QWidget(this);
    auto* row = new QHBoxLayout(m_chosen);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_thumbnailView = new QLabel;
    m_thumbnailView->setFixedSize(kThumbnail, kThumbnail);
    m_thumbnailView->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_thumbnailView);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = new ElidedLabel;
    name->setTextFormat(Qt::PlainText);
    name->setFont(AppTypography::sora(12, 700).font());
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name = name;
    texts->addWidget(m_name);
    m_replaceHint = new AppText(QString(), AppTypography::sora(11), nullptr, AppText::Tone::Secondary);
    m_replaceHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_replaceHint);
    row->addLayout(texts, 1);
    // The remove button is not made transparent, so it takes its own clicks and reports
    // removeRequested instead of clicking the tile.
    m_remove = new WatermarkIconButton(MaterialIcons::close, 24);
    connect(m_remove, &QAbstractButton::clicked, this, &WatermarkImageTile::removeRequested);
    row->addWidget(m_remove);
    m_chosen->hide();
    setImage(std::nullopt);
}

void WatermarkImageTile::retranslate() {
    const auto& l10n = AppLocalizations::of(this);
    m_emptyLabel->setText(l10n.editorUploadWatermarkImage());
    m_replaceHint->setText(l10n.editorTapReplaceImage());
}

QString WatermarkImageTile::fileNameShown() const {
    return static_cast<ElidedLabel*>(m_name)->fullText();
}

void WatermarkImageTile::setImage(const std::optional<QString>& path) {
    // An unchanged path is skipped, except that an empty path is still applied while the chosen
    // row is visible, so the tile goes back to its prompt.
    if (path == m_path && (path || !m_chosen->isVisible())) {
        return;
    }
    m_path = path;
    m_empty->setVisible(!path);
    m_chosen->setVisible(bool(path));
    if (path) {
        // Only the file name is shown; its full text also becomes the tooltip through setFullText.
        static_cast<ElidedLabel*>(m_name)->setFullText(QFileInfo(*path).fileName());
        // A small decode, cropped to fill the rounded square.
        QImageReader reader(*path);
        // Applies the image's orientation metadata, so the thumbnail stands the way the picture is
        // meant to be seen.
        reader.setAutoTransform(true);
        const qreal ratio = devicePixelRatioF();
        // The side in device pixels: at ratio 2 the 48 logical pixels become 96.
        const QSize side(int(kThumbnail * ratio), int(kThumbnail * ratio));
        if (reader.size().isValid()) {
            // Scaled to cover the square: a 400x200 image at side 96 decodes as 192x96 and is
            // drawn at x = (96 - 192) / 2 = -48, so the rounded clip keeps its centre. With an
            // unknown size the image is read at full size and centred the same way.
            reader.setScaledSize(reader.size().scaled(side, Qt::KeepAspectRatioByExpanding));
        }
        const QImage decoded = reader.read();
        QPixmap thumb(side);
        thumb.fill(Qt::transparent);
        {
            QPainter painter(&thumb);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(side)), 14 * ratio, 14 * ratio);
            painter.setClipPath(clip);
            if (!decoded.isNull()) {
                const QPointF at((side.width() - decoded.width()) / 2.0,
                                 (side.height() - decoded.height()) / 2.0);
                painter.drawImage(at, decoded);
            } else {
                // A file that cannot be decoded still shows a muted rounded square instead of an
                // empty gap.
                painter.fillPath(clip, AppThemeContextX::surfaces(this).cardMuted);
            }
        }
        // With the ratio set, the 96-pixel pixmap shows at 48 logical pixels, sharp on
        // high-density screens.
        thumb.setDevicePixelRatio(ratio);
        m_thumbnailView->setPixmap(thumb);
    }
    // The size hint depends on which row is shown, so the row is placed again and the layout told
    // to ask anew.
    relayout();
    updateGeometry();
}

QSize WatermarkImageTile::sizeHint() const {
    const QWidget* shown = m_path ? m_chosen : m_empty;
    const QSize inner = shown->sizeHint();
    // 14 of padding on each side (28 in all) around the shown row, and never lower than 88.
    return {inner.width() + 28, std::max(88, inner.height() + 28)};
}

QSize WatermarkImageTile::minimumSizeHint() const {
    // The width may shrink to 120 whatever the content; the height stays that of the shown row.
    return {120, sizeHint().height()};
}

void WatermarkImageTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    relayout();
}

void WatermarkImageTile::relayout() {
    const QRect inner = rect().adjusted(14, 14, -14, -14);
    QWidget* shown = m_path ? m_chosen : m_empty;
    // The row keeps its own hint height and is centred in the padded area; in a shorter tile it is
    // cut to that area's height.
    const int height = std::min(inner.height(), shown->sizeHint().height());
    shown->setGeometry(inner.x(), inner.y() + (inner.height() - height) / 2, inner.width(), height);
}

void WatermarkImageTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_frame.paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1));
    // Inside the dashed frame, on the card.
    drawFocusRing(painter, this, std::max<qreal>(0, m_frame.radius() - 3), 4);
}

void WatermarkImageTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// --- WatermarkSizeSlider ---

WatermarkSizeSlider::WatermarkSizeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // The slider counts in steps of one kResolution-th of a pixel: the range is kMinSize..kMaxSize
    // times kResolution, an arrow step moves 1 px and a page step 10 px.
    setRange(int(VideoEditorWatermark::kMinSize * kResolution),
             int(VideoEditorWatermark::kMaxSize * kResolution));
    setSingleStep(kResolution);
    setPageStep(10 * kResolution);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(28);
    // Painted small to large from the left; a mirrored slider would move the other way than
    // its knob under the mouse and the arrow keys.
    DirectionRules::keepMediaScaleLeftToRight(this);
}

void WatermarkSizeSlider::setSizeValue(double size) {
    // Rounded to the nearest step, so a size between steps lands on the closer one.
    setValue(int(std::lround(size * kResolution)));
}

void WatermarkSizeSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr qreal thumbRadius = 7;
    constexpr qreal track = 6;
    // The keyboard's ring around the thumb, pen 2 wide; the track ends far enough from the
    // sides to draw it whole at either end.
    constexpr qreal ringRadius = thumbRadius + 4;
    // The track ends 13 from each side: the ring's radius 11 plus half its 2-wide pen leaves 1
    // pixel spare when the thumb is at either end.
    const qreal left = ringRadius + 2;
    const qreal right = width() - ringRadius - 2;
    const qreal cy = height() / 2.0;
    // The thumb's fraction along the track; the max with 1 avoids dividing by zero on an empty
    // range. A value midway in the range gives 0.5 and puts the thumb at the track's centre.
    const qreal t = double(value() - minimum()) / std::max(1, maximum() - minimum());
    const qreal x = left + t * (right - left);
    const ControlTheme tokens = ControlTheme::of(this);
    const bool enabled = isEnabled();
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? tokens.track : tokens.disabledFill);
    painter.drawRoundedRect(QRectF(left, cy - track / 2, right - left, track), track / 2, track / 2);
    painter.setBrush(enabled ? tokens.trackFilled : tokens.disabledInk);
    painter.drawRoundedRect(QRectF(left, cy - track / 2, x - left, track), track / 2, track / 2);
    // The halo while the thumb is dragged; a ring that reads on the panel while the keyboard
    // moves it.
    if (isSliderDown()) {
        painter.setBrush(tokens.thumbHalo);
        painter.drawEllipse(QPointF(x, cy), thumbRadius * 2, thumbRadius * 2);
    }
    painter.setBrush(enabled ? tokens.thumb : tokens.disabledInk);
    painter.drawEllipse(QPointF(x, cy), thumbRadius, thumbRadius);
    if (FocusRing::keyboardFocused(this)) {
        painter.setPen(QPen(FocusRingTheme::of(this).color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(x, cy), ringRadius, ringRadius);
    }
}

// --- WatermarkCard ---

WatermarkCard::WatermarkCard(VideoEditorWatermarkState* state, Services services, QWidget* parent)
    : QWidget(parent), m_state(state), m_services(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = new AppText(QString(), AppTypography::sora(17, 700));
    m_title->setWordWrap(true);
    column->addWidget(new EditorCardHeader(new TitleTile, m_title, nullptr, 8));
    column->addSpacing(12);

    m_fieldBox = new SurfaceBox(&AppSurfaces::cardMuted, 12);
    auto* fieldRow = new QHBoxLayout(m_fieldBox);
    // The 6 on the right keeps the clear button off the box's rounded edge; the field's own text
    // margins pad the other sides.
    fieldRow->setContentsMargins(0, 0, 6, 0);
    fieldRow->setSpacing(0);
    m_field = new QLineEdit;
    m_field->setFrame(false);
    m_field->setTextMargins(14, 12, 14, 12);
    m_field->setFont(AppTypography::sora(13, 600).font());
    fieldRow->addWidget(m_field, 1);
    m_clear = new WatermarkIconButton(MaterialIcons::close, 18);
    fieldRow->addWidget(m_clear);
    column->addWidget(m_fieldBox);
    column->addSpacing(14);

    m_tile = new WatermarkImageTile;
    column->addWidget(m_tile);

    m_panel = new QWidget;
    auto* panelOuter = new QVBoxLayout(m_panel);
    panelOuter->setContentsMargins(0, 12, 0, 0);
    auto* panelBox = new SurfaceBox(&AppSurfaces::cardMuted, 16);
    panelOuter->addWidget(panelBox);
    auto* panel = new QVBoxLayout(panelBox);
    panel->setContentsMargins(14, 14, 14, 14);
    panel->setSpacing(0);
    m_positionTitle = new AppText(QString(), AppTypography::sora(13, 700));
    panel->addWidget(m_positionTitle);
    panel->addSpacing(10);
    m_positions = new AppDropdown;
    m_positions->setMinimumContentsLength(6);
    m_positions->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    panel->addWidget(m_positions);
    panel->addSpacing(10);
    auto* sizeRow = new QHBoxLayout;
    m_sizeTitle = new AppText(QString(), AppTypography::sora(13, 700));
    sizeRow->addWidget(m_sizeTitle);
    sizeRow->addStretch(1);
    m_sizeValue = new QLabel;
    m_sizeValue->setTextFormat(Qt::PlainText);
    m_sizeValue->setFont(AppTypography::sora(13, 700).font());
    QPalette valuePalette = m_sizeValue->palette();
    valuePalette.setColor(QPalette::WindowText, QColor::fromRgba(WatermarkTokens::accent));
    m_sizeValue->setPalette(valuePalette);
    sizeRow->addWidget(m_sizeValue);
    panel->addLayout(sizeRow);
    m_slider = new WatermarkSizeSlider;
    panel->addWidget(m_slider);
    column->addWidget(m_panel);

    // textEdited fires only for the user's edits, so refresh's setText does not come back here;
    // the cursor position goes with the text to the controller.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_state) {
            m_state->watermarkTextController()->setText(text, m_field->cursorPosition());
        }
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_state) {
            m_state->watermarkTextController()->clear();
        }
        // Focus returns to the field so typing can continue after clearing.
        m_field->setFocus();
    });
    connect(m_tile, &QAbstractButton::clicked, this, [this] {
        // The picker flow runs as its own task, so the click handler returns at once.
        auto task = showWatermarkSourcePicker();
        spawn(std::move(task), QStringLiteral("watermark source"));
    });
    connect(m_tile, &WatermarkImageTile::removeRequested, this, [this] {
        if (m_state) {
            m_state->setWatermarkImage(std::nullopt);
        }
    });
    // activated fires only for the user's choice, so refresh's setCurrentIndex does not reach the
    // state; the index is checked against the position list first.
    connect(m_positions, &QComboBox::activated, this, [this](int index) {
        if (m_state && index >= 0 && index < int(kAllWatermarkPositions.size())) {
            m_state->setWatermarkPosition(kAllWatermarkPositions[size_t(index)]);
        }
    });
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        // Without the guard, refresh's setSizeValue would send the slider's rounded value back and
        // could change a size that does not lie on a step.
        if (m_state && !m_refreshing) {
            m_state->setWatermarkSize(m_slider->sizeValue());
        }
    });
    connect(state, &VideoEditorWatermarkState::changed, this, &WatermarkCard::refresh);
    // The controller is followed directly as well as through the state; refresh compares before it
    // writes, so a second call for the same edit changes nothing.
    connect(state->watermarkTextController(), &TextEditingController::changed, this, &WatermarkCard::refresh);

    // retranslate fills the dropdown before refresh selects a position in it.
    retranslate();
    restyle();
    refresh();
}

QString WatermarkCard::sizeValueText() const {
    return m_sizeValue->text();
}

void WatermarkCard::retranslate() {
    const auto& l10n = AppLocalizations::of(this);
    m_title->setText(l10n.galleryAddWatermark());
    m_field->setPlaceholderText(l10n.galleryWatermarkHint());
    m_tile->retranslate();
    m_positionTitle->setText(l10n.editorWatermarkPosition());
    m_sizeTitle->setText(l10n.editorSize());
    // clear() drops the selection, so the index is saved and put back after the labels are added
    // again in kAllWatermarkPositions order.
    const int current = m_positions->currentIndex();
    m_refreshing = true;
    m_positions->clear();
    for (const WatermarkPosition position : kAllWatermarkPositions) {
        m_positions->addItem(watermarkPositionLabel(position, l10n));
    }
    m_positions->setCurrentIndex(current);
    m_refreshing = false;
    refresh();
}

void WatermarkCard::restyle() {
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Text, surfaces.textPrimary);
    // On the muted box the secondary text would fade below a readable hint.
    fieldPalette.setColor(QPalette::PlaceholderText, ControlTheme::of(this).fieldHint);
    // A transparent base lets the muted box behind the field show through.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    // The accent is too dark to read on the dark card: the value takes the slider's light tone there.
    QPalette valuePalette = m_sizeValue->palette();
    valuePalette.setColor(QPalette::WindowText,
                          QColor::fromRgba(AppThemeContextX::isDarkMode(this) ? WatermarkTokens::sliderActive
                                                                              : WatermarkTokens::accent));
    m_sizeValue->setPalette(valuePalette);
}

void WatermarkCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        restyle();
    }
}

void WatermarkCard::refresh() {
    // The guard stops re-entry while the widgets are being written, and a card without state has
    // nothing to show.
    if (!m_state || m_refreshing) {
        return;
    }
    m_refreshing = true;
    const VideoEditorWatermark& watermark = m_state->watermark();
    const QString typed = m_state->watermarkTextController()->text();
    // Written only when it differs, because QLineEdit::setText would move the cursor to the end
    // while the user types.
    if (m_field->text() != typed) {
        m_field->setText(typed);
    }
    // The check uses the trimmed one-line text, so a field of only spaces shows no clear button.
    m_clear->setVisible(!watermark.watermarkText().isEmpty());
    m_tile->setImage(watermark.image);
    m_panel->setVisible(watermark.hasWatermark());
    const int index =
        int(std::find(kAllWatermarkPositions.begin(), kAllWatermarkPositions.end(), watermark.position) -
            kAllWatermarkPositions.begin());
    if (m_positions->currentIndex() != index) {
        m_positions->setCurrentIndex(index);
    }
    // A small tolerance keeps the slider from being reset over floating-point noise, which would
    // move it for no visible change.
    if (std::abs(m_slider->sizeValue() - watermark.size) > 1e-9) {
        m_slider->setSizeValue(watermark.size);
    }
    // The size cut toward zero.
    m_sizeValue->setText(QString::number(int(std::trunc(watermark.size))) + QStringLiteral("px"));
    m_refreshing = false;
}

QCoro::Task<> WatermarkCard::showWatermarkSourcePicker() {
    // The card can be deleted while the dialog is open, so after the await it is used only if self
    // is still set.
    QPointer<WatermarkCard> self(this);
    const bool hasImage = m_state && m_state->watermark().image.has_value();
    auto dialog = showWatermarkSourceDialog(this, hasImage);
    const std::optional<WatermarkSourceChoice> choice = co_await std::move(dialog);
    // An empty choice means the dialog was dismissed.
    if (!self || !choice || !m_state) {
        co_return;
    }
    switch (*choice) {
        case WatermarkSourceChoice::gallery: {
            auto pick = pickWatermark(ImageSource::gallery);
            spawn(std::move(pick), QStringLiteral("watermark pick"));
            break;
        }
        case WatermarkSourceChoice::camera: {
            auto pick = pickWatermark(ImageSource::camera);
            spawn(std::move(pick), QStringLiteral("watermark pick"));
            break;
        }
        case WatermarkSourceChoice::remove:
            m_state->setWatermarkImage(std::nullopt);
            break;
    }
}

QCoro::Task<> WatermarkCard::pickWatermark(ImageSource source) {
    QPointer<WatermarkCard> self(this);
    try {
        if (!m_services.picker) {
            // Thrown so that the catch below reports the missing picker like any other pick
            // failure.
            throw AppException(QStringLiteral("No image picker"));
        }
        auto picking = m_services.picker->pickImage(source, CameraDevice::rear);
        const std::optional<PickedFile> picked = co_await std::move(picking);
        // A cancelled pick, or a card gone while picking, ends quietly.
        if (!picked || !self) {
            co_return;
        }
        auto applying = applyPickedWatermarkPath(picked->path);
        co_await std::move(applying);
    } catch (const std::exception& error) {
        const QString text = describeException(error);
        Logger::debug(QStringLiteral("Error picking watermark: ") + text);
        if (self) {
            if (OverlayHost* host = OverlayHost::of(self)) {
                host->showSnackBar(SnackBarRequest(AppLocalizations::of(self).editorErrorPickingImage(text)),
                                   self);
            }
        }
    }
}

QCoro::Task<> WatermarkCard::applyPickedWatermarkPath(QString path) {
    QPointer<WatermarkCard> self(this);
    // Without a temporary-folder service an empty folder is passed to the copy.
    const QString folder = m_services.temporaryFolder ? m_services.temporaryFolder() : QString();
    // The state takes the working copy, never the picked file itself.
    auto copying = VideoEditorWatermark::createWatermarkWorkingCopy(path, folder);
    const QString copy = co_await std::move(copying);
    if (!self || !m_state) {
        co_return;
    }
    // Also resets the position to the bottom right and the custom offset to its default.
    m_state->applyPickedImage(copy);
}
