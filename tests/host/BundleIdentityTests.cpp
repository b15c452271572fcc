/*
 * Tests the built bundle as a host sees it: the factory info read from the bundle file, the loaded
 * instance's description, buses and tail, which output layouts it accepts, and whether state saved
 * by one instance restores into another. Each test gets the bundle or a loaded instance from
 * BundleTest. findClass picks a factory class by its category text, and fourCharCode packs
 * four-character tags into the words of a class ID.
 */
#include "HostFixture.h"

namespace
{
namespace bundleidentitytests
{
namespace
{
// Packs the first four characters big-endian, first character in the top byte: "ABCD" gives
// 0x41424344. Each char goes through uint8 first so that a byte above 0x7F is not sign-extended
// into the higher bits; the terminator is ignored.
constexpr std::uint32_t fourCharCode (const char (&code)[5])
{
    return (std::uint32_t (std::uint8_t (code[0])) << 24) | (std::uint32_t (std::uint8_t (code[1])) << 16)
         | (std::uint32_t (std::uint8_t (code[2])) << 8) | std::uint32_t (std::uint8_t (code[3]));
}

// Returns the first class whose category matches exactly, or nullptr if none does. The pointer
// points into factory.classes, so it is valid only while that factory lives.
const halmo::host::ClassInfo* findClass (const halmo::host::FactoryInfo& factory, const juce::String& category)
{
    for (const auto& info : factory.classes)
        if (info.category == category)
            return &info;
    return nullptr;
}
} // namespace

TEST_F (BundleTest, FactoryDescribesOneInstrumentAndItsController)
{
    const auto factory = halmo::host::readFactoryInfo (bundle());
    ASSERT_TRUE (factory.has_value());

    // Bit 4 of the factory flags. The mask checks only that bit, so other flag bits may be set or
    // clear.
    constexpr std::int32_t unicodeFlag = 1 << 4;
    EXPECT_EQ (factory->vendor, "Pelko Audio");
    EXPECT_EQ (factory->email, "");
    EXPECT_EQ (factory->flags & unicodeFlag, unicodeFlag);
    // Exactly two classes, and both category lookups below must succeed, so the factory holds one
    // class of each kind and nothing else.
    EXPECT_EQ (factory->classes.size(), 2u);

    const auto* module = findClass (*factory, "Audio Module Class");
    ASSERT_NE (module, nullptr);
    // The last two words are the packed four-character tags. The ID text streamed after the check
    // is printed only when the comparison fails.
    const std::array<std::uint32_t, 4> moduleId { 0xABCDEF01, 0x9182FAEB, fourCharCode ("Manu"), fourCharCode ("Hqlz") };
    EXPECT_EQ (module->classId, moduleId) << halmo::host::classIdToString (module->classId);
    EXPECT_EQ (module->name, "Quorane Halmo");
    EXPECT_EQ (module->subCategories, "Instrument|Synth");
    EXPECT_EQ (module->vendor, "Pelko Audio");
    EXPECT_EQ (module->version, "1.0.0");
    EXPECT_EQ (module->classFlags, 2u); // simple mode supported
    EXPECT_EQ (module->cardinality, 0x7FFFFFFF); // many instances

    const auto* controller = findClass (*factory, "Component Controller Class");
    ASSERT_NE (controller, nullptr);
    const std::array<std::uint32_t, 4> controllerId { 0xABCDEF01, 0x1234ABCD, fourCharCode ("Manu"), fourCharCode ("Hqlz") };
    EXPECT_EQ (controller->classId, controllerId) << halmo::host::classIdToString (controller->classId);
}

TEST_F (BundleTest, HostSeesTheInstrumentsIdentityBusesAndTail)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto description = instance->getPluginDescription();
    EXPECT_EQ (description.name, "Quorane Halmo");
    EXPECT_EQ (description.manufacturerName, "Pelko Audio");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");

    const auto buses = halmo::host::readBuses (*instance);
    EXPECT_TRUE (buses.audioInputs.empty());
    ASSERT_EQ (buses.audioOutputs.size(), 1u);
    EXPECT_EQ (buses.audioOutputs[0].name, "Output");
    EXPECT_EQ (buses.audioOutputs[0].channelCount, 2);
    ASSERT_EQ (buses.eventInputs.size(), 1u);
    EXPECT_EQ (buses.eventInputs[0].name, "MIDI Input");
    EXPECT_EQ (buses.eventInputs[0].channelCount, 16);
    EXPECT_TRUE (buses.eventOutputs.empty());

    // The tail must be 12 seconds to within a microsecond.
    EXPECT_NEAR (instance->getTailLengthSeconds(), 12.0, 1.0e-6);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (BundleTest, OutputLayoutsMonoAndStereoOnly)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    // setOutputChannels reports whether the layout was accepted. Stereo is asked for after the
    // six-channel refusal, which shows that a refused request leaves the instance still taking
    // layouts.
    EXPECT_TRUE (halmo::host::setOutputChannels (*instance, 1));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 1);
    EXPECT_FALSE (halmo::host::setOutputChannels (*instance, 6));
    EXPECT_TRUE (halmo::host::setOutputChannels (*instance, 2));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_F (BundleTest, StateSavedByOneInstanceRestoresIntoAnother)
{
    auto source = load();
    auto destination = load();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (destination, nullptr);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    // More than eight bytes, so the equality below is not a match between two empty or near-empty
    // blocks.
    ASSERT_GT (saved.getSize(), 8u);

    destination->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    juce::MemoryBlock restored;
    destination->getStateInformation (restored);
    // Byte-for-byte equality: a fresh instance that restores the block and saves again must give
    // exactly the source's bytes. Any field the restore drops or the save adds fails this check.
    EXPECT_EQ (restored, saved);
}
} // namespace bundleidentitytests
} // namespace
