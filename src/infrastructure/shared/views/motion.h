#pragma once

// The kit's animations run on the motion clock of the theme layer, below the kit.
#include "infrastructure/shared/theme/motion.h"
