#pragma once

// The handshake types live in the editor's domain, so the home frame needs no page header.
#include "features/editor/domain/editor_page_callbacks.h"
