/*
 * Maps a window width to one of three width classes and their upper-case names, and builds a
 * margin-free container that holds whatever the desktop builder returns.
 */
#include "app/responsive/app_responsive_layout_builder.h"

#include <QVBoxLayout>

WidthClass ResponsiveBreakpoints::classFor(int width) {
    if (width >= 1024) {
        return WidthClass::Desktop;
    }
    // Example: 800 is below 1024 but at least 600, so Tablet; 599 gives Mobile.
    return width >= 600 ? WidthClass::Tablet : WidthClass::Mobile;
}

QString ResponsiveBreakpoints::name(WidthClass widthClass) {
    switch (widthClass) {
        case WidthClass::Mobile:
            return QStringLiteral("MOBILE");
        case WidthClass::Tablet:
            return QStringLiteral("TABLET");
        case WidthClass::Desktop:
            break;
    }
    // Desktop breaks out to this shared return, which also answers any value outside the three
    // enumerators.
    return QStringLiteral("DESKTOP");
}

AppResponsiveLayoutBuilder::AppResponsiveLayoutBuilder(Builder mobileBuilder, Builder desktopBuilder,
                                                       QWidget* parent)
    : QWidget(parent) {
    Q_UNUSED(mobileBuilder);  // the application has one form, the desktop one
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (desktopBuilder) {
        m_current = desktopBuilder(this);
        if (m_current) {
            layout->addWidget(m_current);
        }
    }
}
