#include "features/home/data/models/carousel_model.h"

#include "infrastructure/network/json_reader.h"

CarouselModel CarouselModel::fromJson(const QJsonObject& json) {
    const JsonReader read(json);
    CarouselModel model;
    model.id = read.requiredString(QStringLiteral("id"));
    model.title = read.optionalString(QStringLiteral("title"));
    model.description = read.optionalString(QStringLiteral("description"));
    model.thumbnail = read.optionalString(QStringLiteral("thumbnail"));
    model.duration = read.optionalDouble(QStringLiteral("duration"));
    model.width = read.optionalInt(QStringLiteral("width"));
    model.height = read.optionalInt(QStringLiteral("height"));
    model.bestUrl = read.requiredString(QStringLiteral("best_url"));
    return model;
}
