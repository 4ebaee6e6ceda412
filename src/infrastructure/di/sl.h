#pragma once

#include "platform/core/service_locator.h"

// The process-wide service locator of the media-link chain.
extern ServiceLocator sl;
