#include "editor/pages/EnvPage.h"

QuoraneHalmoAudioProcessorEditor::EnvPage::EnvPage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
}
