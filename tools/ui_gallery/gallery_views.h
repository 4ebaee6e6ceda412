#pragma once

#include <QWidget>

#include "infrastructure/shared/theme/app_theme.h"

// A box that fills itself with one of the surfaces of the theme at its place.
class SurfaceFill : public QWidget {
public:
    enum class Role { Background, Card, Sheet };
    explicit SurfaceFill(Role role, QWidget* parent = nullptr, qreal radius = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Role m_role;
    qreal m_radius;
};

// Every kit widget in one theme and one layout direction.
QWidget* buildKitPanel(const AppTheme& theme, Qt::LayoutDirection direction, const QString& caption);

// The content of the sample side sheet.
QWidget* buildSampleSheet(QWidget* parent);

// A page with a few cards, as the overlays lie over it.
QWidget* buildSamplePage();
