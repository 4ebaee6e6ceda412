/*
 * Builds the card of the watermark source dialog and opens it as a dialog route. Each option is a
 * tappable NeoContainer whose tap and key press both close the route with a WatermarkSourceChoice
 * stored as an int, while the Close button closes it with no value. showWatermarkSourceDialog
 * opens the card through the window's OverlayHost, waits for the route to end and turns the result
 * back into a choice, or nullopt for a dismissal or a missing host.
 */
#include "features/editor/presentation/widgets/watermark_source_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "features/editor/presentation/widgets/watermark_tokens.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/logging/logger.h"

namespace {
// Enter, Return and Space press a focused framed option like a tap.
class KeyTap : public QObject {
public:
    // The filter is a child of its target, so it is deleted with it; strong focus lets Tab reach
    // the target.
    KeyTap(QWidget* target, std::function<void()> action) : QObject(target), m_action(std::move(action)) {
        target->setFocusPolicy(Qt::StrongFocus);
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                m_action();
                // Returning true consumes the key, so the target does no further handling of it.
                return true;
            }
        }
        // Every other event, key releases included, passes through unchanged.
        return false;
    }

private:
    std::function<void()> m_action;
};

// The white framed square with the watermark mark at the top of the dialog.
class SourceBadge : public QWidget {
public:
    explicit SourceBadge(QWidget* parent) : QWidget(parent) {
        // Fixed at 52x52; the 1-pixel inset in paintEvent keeps the 2-pixel border inside.
        setFixedSize(52, 52);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconView(MaterialIcons::brandingWatermark, 28, Qt::white), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(QColor::fromRgba(WatermarkTokens::dialogBadge));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
};

// The white box with a black border around the prompt and the options.
class SourceBox : public QWidget {
public:
    explicit SourceBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 20, 20);
    }
};

// Returns an option owned by parent: an icon and a label laid out inside a NeoContainer with the
// given fill, where the same onTap runs on a tap and on Enter, Return or Space.
NeoContainer* option(char16_t glyph, QRgb fill, QRgb iconColor, const QString& label, QRgb labelColor,
                     std::function<void()> onTap, QWidget* parent) {
    // Created without a parent; the NeoContainer receives it as its content.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new IconView(glyph, 24, QColor::fromRgba(iconColor)));
    layout->addWidget(
        new AppText(label, AppTypography::sora(14, 700).withColor(QColor::fromRgba(labelColor))), 1);
    NeoContainer::Style style;
    style.color = QColor::fromRgba(fill);
    style.borderRadius = 16;
    style.shadowOffset = 3;
    style.padding = QMargins(16, 14, 16, 14);
    style.animateOnTap = true;
    auto* container = new NeoContainer(style, row, parent);
    container->setOnTap(onTap);
    new KeyTap(container, onTap);
    return container;
}
}  // namespace

WatermarkSourceDialogCard::WatermarkSourceDialogCard(bool hasImage, QWidget* parent) : QWidget(parent) {
    // The card is drawn with the light theme whatever the app's theme is.
    ThemeScope::set(this, AppTheme::light());
    // Localised strings come from the parent's context when there is a parent, otherwise from the
    // card itself.
    const auto& l10n = AppLocalizations::of(parent ? parent : this);
    setMinimumWidth(360);
    setMaximumWidth(460);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    titleRow->addWidget(new SourceBadge(content));
    auto* title =
        new AppText(l10n.editorUploadWatermarkImage(), AppTypography::sora(21, 800).withColor(Qt::black));
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    column->addSpacing(18);

    auto* box = new SourceBox(content);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(18, 18, 18, 18);
    boxColumn->setSpacing(0);
    auto* prompt = new AppText(
        l10n.editorChooseWatermarkSource(),
        AppTypography::sora(14, 600).withColor(QColor::fromRgba(AppPalette::black87)).withHeight(1.55));
    prompt->setWordWrap(true);
    boxColumn->addWidget(prompt);
    boxColumn->addSpacing(14);

    // Builds a callback that ends the route with the choice as an int, which
    // showWatermarkSourceDialog casts back.
    auto closeWith = [this](WatermarkSourceChoice choice) {
        return [this, choice] { OverlayHost::pop(this, QVariant(int(choice))); };
    };
    m_options << option(WatermarkIcons::photoLibrary, WatermarkTokens::optionFill,
                        WatermarkTokens::optionIcon, l10n.editorGallery(), AppPalette::black,
                        closeWith(WatermarkSourceChoice::gallery), box);
    m_options << option(WatermarkIcons::camera, WatermarkTokens::optionFill, WatermarkTokens::optionIcon,
                        l10n.editorCamera(), AppPalette::black, closeWith(WatermarkSourceChoice::camera),
                        box);
    // The remove option appears only when an image is already set; otherwise m_options holds just
    // gallery and camera.
    if (hasImage) {
        m_options << option(MaterialIcons::delete_, WatermarkTokens::removeFill, WatermarkTokens::removeIcon,
                            l10n.editorRemoveCurrentWatermark(), WatermarkTokens::removeLabel,
                            closeWith(WatermarkSourceChoice::remove), box);
    }
    // Spacing goes only between options, not before the first.
    for (int i = 0; i < m_options.size(); ++i) {
        if (i > 0) {
            boxColumn->addSpacing(12);
        }
        boxColumn->addWidget(m_options[i]);
    }
    column->addWidget(box);
    column->addSpacing(18);

    NeoContainer::Style closeStyle;
    closeStyle.color = Qt::white;
    closeStyle.borderRadius = 16;
    closeStyle.shadowOffset = 3;
    closeStyle.padding = QMargins(18, 14, 18, 14);
    auto* closeLabel = new AppText(l10n.btnClose(), AppTypography::sora(13, 700).withColor(Qt::black));
    auto* close = new NeoContainer(closeStyle, closeLabel, content);
    // Popping with no value leaves the result invalid, which showWatermarkSourceDialog reports as
    // nullopt.
    auto dismiss = [this] { OverlayHost::pop(this); };
    close->setOnTap(dismiss);
    new KeyTap(close, dismiss);
    m_close = close;
    column->addWidget(close, 0, Qt::AlignRight);

    NeoContainer::Style cardStyle;
    cardStyle.color = QColor::fromRgba(WatermarkTokens::dialogCard);
    cardStyle.borderRadius = 28;
    cardStyle.shadowOffset = 6;
    cardStyle.padding = QMargins(22, 22, 22, 22);
    cardStyle.animateOnTap = true;
    // The whole content sits in an outer card; the widget's own layout has no margins, so the card
    // fills it.
    auto* card = new NeoContainer(cardStyle, content, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
}

QCoro::Task<std::optional<WatermarkSourceChoice>> showWatermarkSourceDialog(QWidget* context, bool hasImage) {
    // The host is looked up from the context widget; without one the dialog can't open, so the
    // failure is logged and answered like a dismissal.
    OverlayHost* host = OverlayHost::of(context);
    if (!host) {
        Logger::error(
            QStringLiteral("⚠️ [VideoEditorWatermark] No window host to open the source dialog in"),
            QString());
        co_return std::nullopt;
    }
    RouteOptions options = RouteOptions::dialog(true);
    // Matches the card's own maximum width of 460.
    options.maxWidth = 460;
    options.inset = QMargins(24, 24, 24, 24);
    options.name = QStringLiteral("WatermarkSourceDialog");
    const ContentBuilder builder = [hasImage](QWidget* parent) -> QWidget* {
        auto* card = new WatermarkSourceDialogCard(hasImage, parent);
        // The first option, gallery, takes the focus so the keyboard can act at once; m_options
        // always has at least two entries.
        card->options().first()->setFocus();
        return card;
    };
    auto answer = host->open(options, builder);
    // Suspends until the route closes; a missing or invalid value, as from Close, gives nullopt.
    const std::optional<QVariant> value = co_await std::move(answer);
    if (!value || !value->isValid()) {
        co_return std::nullopt;
    }
    // The int is cast back without a range check; the only ints put in come from closeWith.
    co_return WatermarkSourceChoice(value->toInt());
}
