#pragma once

#include <QMainWindow>

class AppEngine;

// The host's one window: App's root widget fills it.
class MainHostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainHostWindow(AppEngine* engine, QWidget* parent = nullptr);
};
