#pragma once

#include <QApplication>

// The host's application object: an exception that escapes an event handler or slot goes to
// App's UI error handler (and crash reporting) instead of ending the program.
class KlipvaneApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;
};
