#pragma once

class PluginRegistry;

// Registers the platform plug-ins with App's registry, in a fixed order; each plug-in takes
// the registrar asked for under its own name.
void RegisterGeneratedPlugins(PluginRegistry& registry);
