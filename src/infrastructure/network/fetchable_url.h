#pragma once

// The URL check lives with the HTTP layer in platform/network; this name stays for callers.
#include "platform/network/fetchable_url.h"
