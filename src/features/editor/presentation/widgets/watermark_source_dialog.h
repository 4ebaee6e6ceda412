#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

// What the watermark source dialog was closed with.
enum class WatermarkSourceChoice { gallery, camera, remove };

// The dialog's card: the title, the prompt and the options (Remove only while an image is
// set), then Close. Always in the light theme.
class WatermarkSourceDialogCard : public QWidget {
    Q_OBJECT
public:
    WatermarkSourceDialogCard(bool hasImage, QWidget* parent = nullptr);
    // The option widgets in order (for tests): gallery, camera, then remove when shown.
    QList<QWidget*> options() const { return m_options; }
    QWidget* closeButton() const { return m_close; }

private:
    QList<QWidget*> m_options;
    QWidget* m_close = nullptr;
};

// Opens the dialog over the window of `context` (a tap outside dismisses it) and gives the
// choice, or nothing when it was closed or dismissed.
QCoro::Task<std::optional<WatermarkSourceChoice>> showWatermarkSourceDialog(QWidget* context, bool hasImage);
