#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Asks in a modal alert dialog over the window of `context` whether the folder `folderName`
// goes: the title, the message naming the folder, Cancel in grey and Delete in red. Completes
// with true only for Delete; Cancel, a click outside the dialog and Escape answer false.
QCoro::Task<bool> showHistoryDeleteFolderDialog(QWidget* context, QString folderName);
