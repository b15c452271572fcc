#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

// Loads the built bundle through JUCE's VST3 hosting, as a DAW would.
class BundleTest : public ::testing::Test
{
protected:
    static juce::File bundle() { return juce::File (HALMO_BUNDLE_PATH); }

    static std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = halmo::host::loadPlugin (bundle(), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
};
