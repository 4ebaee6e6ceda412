#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Tells the user, once, that the history file could not be read and was moved aside to
// `asidePath`, and that a fresh history was started. A dialog of the window of `context`, in
// the user's language; when `context` is the root view and has not loaded yet, it waits for it.
QCoro::Task<> showDamagedHistoryNotice(QWidget* context, QString asidePath);
