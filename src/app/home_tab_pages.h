#pragma once

#include "features/home/presentation/pages/home_tab_pages.h"

// The history, folder and editor pages the home frame shows, as the application has them.
HomeTabPages makeHomeTabPages();
