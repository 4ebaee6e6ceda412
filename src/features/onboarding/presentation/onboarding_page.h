#pragma once

#include <QCoroTask>
#include <QWidget>

class NeoContainer;
class PreferenceStore;
class OnboardingSlide;
class PageIndicator;
class QLabel;
class QPushButton;
class SlidePager;

// The first-run screen of the route "/onboarding": three fixed slides in a card, dots, Skip
// and Next / Get Started. Finishing stores "hasSeenOnboarding" = true in `store` and then
// announces finished() (the root view replaces the route with "/home"), once.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPage(PreferenceStore& store, QWidget* parent = nullptr);
    ~OnboardingPage() override;

    int currentIndex() const { return m_current; }
    SlidePager* pager() const { return m_pager; }
    PageIndicator* indicator() const { return m_indicator; }
    QPushButton* skipButton() const { return m_skip; }
    NeoContainer* actionButton() const { return m_action; }
    QString actionLabel() const;
    NeoContainer* card() const { return m_card; }

    // The action button: the next slide, or finishing on the last one.
    void nextPage();
    // Skip and Get Started. Runs once; a failed write leaves the page as it is.
    void finishOnboarding();

    static constexpr int kMaxCardWidth = 620;  // including the margin
    static constexpr int kCardMargin = 24;
    static constexpr int kCardShadow = 8;
    static constexpr int kCardRadius = 28;
    static constexpr int kPageMs = 300;

Q_SIGNALS:
    void currentIndexChanged(int index);
    // The choice is stored; the page is done.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> finish();
    void setCurrent(int index);
    void restyle();
    void layoutCard();

    PreferenceStore& m_store;
    NeoContainer* m_card = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_skip = nullptr;
    SlidePager* m_pager = nullptr;
    PageIndicator* m_indicator = nullptr;
    NeoContainer* m_action = nullptr;
    QLabel* m_actionLabel = nullptr;
    int m_current = 0;
    bool m_finishing = false;
};
