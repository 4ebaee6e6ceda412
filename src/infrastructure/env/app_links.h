#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Where the user reaches the makers: the support address and the store page, both run-time
// settings (nothing is built in).
class AppLinks {
public:
    // The setting "support_email", when it holds one plain address.
    static std::optional<QString> supportEmail();
    // The setting "store_page_url", when it holds an http(s) address.
    static std::optional<QUrl> storePageUrl();

    // "mailto:" + address + "?subject=" + the subject encoded as a query value (a space
    // becomes "+"); no body.
    static QUrl mailtoUri(const QString& address, const QString& subject);
    // Whether `text` is one address ("name@host"): nothing that could add recipients, headers
    // or a body to a mail link.
    static bool isPlainAddress(const QString& text);
};
