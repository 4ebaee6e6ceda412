#pragma once

#include <QJsonObject>

#include "features/home/domain/entities/carousel_entity.h"

// The JSON form of a carousel item. fromJson throws JsonFormatError when a rule is broken.
struct CarouselModel : CarouselEntity {
    static CarouselModel fromJson(const QJsonObject& json);
};
