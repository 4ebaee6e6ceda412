#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "features/home/domain/entities/downloader_entity.h"

enum class HomeErrorType { timeout, server, generic };

// "timeout", "server", "generic".
QString homeErrorTypeName(HomeErrorType type);

// No link resolved yet.
struct HomeInitial {
    bool operator==(const HomeInitial&) const = default;
};

// A link is being resolved.
struct HomeLoading {
    bool operator==(const HomeLoading&) const = default;
};

// The link resolved; `result.data` is the media item with its carousel.
struct HomeSuccess {
    DownloaderEntity result;
    bool operator==(const HomeSuccess&) const = default;
};

// Resolution failed; `message` is set only for a server error. An absent message equals
// the empty one.
struct HomeError {
    HomeErrorType type = HomeErrorType::generic;
    std::optional<QString> message;

    bool operator==(const HomeError& other) const {
        return type == other.type && message.value_or(QString()) == other.message.value_or(QString());
    }
};

// The state of HomeCubit: one of the four kinds above, with value equality.
class HomeState {
public:
    HomeState() : m_value(HomeInitial{}) {}
    HomeState(HomeInitial value) : m_value(value) {}
    HomeState(HomeLoading value) : m_value(value) {}
    HomeState(HomeSuccess value) : m_value(std::move(value)) {}
    HomeState(HomeError value) : m_value(std::move(value)) {}

    bool isInitial() const { return std::holds_alternative<HomeInitial>(m_value); }
    bool isLoading() const { return std::holds_alternative<HomeLoading>(m_value); }
    const HomeSuccess* success() const { return std::get_if<HomeSuccess>(&m_value); }
    const HomeError* error() const { return std::get_if<HomeError>(&m_value); }

    bool operator==(const HomeState&) const = default;
    // "HomeLoading()", "HomeError(server, message)" and so on, for the state log.
    QString toString() const;

private:
    std::variant<HomeInitial, HomeLoading, HomeSuccess, HomeError> m_value;
};
