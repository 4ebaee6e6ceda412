#pragma once

#include <QCoroTask>
#include <QString>

// Renders the history card's actions into `out`, using `work` for the media files.
QCoro::Task<int> renderActionShots(QString out, QString work);
