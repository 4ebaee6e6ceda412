#include "firebase_options.h"
