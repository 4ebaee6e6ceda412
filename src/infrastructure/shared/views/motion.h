#pragma once

// The kit's animations run on the motion clock of the theme layer, below the kit.
#include "app/theme/motion.h"
