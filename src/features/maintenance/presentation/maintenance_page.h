#pragma once

#include <QCoroTask>
#include <QWidget>
#include <memory>

class CircularProgress;
class NeoContainer;
class ParagraphText;
class QLabel;
class QScrollArea;
class QStackedWidget;
class RemoteConfigService;

// The full-window notice shown over the whole application while the remote flag
// "is_maintenance" is set. Its one action re-checks the flag; when the flag has cleared the
// root view removes the page, otherwise a snack bar says the service is still down.
class MaintenancePage : public QWidget {
    Q_OBJECT
public:
    // `remoteConfig` defaults to the process-wide remote configuration service.
    explicit MaintenancePage(QWidget* parent = nullptr,
                             std::shared_ptr<RemoteConfigService> remoteConfig = nullptr);
    ~MaintenancePage() override;

    bool isBusy() const { return m_busy; }
    NeoContainer* retryButton() const { return m_button; }
    // What a tap on the button does: nothing while a check runs.
    void checkAgain();

Q_SIGNALS:
    void busyChanged(bool busy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> runCheck();
    void setBusy(bool busy);
    void retranslate();
    void restyle();

    std::shared_ptr<RemoteConfigService> m_flags;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_iconBox = nullptr;
    QLabel* m_title = nullptr;
    ParagraphText* m_message = nullptr;
    NeoContainer* m_button = nullptr;
    QStackedWidget* m_buttonContent = nullptr;
    QLabel* m_retryLabel = nullptr;
    CircularProgress* m_spinner = nullptr;
    bool m_busy = false;
};
