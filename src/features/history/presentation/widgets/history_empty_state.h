#pragma once

#include <QWidget>
#include <functional>

class AppText;
class IconView;
class AppLocalizations;

// The centred empty state of the history views: an icon (60), a bold title and, when given, a
// subtitle, all in the secondary text colour. The texts are read from the catalogue again on
// every language change.
class HistoryEmptyState : public QWidget {
    Q_OBJECT
public:
    using Text = std::function<QString(const AppLocalizations&)>;

    HistoryEmptyState(char16_t glyph, Text title, Text subtitle = {}, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // Reads the texts again (what they say depends on more than the language).
    void refresh() { retranslate(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();

    Text m_title;
    Text m_subtitle;
    IconView* m_icon = nullptr;
    AppText* m_titleLabel = nullptr;
    AppText* m_subtitleLabel = nullptr;
};
