#pragma once

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class OverlayHost;

// A main window with its overlay host and a page, as the history views find them.
struct HistoryTestWindow {
    HistoryTestWindow(QSize size = QSize(1200, 800));
    ~HistoryTestWindow();
    std::unique_ptr<QWidget> window;
    OverlayHost* host = nullptr;
    QWidget* page = nullptr;
};

// What an awaited text result came back with.
struct TextOutcome {
    bool done = false;
    std::optional<QString> value;
};
std::shared_ptr<TextOutcome> captureText(QCoro::Task<std::optional<QString>> task);
