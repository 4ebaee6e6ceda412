/*
 * Builds the fixed list of onboarding slides on the first call and returns a reference to that one
 * list from then on. The same first call registers the illustration resources, before any slide's
 * image path can be loaded.
 */
#include "features/onboarding/presentation/onboarding_data.h"

#include "infrastructure/shared/theme/app_palette.h"

// The images live in a static library's resources, which must be registered by hand.
static void initOnboardingResources() {
    Q_INIT_RESOURCE(onboarding);
}

const QList<OnboardingData>& OnboardingData::slides() {
    // The comma expression runs the registration exactly once, as part of a function-local
    // static's initialisation, which C++ makes thread-safe. The bool exists only to carry that.
    static const bool resourcesReady = (initOnboardingResources(), true);
    Q_UNUSED(resourcesReady);
    static const QList<OnboardingData> list{
        {QStringLiteral(":/assets/icons/onboarding-1.webp"), QStringLiteral("Download Anything"),
         QStringLiteral("Save videos and audio from 1800+ social media and video sharing platforms."),
         QColor::fromRgba(AppPalette::indigo)},
        {QStringLiteral(":/assets/icons/onboarding-2.webp"), QStringLiteral("Lightning Fast"),
         QStringLiteral(
             "Experience blazing fast downloads with our optimized engine. No waiting, just downloading."),
         QColor::fromRgba(AppPalette::teal)},
        {QStringLiteral(":/assets/icons/onboarding-3.webp"), QStringLiteral("Choose Your Quality"),
         QStringLiteral(
             "Select from multiple quality options. Get exactly what you need, from 360p to 1080p."),
         QColor::fromRgba(AppPalette::coral)},
    };
    return list;
}
