#pragma once

#include <QString>
#include <optional>

// One item of a multi-item post. Its duration keeps the fraction of a second.
struct CarouselEntity {
    QString id;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> thumbnail;
    std::optional<double> duration;
    std::optional<qint64> width;
    std::optional<qint64> height;
    QString bestUrl;

    // A side beyond this is no real picture's: it reads as absent (unknown).
    static constexpr qint64 maxDimension = 100'000;

    bool operator==(const CarouselEntity&) const = default;
    QString toString() const;
};
