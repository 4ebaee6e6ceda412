#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Tells the user, once, that the history file could not be read and was moved aside to
// `asidePath`, and that a fresh history was started. A dialog of the window of `context`.
QCoro::Task<> showDamagedHistoryNotice(QWidget* context, QString asidePath);
