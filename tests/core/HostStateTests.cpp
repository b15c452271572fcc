#include "core/PluginProcessor.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
namespace hoststatetests
{
namespace
{
juce::MemoryBlock stateBlockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// A block as the plug-in writes one, around text given byte for byte.
juce::MemoryBlock stateBlockAroundBytes (const std::string& text)
{
    juce::MemoryBlock block;
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian (juce::uint32 { 0x21324356 }),
                                    juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (text.size())) };
    block.append (header, sizeof (header));
    block.append (text.c_str(), text.size() + 1);
    return block;
}

void restore (QuoraneHalmoAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

void setIdentity (QuoraneHalmoAudioProcessor& processor, int index, const juce::String& name, const juce::String& category, bool isFactory)
{
    processor.currentPreset.index = index;
    processor.currentPreset.name = name;
    processor.currentPreset.category = category;
    processor.currentPreset.isFactory = isFactory;
}
} // namespace

TEST (HostState, SaveThenRestoreGivesBackThePresetIdentityAndSeed)
{
    QuoraneHalmoAudioProcessor source;
    source.presetLibrary.loadPresetByIndex (7);
    const auto preset = source.presetLibrary.getPresetRecord (7);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    // The framework's XML block: magic, length of the text, the text, a terminating zero.
    ASSERT_GT (saved.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (saved.getData()), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (saved.getData()) + 4), saved.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (saved.getData())[saved.getSize() - 1], 0);

    // The seed follows the four identity attributes.
    const auto root = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (root, nullptr);
    const juce::StringArray expectedOrder { "factoryPresetIndex", "currentPresetName", "currentPresetCategory",
                                            "currentPresetIsFactory", "currentPresetSeed" };
    const int first = root->getNumAttributes() - expectedOrder.size();
    ASSERT_GE (first, 0);
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (root->getAttributeName (first + i), expectedOrder[i]);

    QuoraneHalmoAudioProcessor destination;
    destination.prepareToPlay (48000.0, 64);
    restore (destination, saved);
    EXPECT_EQ (destination.currentPreset.index, 7);
    EXPECT_EQ (destination.currentPreset.name, preset.name);
    EXPECT_EQ (destination.currentPreset.category, preset.category);
    EXPECT_TRUE (destination.currentPreset.isFactory);
    EXPECT_EQ (destination.getPendingSeed(), preset.seed);
    EXPECT_TRUE (destination.isEngineResetRequested());

    // Saving what was restored gives the same block, even when the restored state listed the
    // identity in another order.
    juce::MemoryBlock again;
    destination.getStateInformation (again);
    EXPECT_EQ (again, saved);

    restore (destination, stateBlockFromXml (R"(<QuoraneHalmoFreeParameters currentPresetSeed="5" currentPresetIsFactory="0" )"
                                             R"(currentPresetCategory="C" currentPresetName="N" factoryPresetIndex="-1"/>)"));
    destination.getStateInformation (again);
    const auto reordered = juce::AudioProcessor::getXmlFromBinary (again.getData(), static_cast<int> (again.getSize()));
    ASSERT_NE (reordered, nullptr);
    ASSERT_EQ (reordered->getNumAttributes(), expectedOrder.size());
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ (reordered->getAttributeName (i), expectedOrder[i]);
    EXPECT_EQ (reordered->getStringAttribute ("currentPresetSeed"), "5");
}

// A generated sound is in no list; its seed is all that lets a reopened project play it again.
TEST (HostState, AnUnlistedSoundKeepsItsSeedAndWithoutASeedTheInstanceKeepsItsOwn)
{
    QuoraneHalmoAudioProcessor source;
    PresetRecord generated;
    generated.name = "Evolved Halmo 3";
    generated.seed = -7001234567890123LL;
    source.applyPresetToParameters (generated);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    QuoraneHalmoAudioProcessor destination;
    restore (destination, saved);
    EXPECT_EQ (destination.currentPreset.index, -1);
    EXPECT_EQ (destination.currentPreset.name, "Evolved Halmo 3");
    EXPECT_EQ (destination.getPendingSeed(), generated.seed);

    QuoraneHalmoAudioProcessor older;
    const auto ownSeed = older.getPendingSeed();
    restore (older, stateBlockFromXml (R"(<QuoraneHalmoFreeParameters factoryPresetIndex="-1" currentPresetName="Old"/>)"));
    EXPECT_EQ (older.getPendingSeed(), ownSeed);
    EXPECT_TRUE (older.isEngineResetRequested());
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

    // Text that is not UTF-8: a name in a single-byte encoding, and a multi-byte sequence cut off
    // by the end of the text, which the XML reader would step past.
    auto singleByteName = stateBlockAroundBytes ("<QuoraneHalmoFreeParameters factoryPresetIndex=\"1\" currentPresetName=\"Caf\xe9 Noir\"/>");
    auto cutOffSequence = stateBlockAroundBytes ("<QuoraneHalmoFreeParameters factoryPresetIndex=\"1\">text\xf0");

    // A declared entity, and elements nested deeper than the parser's recursion can go.
    auto declared = stateBlockAroundBytes ("<!DOCTYPE QuoraneHalmoFreeParameters [<!ENTITY n \"Entity\">]>"
                                           "<QuoraneHalmoFreeParameters factoryPresetIndex=\"1\" currentPresetName=\"&n;\"/>");
    std::string deepText = "<QuoraneHalmoFreeParameters factoryPresetIndex=\"1\" currentPresetName=\"Deep\">";
    for (int level = 0; level < 200000; ++level)
        deepText += "<a>";
    auto deep = stateBlockAroundBytes (deepText);

    for (const juce::MemoryBlock* block : { &lengthZero, &wrongMagic, &eightBytes, &otherProduct, &singleByteName, &cutOffSequence, &declared, &deep })
    {
        QuoraneHalmoAudioProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        setIdentity (processor, 5, "Untouched", "Same", true);
        restore (processor, *block);
        EXPECT_EQ (processor.currentPreset.index, 5);
        EXPECT_EQ (processor.currentPreset.name, "Untouched");
        EXPECT_TRUE (processor.currentPreset.isFactory);
        EXPECT_FALSE (processor.isEngineResetRequested());
    }

    QuoraneHalmoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processor.setStateInformation (nullptr, 0);
    EXPECT_FALSE (processor.isEngineResetRequested());
}

// States nest two elements deep; 32 levels are accepted, and the 33rd is refused before the
// parser, which descends one call per level, reads it.
TEST (HostState, NestingUpTo32LevelsIsAcceptedAndDeeperRefused)
{
    const auto nestedState = [] (int levels)
    {
        std::string text = "<QuoraneHalmoFreeParameters factoryPresetIndex=\"-1\" currentPresetName=\"Nested\">";
        for (int level = 1; level < levels; ++level)
            text += "<a>";
        for (int level = 1; level < levels; ++level)
            text += "</a>";
        return stateBlockAroundBytes (text + "</QuoraneHalmoFreeParameters>");
    };

    for (const int levels : { 2, 32, 33 })
    {
        SCOPED_TRACE (levels);
        QuoraneHalmoAudioProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        setIdentity (processor, 5, "Untouched", "Same", true);
        restore (processor, nestedState (levels));
        const bool accepted = levels <= 32;
        EXPECT_EQ (processor.currentPreset.name, accepted ? "Nested" : "Untouched");
        EXPECT_EQ (processor.currentPreset.index, accepted ? -1 : 5);
        EXPECT_EQ (processor.isEngineResetRequested(), accepted);
    }
}

TEST (HostState, LengthFieldLargerThanTheDataParsesWhatIsThere)
{
    QuoraneHalmoAudioProcessor source;
    source.presetLibrary.loadPresetByIndex (2);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    const auto bigger = static_cast<juce::uint32> (saved.getSize() * 4);
    std::memcpy (static_cast<char*> (saved.getData()) + 4, &bigger, 4);

    QuoraneHalmoAudioProcessor destination;
    restore (destination, saved);
    EXPECT_EQ (destination.currentPreset.name, source.currentPreset.name);
    EXPECT_EQ (destination.currentPreset.index, 2);
}

TEST (HostState, MissingPresetAttributesGiveNoPresetAndKeepTheNames)
{
    QuoraneHalmoAudioProcessor processor;
    setIdentity (processor, 4, "Before", "Category Before", true);
    restore (processor, stateBlockFromXml ("<QuoraneHalmoFreeParameters/>"));

    EXPECT_EQ (processor.currentPreset.index, -1);
    EXPECT_EQ (processor.currentPreset.name, "Before");
    EXPECT_EQ (processor.currentPreset.category, "Category Before");
    EXPECT_FALSE (processor.currentPreset.isFactory);
    EXPECT_TRUE (processor.isEngineResetRequested());
}

TEST (HostState, PresetIndexIsReadLikeAnInteger)
{
    const std::pair<const char*, int> cases[] = { { " 12abc", 12 }, { "-3", -3 }, { "x", 0 }, { "+4", 4 } };
    for (const auto& [text, expected] : cases)
    {
        QuoraneHalmoAudioProcessor processor;
        restore (processor, stateBlockFromXml (juce::String ("<QuoraneHalmoFreeParameters factoryPresetIndex=\"") + text
                                               + "\" currentPresetName=\"\" currentPresetIsFactory=\"yes\"/>"));
        EXPECT_EQ (processor.currentPreset.index, expected) << text;
        EXPECT_TRUE (processor.currentPreset.isFactory) << text;
    }
}

// An index is only as good as the lists it was saved with: user files come and go between
// sessions, so the name decides which preset the restored sound is.
TEST (HostState, RestoredIndexIsCheckedAgainstTheLists)
{
    QuoraneHalmoAudioProcessor processor;
    const int factoryCount = processor.presetLibrary.getFactoryPresetCount();
    PresetRecord userPad;
    userPad.name = "Pad";
    userPad.category = "Mine";
    PresetRecord userCopy = processor.presetLibrary.getPresetRecord (7);
    userCopy.category = "User";
    PresetRecord cedarCopy = processor.presetLibrary.getPresetRecord (0); // "Cedar Finger Pluck", "Wood Instruments"
    cedarCopy.category = "User";
    const PresetRecord obsidianCopy = processor.presetLibrary.getPresetRecord (3); // kept in "Dark Bass & Low Strings"
    processor.presetLibrary.userPresets = { userCopy, userPad, cedarCopy, obsidianCopy };
    const auto seventh = processor.presetLibrary.getPresetRecord (7);

    struct Case
    {
        int index;
        juce::String name, category;
        const char* isFactory; // the saved "currentPresetIsFactory", or nullptr for a state without it
        int expectedIndex;
        juce::String expectedName, expectedCategory;
        bool expectedFactory;
    };
    const Case cases[] = {
        // An empty name takes the indexed preset's identity.
        { 3, "", "", "0", 3, "Obsidian Sub Pluck", "Dark Bass & Low Strings", true },
        { factoryCount + 1, "", "", "1", factoryCount + 1, "Pad", "Mine", false },
        { 7, seventh.name, seventh.category, "1", 7, seventh.name, seventh.category, true },
        // Past both lists, or another preset at the index: found by name, the saved origin first.
        { factoryCount + 9, "Pad", "Mine", "0", factoryCount + 1, "Pad", "Mine", false },
        { 2, "Pad", "Mine", "0", factoryCount + 1, "Pad", "Mine", false },
        { 0, seventh.name, "User", "0", factoryCount, seventh.name, "User", false },
        // Origin and category pointing at different presets of the name: the origin decides.
        { 2, "Cedar Finger Pluck", "Wood Instruments", "0", factoryCount + 2, "Cedar Finger Pluck", "User", false },
        { factoryCount + 1, "Cedar Finger Pluck", "User", "1", 0, "Cedar Finger Pluck", "Wood Instruments", true },
        // A user copy filed in the factory sound's own category: the category fits both, the origin decides.
        { 5, "Obsidian Sub Pluck", "Dark Bass & Low Strings", "1", 3, "Obsidian Sub Pluck", "Dark Bass & Low Strings", true },
        { 5, "Obsidian Sub Pluck", "Dark Bass & Low Strings", "0", factoryCount + 3, "Obsidian Sub Pluck", "Dark Bass & Low Strings", false },
        // No preset of that name: no listed preset.
        { 5, "Glass Harp", "Plucked", "1", -1, "Glass Harp", "Plucked", true },
        { factoryCount + 9, "", "", "0", -1, "", "", false },
        // Without a saved origin the index tells it: the first index past the factory sounds is
        // not one of them, even when its name is found nowhere.
        { factoryCount, "Gone", "Mine", nullptr, -1, "Gone", "Mine", false },
        { factoryCount - 1, "Gone", "Mine", nullptr, -1, "Gone", "Mine", true },
    };

    const auto escaped = [] (const juce::String& text) { return text.replace ("&", "&amp;"); };
    for (const auto& c : cases)
    {
        const juce::String origin = c.isFactory != nullptr ? juce::String (" currentPresetIsFactory=\"") + c.isFactory + "\"" : "";
        restore (processor, stateBlockFromXml ("<QuoraneHalmoFreeParameters factoryPresetIndex=\"" + juce::String (c.index)
                                               + "\" currentPresetName=\"" + escaped (c.name) + "\" currentPresetCategory=\"" + escaped (c.category) + "\""
                                               + origin + "/>"));
        SCOPED_TRACE (juce::String (c.index) + " " + c.name);
        EXPECT_EQ (processor.currentPreset.index, c.expectedIndex);
        EXPECT_EQ (processor.currentPreset.name, c.expectedName);
        EXPECT_EQ (processor.currentPreset.category, c.expectedCategory);
        EXPECT_EQ (processor.currentPreset.isFactory, c.expectedFactory);
    }
}

// An old state's "cpuSaver" root switch selects "CPU Saver" once; the mode the user picks after
// that is what the next save and restore keep.
TEST (HostState, LegacySaverSwitchActsOnce)
{
    QuoraneHalmoAudioProcessor processor;
    auto* mode = processor.parameters.getParameter ("performanceMode");
    restore (processor, stateBlockFromXml (R"(<QuoraneHalmoFreeParameters cpuSaver="1"/>)"));
    EXPECT_EQ (mode->convertFrom0to1 (mode->getValue()), 2.0f);

    mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto root = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (root, nullptr);
    EXPECT_FALSE (root->hasAttribute ("cpuSaver"));
    EXPECT_FALSE (root->hasAttribute ("performanceMode"));

    restore (processor, saved);
    EXPECT_EQ (mode->convertFrom0to1 (mode->getValue()), 0.0f);

    // The switch counts only when on and when the state names no mode of its own; otherwise the
    // restored parameter stands.
    const std::pair<const char*, float> cases[] = {
        { R"(<QuoraneHalmoFreeParameters cpuSaver="0.4"><PARAM id="performanceMode" value="3"/></QuoraneHalmoFreeParameters>)", 3.0f },
        { R"(<QuoraneHalmoFreeParameters cpuSaver="1" performanceMode="0"><PARAM id="performanceMode" value="0"/></QuoraneHalmoFreeParameters>)", 0.0f },
        { R"(<QuoraneHalmoFreeParameters cpuSaver="0.5"><PARAM id="performanceMode" value="0"/></QuoraneHalmoFreeParameters>)", 2.0f },
    };
    for (const auto& [xml, expectedMode] : cases)
    {
        restore (processor, stateBlockFromXml (xml));
        EXPECT_EQ (mode->convertFrom0to1 (mode->getValue()), expectedMode) << xml;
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
        processor.prepareToPlay (48000.0, 64);
        setIdentity (processor, 5, "Untouched", "Same", true);
        auto* delayTime = processor.parameters.getParameter ("delayTime");
        const float before = delayTime->getValue();

        restore (processor, stateBlockFromXml (xml));

        EXPECT_EQ (delayTime->getValue(), before) << what;
        EXPECT_EQ (processor.currentPreset.name, "Untouched") << what;
        EXPECT_FALSE (processor.isEngineResetRequested()) << what;
    }
}
} // namespace hoststatetests
} // namespace
