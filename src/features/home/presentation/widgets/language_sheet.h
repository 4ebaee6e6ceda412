#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "infrastructure/shared/views/side_sheet_surface.h"

class AppText;

// The side sheet of languages: a grab bar, the title and the 20 languages in the sheet's
// order, each with its flag and own name; the current one is bold and carries a check mark.
// Choosing a row hands its code to `onChoose` together with the row (the sheet stays open:
// the caller closes it).
class LanguageSheet : public SideSheetSurface {
    Q_OBJECT
public:
    using ChooseCallback = std::function<void(QWidget* row, const QString& code)>;

    LanguageSheet(QString currentCode, ChooseCallback onChoose, QWidget* parent = nullptr);

    QString currentCode() const { return m_currentCode; }
    // The row of a language (object name "languageRow_<code>").
    QWidget* row(const QString& code) const;
    QStringList codes() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QString m_currentCode;
    ChooseCallback m_onChoose;
    AppText* m_title = nullptr;
    QList<QWidget*> m_rows;
};
