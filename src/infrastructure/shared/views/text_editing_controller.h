#pragma once

#include <QObject>
#include <QString>

// The text of an input field held outside the field, so it outlives the view that shows it
// (a field rebuilt on another tab shows the same text). Fields follow changed() and write
// back with setText().
class TextEditingController : public QObject {
    Q_OBJECT
public:
    explicit TextEditingController(QObject* parent = nullptr) : QObject(parent) {}

    const QString& text() const { return m_text; }
    // The caret position; -1 means the end of the text.
    int cursorPosition() const { return m_cursor; }

    // Replaces the text; the caret goes to `cursor` (the end when -1).
    void setText(const QString& text, int cursor = -1) {
        if (text == m_text && cursor == m_cursor) {
            return;
        }
        m_text = text;
        m_cursor = cursor;
        Q_EMIT changed();
    }
    void clear() { setText(QString()); }

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    int m_cursor = -1;
};
