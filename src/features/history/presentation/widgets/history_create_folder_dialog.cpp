/*
 * Opens a modal card in the window's OverlayHost that asks for a folder name and returns it
 * trimmed, or nullopt. The caller may replace the title, the action label and the starting text.
 * FolderNameCard builds the card: it tracks the trimmed text to colour the confirm button, and
 * pops its overlay with the name on confirm or Enter, or with no value on Cancel. The coroutine
 * awaits that answer and turns an absent or blank one into nullopt.
 */
#include "features/history/presentation/widgets/history_create_folder_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/logging/logger.h"

namespace {

// Text and icons sit on fixed light colours, so they are always drawn black.
const QColor kBlack = QColor::fromRgba(AppPalette::black);

// A framed button of the dialog: icon and bold label centred on the button's colour.
NeoContainer* dialogActionButton(QWidget* parent, const QColor& color, char16_t icon, const QString& label,
                                 const QString& name) {
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Stretches on both sides keep the icon and label centred whatever the button's width.
    row->addStretch(1);
    row->addWidget(new IconView(icon, 18, kBlack, content));
    auto* text = new AppText(label, AppTypography::sora(13, 700).withColor(kBlack), content);
    row->addWidget(text);
    row->addStretch(1);
    NeoContainer::Style style;
    style.color = color;
    style.borderRadius = 16;
    style.shadowOffset = 3;
    style.animateOnTap = true;
    style.padding = QMargins(16, 14, 16, 14);
    auto* button = new NeoContainer(style, content, parent);
    button->setObjectName(name);
    return button;
}

// The dialog's card. Its colours are fixed: it looks the same in the light and dark theme.
class FolderNameCard : public QWidget {
public:
    FolderNameCard(const QString& title, const QString& actionLabel, const QString& initialText,
                   QWidget* parent)
        : QWidget(parent) {
        // Localizations come from the parent, because the card is not yet placed when it is built.
        const auto& l10n = AppLocalizations::of(parent);
        auto* body = new QWidget();
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto* heading = new QHBoxLayout();
        heading->setSpacing(14);
        NeoContainer::Style tileStyle;
        tileStyle.color = QColor::fromRgba(AppPalette::indigo700);
        tileStyle.borderRadius = 16;
        tileStyle.shadowOffset = 0;
        tileStyle.animateOnTap = false;
        tileStyle.padding = QMargins(10, 10, 10, 10);
        auto* tile = new NeoContainer(
            tileStyle, new IconView(MaterialIcons::createNewFolder, 28, QColor::fromRgba(AppPalette::white)),
            body);
        tile->setFixedSize(52, 52);
        heading->addWidget(tile, 0, Qt::AlignVCenter);
        auto* titleText = new AppText(title, AppTypography::sora(22, 800).withColor(kBlack), body);
        titleText->setObjectName(QStringLiteral("folderDialogTitle"));
        titleText->setWordWrap(true);
        heading->addWidget(titleText, 1);
        column->addLayout(heading);
        column->addSpacing(18);

        m_field = new QLineEdit(initialText);
        m_field->setObjectName(QStringLiteral("folderNameField"));
        m_field->setFrame(false);
        m_field->setPlaceholderText(l10n.historyFolderNameHint());
        m_field->setFont(AppTypography::sora(15, 600).font());
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text, kBlack);
        palette.setColor(QPalette::Base, QColor::fromRgba(AppPalette::white));
        palette.setColor(QPalette::Window, QColor::fromRgba(AppPalette::white));
        QColor hint = kBlack;
        hint.setAlphaF(0.45);
        palette.setColor(QPalette::PlaceholderText, hint);
        m_field->setPalette(palette);
        m_field->setMinimumHeight(48);
        NeoContainer::Style fieldStyle;
        fieldStyle.color = QColor::fromRgba(AppPalette::white);
        fieldStyle.borderRadius = 18;
        fieldStyle.shadowOffset = 0;
        fieldStyle.animateOnTap = false;
        fieldStyle.padding = QMargins(16, 0, 16, 0);
        column->addWidget(new NeoContainer(fieldStyle, m_field, body));
        column->addSpacing(18);

        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(12);
        auto* cancel = dialogActionButton(body, QColor::fromRgba(AppPalette::white), MaterialIcons::close,
                                          l10n.btnCancel(), QStringLiteral("folderDialogCancel"));
        // Cancel pops with no value, which the caller then treats as no answer.
        cancel->setOnTap([this] { OverlayHost::pop(this); });
        // The empty colour is replaced at once by refreshConfirm below, which needs m_confirm to
        // exist.
        m_confirm = dialogActionButton(body, QColor(), MaterialIcons::check, actionLabel,
                                       QStringLiteral("folderDialogConfirm"));
        m_confirm->setOnTap([this] { submit(); });
        buttons->addWidget(cancel, 1);
        buttons->addWidget(m_confirm, 1);
        column->addLayout(buttons);

        NeoContainer::Style cardStyle;
        cardStyle.color = QColor::fromRgba(AppPalette::butter);
        cardStyle.borderRadius = 28;
        cardStyle.shadowOffset = 6;
        cardStyle.animateOnTap = true;
        cardStyle.padding = QMargins(22, 22, 22, 22);
        auto* card = new NeoContainer(cardStyle, body, this);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(card);

        // Seeded with the trimmed starting text, so the button is recoloured only when the trimmed
        // text changes; typing a trailing space does not recolour it.
        m_folderName = initialText.trimmed();
        QObject::connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
            const QString trimmed = text.trimmed();
            if (trimmed != m_folderName) {
                m_folderName = trimmed;
                refreshConfirm();
            }
        });
        QObject::connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
        refreshConfirm();
        // Focusing the card hands focus to the field.
        setFocusProxy(m_field);
    }

    QLineEdit* field() const { return m_field; }

private:
    void refreshConfirm() {
        m_confirm->setColor(
            QColor::fromRgba(m_folderName.isEmpty() ? AppPalette::grey300 : AppPalette::sunflower));
        // The button still receives taps when grey; submit itself refuses a blank name.
        m_confirm->setProperty("enabledAction", !m_folderName.isEmpty());
    }

    void submit() {
        // Reads the field again instead of m_folderName, with the same trimming, so Enter and a
        // tap agree.
        const QString name = m_field->text().trimmed();
        if (!name.isEmpty()) {
            OverlayHost::pop(this, QVariant(name));
        }
    }

    QLineEdit* m_field = nullptr;
    NeoContainer* m_confirm = nullptr;
    QString m_folderName;
};

}  // namespace

QCoro::Task<std::optional<QString>> showHistoryCreateFolderDialog(QWidget* context,
                                                                  std::optional<QString> title,
                                                                  std::optional<QString> actionLabel,
                                                                  std::optional<QString> initialValue) {
    OverlayHost* host = OverlayHost::of(context);
    // Without a host nothing opens, and the failure is logged and answered with no value.
    if (!host) {
        Logger::error(
            QStringLiteral("⚠️ [HistoryCreateFolderDialog] No window host to open the dialog in"),
            QString());
        co_return std::nullopt;
    }
    const auto& l10n = AppLocalizations::of(context);
    const QString heading = title.value_or(l10n.historyFolderCreateTitle());
    const QString action = actionLabel.value_or(l10n.historyFolderCreateAction());
    // The starting text is trimmed before it is shown, matching how the card compares it.
    const QString initialText = initialValue.value_or(QString()).trimmed();

    RouteOptions options = RouteOptions::dialog(true, QColor::fromRgba(AppPalette::black24));
    options.maxWidth = 440;
    options.inset = QMargins(24, 24, 24, 24);
    options.name = QStringLiteral("HistoryCreateFolderDialog");
    const ContentBuilder builder = [heading, action, initialText](QWidget* parent) -> QWidget* {
        auto* card = new FolderNameCard(heading, action, initialText, parent);
        // Focus is given as the card is built, so typing can start at once.
        card->field()->setFocus();
        return card;
    };
    auto answer = host->open(options, builder);
    const std::optional<QVariant> value = co_await std::move(answer);
    // Blank answers are checked again here, so an empty string never reaches the caller.
    if (!value || value->toString().trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    co_return value->toString();
}
