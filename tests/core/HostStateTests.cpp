#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock stateBlockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

void restore (QuoraneHalmoAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

void setIdentity (QuoraneHalmoAudioProcessor& processor, int index, const juce::String& name, const juce::String& category, bool isFactory)
{
    processor.currentPresetIndex = index;
    processor.currentPresetName = name;
    processor.currentPresetCategory = category;
    processor.currentPresetIsFactory = isFactory;
}
} // namespace

TEST (HostState, SaveThenRestoreGivesBackThePresetIdentity)
{
    QuoraneHalmoAudioProcessor source;
    setIdentity (source, 7, "Glass Harp", "Plucked", false);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    // The framework's XML block: magic, length of the text, the text, a terminating zero.
    ASSERT_GT (saved.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (saved.getData()), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (saved.getData()) + 4), saved.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (saved.getData())[saved.getSize() - 1], 0);

    QuoraneHalmoAudioProcessor destination;
    restore (destination, saved);
    EXPECT_EQ (destination.currentPresetIndex, 7);
    EXPECT_EQ (destination.currentPresetName, "Glass Harp");
    EXPECT_EQ (destination.currentPresetCategory, "Plucked");
    EXPECT_FALSE (destination.currentPresetIsFactory);
    EXPECT_TRUE (destination.isEngineResetRequested());
}

TEST (HostState, BlocksThatDoNotQualifyChangeNothing)
{
    QuoraneHalmoAudioProcessor source;
    setIdentity (source, 3, "Kept", "Kept Category", false);
    juce::MemoryBlock valid;
    source.getStateInformation (valid);

    auto lengthZero = valid;
    std::memset (static_cast<char*> (lengthZero.getData()) + 4, 0, 4);

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    juce::MemoryBlock eightBytes (valid.getData(), 8);
    auto otherProduct = stateBlockFromXml (R"(<OtherSynthState factoryPresetIndex="1" currentPresetName="Other"/>)");

    for (const juce::MemoryBlock* block : { &lengthZero, &wrongMagic, &eightBytes, &otherProduct })
    {
        QuoraneHalmoAudioProcessor processor;
        setIdentity (processor, 5, "Untouched", "Same", true);
        restore (processor, *block);
        EXPECT_EQ (processor.currentPresetIndex, 5);
        EXPECT_EQ (processor.currentPresetName, "Untouched");
        EXPECT_TRUE (processor.currentPresetIsFactory);
        EXPECT_FALSE (processor.isEngineResetRequested());
    }

    QuoraneHalmoAudioProcessor processor;
    processor.setStateInformation (nullptr, 0);
    EXPECT_FALSE (processor.isEngineResetRequested());
}

TEST (HostState, LengthFieldLargerThanTheDataParsesWhatIsThere)
{
    QuoraneHalmoAudioProcessor source;
    setIdentity (source, 2, "Short", "Cut", false);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    const auto bigger = static_cast<juce::uint32> (saved.getSize() * 4);
    std::memcpy (static_cast<char*> (saved.getData()) + 4, &bigger, 4);

    QuoraneHalmoAudioProcessor destination;
    restore (destination, saved);
    EXPECT_EQ (destination.currentPresetName, "Short");
    EXPECT_EQ (destination.currentPresetIndex, 2);
}

TEST (HostState, MissingPresetAttributesGiveNoPresetAndKeepTheNames)
{
    QuoraneHalmoAudioProcessor processor;
    setIdentity (processor, 4, "Before", "Category Before", true);
    restore (processor, stateBlockFromXml ("<QuoraneHalmoFreeParameters/>"));

    EXPECT_EQ (processor.currentPresetIndex, -1);
    EXPECT_EQ (processor.currentPresetName, "Before");
    EXPECT_EQ (processor.currentPresetCategory, "Category Before");
    EXPECT_FALSE (processor.currentPresetIsFactory);
    EXPECT_TRUE (processor.isEngineResetRequested());
}

TEST (HostState, PresetIndexIsReadLikeAnInteger)
{
    const std::pair<const char*, int> cases[] = { { " 12abc", 12 }, { "-3", -3 }, { "x", 0 }, { "+4", 4 } };
    for (const auto& [text, expected] : cases)
    {
        QuoraneHalmoAudioProcessor processor;
        restore (processor, stateBlockFromXml (juce::String ("<QuoraneHalmoFreeParameters factoryPresetIndex=\"") + text
                                               + "\" currentPresetName=\"N\" currentPresetIsFactory=\"yes\"/>"));
        EXPECT_EQ (processor.currentPresetIndex, expected) << text;
        EXPECT_TRUE (processor.currentPresetIsFactory) << text;
    }
}

TEST (HostState, AStateThatRepeatsAnAttributeIsRefused)
{
    // A value tree keeps both copies of a repeated attribute: it plays the first and saves the
    // last, so such a state would leave the next save differing from the sound.
    const std::pair<const char*, const char*> cases[] = {
        { "a parameter's value", R"(<QuoraneHalmoFreeParameters><PARAM id="delayTime" value="0.46" value="0.18"/></QuoraneHalmoFreeParameters>)" },
        { "a parameter's id", R"(<QuoraneHalmoFreeParameters><PARAM id="delayTime" id="gain" value="0.5"/></QuoraneHalmoFreeParameters>)" },
        { "the preset name", R"(<QuoraneHalmoFreeParameters currentPresetName="A" currentPresetName="B"/>)" },
    };

    for (const auto& [what, xml] : cases)
    {
        QuoraneHalmoAudioProcessor processor;
        setIdentity (processor, 5, "Untouched", "Same", true);
        auto* delayTime = processor.parameters.getParameter ("delayTime");
        const float before = delayTime->getValue();

        restore (processor, stateBlockFromXml (xml));

        EXPECT_EQ (delayTime->getValue(), before) << what;
        EXPECT_EQ (processor.currentPresetName, "Untouched") << what;
        EXPECT_FALSE (processor.isEngineResetRequested()) << what;
    }
}
