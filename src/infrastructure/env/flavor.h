/*
 * Names the build flavours; production is the only value.
 */
#pragma once

#include <QString>

enum class Flavor { production };

inline QString flavorName(Flavor flavor) {
    switch (flavor) {
        case Flavor::production:
            return QStringLiteral("production");
    }
    // Reached only for a value outside the enum, and gives an empty name.
    return {};
}

// "Flavor." + the value's name.
inline QString flavorText(Flavor flavor) {
    return QStringLiteral("Flavor.") + flavorName(flavor);
}
