#pragma once

#include <QWidget>
#include <functional>

class AppText;
class IconView;
class EditorActionContent;
class NeoContainer;

// What an editor shows in its content's place when its file cannot be opened: an error
// icon, the reason in plain words and the way back, a red framed button that Tab reaches and
// Space or Enter presses. The page sets the texts (again when the language changes).
class EditorLoadFailure : public QWidget {
    Q_OBJECT
public:
    explicit EditorLoadFailure(std::function<void()> onBack, QWidget* parent = nullptr);

    void setTexts(const QString& message, const QString& back);
    QString message() const;
    NeoContainer* backButton() const { return m_back; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    IconView* m_icon;
    AppText* m_message;
    NeoContainer* m_back;
    EditorActionContent* m_backLabel;
};
