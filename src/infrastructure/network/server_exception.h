#pragma once

#include <exception>

// The data source's error for any failure that is not an HTTP-client error: a reply without a
// body, a body that breaks the reply format, a decoding error.
class ServerException : public std::exception {
public:
    const char* what() const noexcept override { return "ServerException"; }
};
