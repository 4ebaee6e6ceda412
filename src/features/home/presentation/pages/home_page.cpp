#include "features/home/presentation/pages/home_page.h"

#include <QPainter>

#include "app/theme/active_theme.h"
#include "app/theme/app_theme_context_x.h"

HomePage::HomePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomePage"));
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, qOverload<>(&QWidget::update));
}

void HomePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppThemeContextX::surfaces(this).background);
}
