#pragma once

#include <QString>

class QWidget;

// A short message at the top right corner of the window that goes by itself after 3 seconds.
class AppToast {
public:
    static void show(QWidget* context, const QString& message, bool isError = false);
};
