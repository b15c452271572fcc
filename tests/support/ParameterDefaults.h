#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
// Every parameter at its default. A new instance opens on its first factory sound; tests written
// against the defaults set them first.
inline void setParametersToDefaults (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}
} // namespace testsupport
