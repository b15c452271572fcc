#include "editor/pages/EnginePage.h"

QuoraneHalmoAudioProcessorEditor::EnginePage::EnginePage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
}
