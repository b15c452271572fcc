#include "editor/PluginEditor.h"

void QuoraneHalmoAudioProcessorEditor::loadPresetFromFile() {}

void QuoraneHalmoAudioProcessorEditor::savePresetToFile() {}
