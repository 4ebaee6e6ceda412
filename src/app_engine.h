#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class BinaryMessenger;
class PluginRegistry;

#if defined(KLIPVANE_APP_LIBRARY)
#define KLIPVANE_APP_EXPORT Q_DECL_EXPORT
#else
#define KLIPVANE_APP_EXPORT Q_DECL_IMPORT
#endif

// The one entry the host uses: it owns the root widget and starts App's start-up, queued, so
// the host's own set-up (plug-ins, channel handlers) is finished before any App code runs.
class KLIPVANE_APP_EXPORT AppEngine : public QObject {
    Q_OBJECT
public:
    explicit AppEngine(QObject* parent = nullptr);
    ~AppEngine() override;

    // The widget the host places in its window; App builds its views inside it.
    QWidget* rootWidget() const;
    // The messenger of App's method channels; the host sets its channel handlers on it.
    BinaryMessenger* messenger() const;
    // The registry the host registers the platform plug-ins with, before run().
    PluginRegistry& registry() const;
    // Schedules the start-up on the event loop.
    void run();

    // For the host's QApplication::notify: delivers the event through `deliver` and hands an
    // exception that escapes an event handler or slot to App's UI error handler (start-up
    // chains crash reporting to it), so the program keeps running.
    static bool deliverGuarded(const std::function<bool()>& deliver, QObject* receiver, QEvent* event);

private:
    QPointer<QWidget> m_root;
    BinaryMessenger* m_messenger;
    std::unique_ptr<PluginRegistry> m_registry;
};
