#pragma once

#include <QString>
#include <QValidator>

// Holds a text field to at most `maximum` characters as the user sees them (grapheme
// clusters: an emoji, a flag or a letter with its accents is one). Typing into a full field is
// refused; a longer text pasted or typed into a field with room is cut to the maximum.
class GraphemeLengthValidator : public QValidator {
    Q_OBJECT
public:
    explicit GraphemeLengthValidator(int maximum, QObject* parent = nullptr);

    int maximum() const { return m_maximum; }
    // The user-perceived characters of `text`.
    static int count(const QString& text);
    // `text` cut after its first `maximum` user-perceived characters.
    static QString truncated(const QString& text, int maximum);

    State validate(QString& input, int& pos) const override;

private:
    int m_maximum;
    // The last text let through, to tell a full field from one with room.
    mutable QString m_accepted;
};
