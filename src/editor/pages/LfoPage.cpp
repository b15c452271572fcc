#include "editor/pages/LfoPage.h"

QuoraneHalmoAudioProcessorEditor::LfoPage::LfoPage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
}
