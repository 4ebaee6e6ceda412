#pragma once

#include <QColor>
#include <QList>
#include <QString>

// One slide of the first-run onboarding.
struct OnboardingData {
    QString image;  // resource path of the illustration
    QString title;
    QString description;
    QColor color;  // the slide's accent: active dot and action button

    // The three slides, in order. Their texts are the same in every language.
    static const QList<OnboardingData>& slides();
};
