#include "editor/pages/MorphPage.h"

QuoraneHalmoAudioProcessorEditor::MorphPage::MorphPage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
}
