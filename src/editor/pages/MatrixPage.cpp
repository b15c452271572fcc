#include "editor/pages/MatrixPage.h"

QuoraneHalmoAudioProcessorEditor::MatrixPage::MatrixPage (QuoraneHalmoAudioProcessor& p)
    : processor (p)
{
}
