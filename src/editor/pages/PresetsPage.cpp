#include "editor/pages/PresetsPage.h"

QuoraneHalmoAudioProcessorEditor::PresetsPage::PresetsPage (QuoraneHalmoAudioProcessorEditor& e, QuoraneHalmoAudioProcessor& p)
    : editor (e), processor (p)
{
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::refreshCategoryBox() {}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::rebuildRows (bool) {}
