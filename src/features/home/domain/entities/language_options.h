#pragma once

#include <QList>
#include <QString>

// One language the user can choose: its code, its own name and its flag.
struct LanguageOption {
    QString code;
    QString name;
    QString flag;
};

// The languages of the language sheet, in the sheet's order (not alphabetical); the same
// rows answer the flag and name lookups.
class LanguageOptions {
public:
    static const QList<LanguageOption>& all();
    // The row's flag; a globe for a code outside the table (compared exactly).
    static QString flagOf(const QString& code);
    // The row's name; "English" for a code outside the table.
    static QString nameOf(const QString& code);
};
