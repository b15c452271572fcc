#include "editor/PluginEditor.h"

void QuoraneHalmoAudioProcessorEditor::refreshPresetMenus() {}

void QuoraneHalmoAudioProcessorEditor::refreshFavouriteStar() {}

void QuoraneHalmoAudioProcessorEditor::loadSelectedPreset() {}

void QuoraneHalmoAudioProcessorEditor::stepPreset (int) {}

void QuoraneHalmoAudioProcessorEditor::toggleFavourite() {}

void QuoraneHalmoAudioProcessorEditor::inspireSound() {}

void QuoraneHalmoAudioProcessorEditor::evolveSound() {}
