#include "platform/logging/log_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <mutex>

namespace {
struct Secrets {
    std::mutex mutex;
    QMap<QString, QStringList> forms;  // by name: every form a secret can take in text
};

Secrets& secrets() {
    static Secrets s;
    return s;
}

// The forms a secret takes when a reply echoes it: as it is, inside a JSON string, and in a URL.
QStringList formsOf(const QString& secret) {
    QStringList forms{secret};
    const QByteArray json = QJsonDocument(QJsonArray{secret}).toJson(QJsonDocument::Compact);
    forms.append(QString::fromUtf8(json.mid(2, json.size() - 4)));  // between [" and "]
    forms.append(QString::fromUtf8(QUrl::toPercentEncoding(secret)));
    forms.removeDuplicates();
    // Longest first, so a form that contains another is masked whole.
    std::sort(forms.begin(), forms.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return forms;
}

// scheme "://" (or ":\/\/" inside JSON text), then the user-info up to its "@". The user-info
// holds no "/", "?", "#" or white space, so an "@" further on in a path is left alone.
const QRegularExpression& userInfoPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*:(?:\\?/){2})[^\s/\\?#@"'<>]+@)"));
    return pattern;
}
}  // namespace

namespace LogText {

void setSecret(const QString& name, const QString& value) {
    auto& s = secrets();
    std::lock_guard lock(s.mutex);
    if (value.trimmed().isEmpty()) {
        s.forms.remove(name);
    } else {
        s.forms.insert(name, formsOf(value));
    }
}

QString redact(const QString& text) {
    QString out = text;
    {
        auto& s = secrets();
        std::lock_guard lock(s.mutex);
        for (const QStringList& forms : std::as_const(s.forms)) {
            for (const QString& form : forms) {
                out.replace(form, QStringLiteral("***"));
            }
        }
    }
    if (out.contains(QLatin1Char('@'))) {
        out.replace(userInfoPattern(), QStringLiteral("\\1***@"));
    }
    return out;
}

QString head(const QString& text, qsizetype limit) {
    if (text.size() <= limit) {
        return text;
    }
    qsizetype cut = limit;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;  // never half a character
    }
    return text.left(cut) + QStringLiteral("… (%1 characters in all)").arg(text.size());
}

}  // namespace LogText
