/*
 * Builds a centred column with a failure icon, a wrapped message and a coral framed back button.
 * The texts arrive later through setTexts. The icon's colour comes from the status theme at the
 * widget's place. restyle refreshes it on a theme change, a new parent or a palette change. The
 * back button takes keyboard focus, and its tap calls onBack when one was given.
 */
#include "features/editor/presentation/widgets/editor_load_failure.h"

#include <QEvent>
#include <QVBoxLayout>

#include "features/editor/presentation/widgets/editor_controls.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/status_theme.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"

EditorLoadFailure::EditorLoadFailure(std::function<void()> onBack, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editorLoadFailure"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);
    // This stretch of 1 and the one of 2 at the end set the content above the middle.
    column->addStretch(1);
    m_icon = new IconView(MaterialIcons::errorOutline, 44, StatusTheme::of(this).failureIcon);
    m_icon->setObjectName(QStringLiteral("loadFailureIcon"));
    // The failure red of the theme in effect at its place, also after a switch of theme or a
    // move into another scope: the brand coral reads too faintly on the light card.
    ActiveTheme::onChanged(this, [this] { restyle(); });
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_message = new AppText(QString(), AppTypography::sora(16, 700));
    m_message->setObjectName(QStringLiteral("loadFailureMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);
    m_backLabel = new EditorActionContent();
    m_back = new NeoContainer({QColor::fromRgba(AppPalette::coral), 16, true, QMargins(16, 14, 16, 14), 3},
                              m_backLabel, this);
    m_back->setObjectName(QStringLiteral("loadFailureBack"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setMinimumWidth(180);
    makeKeyboardPressable(m_back);
    // The callback is moved into the lambda, and a null one is ignored.
    connect(m_back, &NeoPressable::tapped, this, [onBack = std::move(onBack)] {
        if (onBack) {
            onBack();
        }
    });
    column->addWidget(m_back, 0, Qt::AlignHCenter);
    column->addStretch(2);
}

void EditorLoadFailure::setTexts(const QString& message, const QString& back) {
    m_message->setText(message);
    // The button's label is a custom widget, so the back text is also set as the accessible name.
    // busy is false, so no spinner shows.
    m_backLabel->set(back, false);
    m_back->setAccessibleName(back);
}

QString EditorLoadFailure::message() const {
    return m_message->text();
}

void EditorLoadFailure::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new parent can put the widget under another theme scope, so the colour is looked up again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

void EditorLoadFailure::restyle() {
    m_icon->setColor(StatusTheme::of(this).failureIcon);
}
