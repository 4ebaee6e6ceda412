#pragma once

#include <QString>

// The production build's values. The API base URL and app name are build values (a run-time
// "api_base_url" setting may override the URL); the request-signing secret is a run-time
// setting ("request_signature_secret"), never part of the binary. Each is read once and kept.
class EnvProduction {
public:
    static QString baseUrl();
    static QString appName();
    static QString requestSignatureSecret();
};
