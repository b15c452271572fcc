#include "editor/pages/FxPage.h"

QuoraneHalmoAudioProcessorEditor::FxPage::FxPage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
}

void QuoraneHalmoAudioProcessorEditor::FxPage::applyPerformanceMode() {}
