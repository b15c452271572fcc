#include "editor/PluginEditor.h"

void QuoraneHalmoAudioProcessorEditor::showMainPage()
{
    pageIndex = 0;
}

void QuoraneHalmoAudioProcessorEditor::timerCallback() {}
