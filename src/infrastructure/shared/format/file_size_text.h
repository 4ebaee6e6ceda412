#pragma once

#include <QString>

// A byte count as people read it: powers of 1024, whole bytes below 1 KB, one decimal from KB
// up. The unit is picked before rounding, so 1048575 bytes read "1024.0 KB".
QString formatFileSize(qint64 bytes);
