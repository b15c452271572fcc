#include "presets/PresetLibrary.h"
#include "presets/RecordComparison.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace presetlibraryalonetests
{
// A current sound with no plug-in behind it: it keeps what it is given, as the interface asks.
class RecordingSound : public CurrentSound
{
public:
    void applyPresetToParameters (const PresetRecord& record) override
    {
        applied.push_back (record);
        identity = { -1, false, record.name, record.category };
    }

    PresetRecord capturePresetFromParameters() const override { return applied.empty() ? PresetRecord() : applied.back(); }
    const PresetIdentity& getCurrentPresetIdentity() const override { return identity; }
    void setCurrentPresetIdentity (const PresetIdentity& newIdentity) override { identity = newIdentity; }

    std::vector<PresetRecord> applied;
    PresetIdentity identity;
};

// The library needs nothing of the plug-in but its current sound: loading by index hands the
// listed record over once and completes the identity with the index and origin.
TEST (PresetLibrary, LoadsByIndexIntoAnyCurrentSound)
{
    RecordingSound sound;
    PresetLibrary library (sound);

    PresetRecord mine;
    mine.name = "Mine";
    mine.category = "Drones";
    mine.seed = 4242;
    library.userPresets = { mine };
    const int factoryCount = library.getFactoryPresetCount();

    library.loadPresetByIndex (3);
    ASSERT_EQ (sound.applied.size(), 1u);
    expectSameRecord (sound.applied.back(), library.factoryPresets[3]);
    EXPECT_EQ (sound.identity.index, 3);
    EXPECT_TRUE (sound.identity.isFactory);
    EXPECT_EQ (sound.identity.name, library.factoryPresets[3].name);

    library.loadPresetByIndex (factoryCount);
    ASSERT_EQ (sound.applied.size(), 2u);
    expectSameRecord (sound.applied.back(), mine);
    EXPECT_EQ (sound.identity.index, factoryCount);
    EXPECT_FALSE (sound.identity.isFactory);
    EXPECT_EQ (sound.identity.category, "Drones");

    library.loadPresetByIndex (factoryCount + 1);
    EXPECT_EQ (sound.applied.size(), 2u);
    EXPECT_EQ (sound.identity.index, factoryCount);
}
} // namespace presetlibraryalonetests
} // namespace
