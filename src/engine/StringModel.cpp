#include "core/PluginProcessor.h"

float QuoraneHalmoAudioProcessor::renderStringModel (SynthVoice&, const MacroScene&, float, float, float, float, float, const ModelOffsets&, int)
{
    return 0.0f;
}
