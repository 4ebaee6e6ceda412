#pragma once

#include <QColor>

class QWidget;

// The colours of a failure shown in place: the label of a download that failed (its text and
// small icon on the tinted fill behind them, at 4.5:1 or more) and the large icon of a screen
// that cannot show what it was given (on the card or page it stands on, at 3:1 or more). The
// palette's coral is too light for either on the light surfaces and the tint too dark for it
// on the dark ones, so each theme has its own red.
struct StatusTheme {
    QColor failureFill;
    QColor failureText;
    QColor failureIcon;

    static StatusTheme light();
    static StatusTheme dark();
    // The set of the theme in effect at `widget`.
    static StatusTheme of(const QWidget* widget);

    bool operator==(const StatusTheme&) const = default;
};
