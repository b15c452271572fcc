#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

TEST (EditorShell, OpensAtItsDesignSizeBoundToTheProcessor)
{
    QuoraneHalmoAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    ASSERT_NE (dynamic_cast<QuoraneHalmoAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
}
