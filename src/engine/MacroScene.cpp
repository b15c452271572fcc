#include "core/PluginProcessor.h"

MacroScene QuoraneHalmoAudioProcessor::computeMacroScene() { return {}; }
