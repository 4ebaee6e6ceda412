#pragma once

#include <QCoroTask>

// Whether the application may write its downloads and saved files. Desktop Linux has no
// storage permission to ask for: the answer is always yes, without a prompt. Kept as a step
// of its own because the download start and the gallery save both ask it.
QCoro::Task<bool> resolveStoragePermission();
