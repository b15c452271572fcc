/*
 * Checks the preset field table against two things: the members of PresetRecord and the
 * processor's parameter layout. The first test looks up each ID from a hand-written list and
 * confirms, by comparing addresses, that the field it finds is the right storage kind and refers
 * to the very member of that name. It then does the same for the twelve matrix routes' three
 * fields each, and confirms that some near-miss IDs are absent. The second test checks that every
 * table entry is unique, exists as a parameter and has a parameter class matching its kind. It
 * then compares the table's ID set with all non-global parameter IDs.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
namespace presetfieldstests
{
namespace
{
// Each stored value, written as the record's member: the macro turns the member's own name into
// the ID it must be found under, so a table entry pointing at the wrong field shows up here.
#define NUMBER(member) { #member, [] (const PresetField& f, PresetRecord& r) { return f.holdsNumber() && &f.numberIn (r) == &r.member; } },
// INTEGER and TOGGLE work like NUMBER but go through the integer and toggle accessors. Each macro
// ends in a comma, so the entries in the list below are written without separators.
#define INTEGER(member) { #member, [] (const PresetField& f, PresetRecord& r) { return f.holdsInteger() && &f.integerIn (r) == &r.member; } },
#define TOGGLE(member) { #member, [] (const PresetField& f, PresetRecord& r) { return f.holdsToggle() && &f.toggleIn (r) == &r.member; } },

// Pairs an ID with a check that a field stores its value in one particular member of a record.
struct NamedField
{
    // The stringized member name, so the ID and the member can never be spelled differently in an
    // entry.
    const char* id;
    // The macros' lambdas capture nothing, so they convert to this plain function pointer. The
    // record is non-const because the accessors return references into it, and the check compares
    // addresses rather than values.
    bool (*isStorageOf) (const PresetField&, PresetRecord&);
};

// Its length is pinned at 203 in the first test, so adding a field without listing it here changes
// that count.
const NamedField namedFields[] = {
    NUMBER (aether)
    NUMBER (drift)
    NUMBER (tone)
    NUMBER (motion)
    NUMBER (depth)
    NUMBER (width)
    NUMBER (space)
    NUMBER (air)
    NUMBER (warmth)
    INTEGER (morphMode)
    TOGGLE (infinite)
    TOGGLE (breathe)
    TOGGLE (chorus)
    TOGGLE (ensemble)
    TOGGLE (dimension)
    TOGGLE (reverb)
    TOGGLE (sparkleGlowEnabled)
    NUMBER (chorusAmount)
    NUMBER (ensembleAmount)
    NUMBER (dimensionAmount)
    NUMBER (reverbAmount)
    NUMBER (sparkleAmount)
    NUMBER (glowAmount)
    NUMBER (sparkleColor)
    NUMBER (sparkleMotion)
    NUMBER (sparkleMix)
    NUMBER (glowWarmth)
    NUMBER (glowBloom)
    NUMBER (glowMix)
    INTEGER (waveType)
    INTEGER (osc2WaveType)
    INTEGER (osc1Coarse)
    INTEGER (osc2Coarse)
    NUMBER (pulseWidth)
    TOGGLE (pwmEnabled)
    NUMBER (osc1Fine)
    NUMBER (osc2Fine)
    NUMBER (oscMix)
    NUMBER (gain)
    TOGGLE (softClipEnabled)
    NUMBER (attack)
    NUMBER (decay)
    NUMBER (sustain)
    NUMBER (release)
    NUMBER (velocityToAmp)
    NUMBER (velocityToFilter)
    NUMBER (cutoff)
    NUMBER (resonance)
    NUMBER (filterEnvAmount)
    NUMBER (filterDrive)
    NUMBER (filterKeyTrack)
    TOGGLE (filterBypass)
    INTEGER (filterMode)
    INTEGER (filterModel)
    INTEGER (filterSlope)
    NUMBER (glideTime)
    NUMBER (whiteNoiseMix)
    NUMBER (pinkNoiseMix)
    NUMBER (noiseColor)
    NUMBER (noiseFilterCutoff)
    INTEGER (unisonVoices)
    NUMBER (unisonSpread)
    NUMBER (unisonPhaseWidth)
    TOGGLE (unisonRandomPhaseEnabled)
    NUMBER (chorusRate)
    NUMBER (chorusDepth)
    NUMBER (chorusMix)
    NUMBER (ensembleRate)
    NUMBER (ensembleDepth)
    NUMBER (ensembleSpread)
    NUMBER (ensembleMix)
    NUMBER (dimensionRate)
    NUMBER (dimensionDepth)
    NUMBER (dimensionSpread)
    NUMBER (dimensionTone)
    NUMBER (dimensionMix)
    TOGGLE (delayEnabled)
    INTEGER (delayType)
    NUMBER (delayTime)
    NUMBER (delayFeedback)
    NUMBER (delayMix)
    INTEGER (reverbType)
    NUMBER (reverbSize)
    NUMBER (reverbDamp)
    NUMBER (reverbMix)
    NUMBER (lfo1Rate)
    NUMBER (lfo1Depth)
    NUMBER (lfo1Phase)
    NUMBER (lfo1Smooth)
    NUMBER (lfo1Bend)
    NUMBER (lfo1Bias)
    INTEGER (lfo1Target)
    INTEGER (lfo1Shape)
    TOGGLE (lfo2Enabled)
    NUMBER (lfo2Rate)
    NUMBER (lfo2Depth)
    NUMBER (lfo2Phase)
    NUMBER (lfo2Smooth)
    NUMBER (lfo2Bend)
    NUMBER (lfo2Bias)
    INTEGER (lfo2Target)
    INTEGER (lfo2Shape)
    NUMBER (lfo3Rate)
    NUMBER (lfo3Depth)
    NUMBER (lfo3Phase)
    NUMBER (lfo3Smooth)
    NUMBER (lfo3Bend)
    NUMBER (lfo3Bias)
    INTEGER (lfo3Shape)
    INTEGER (engine1Mode)
    INTEGER (engine2Mode)
    INTEGER (engine3Mode)
    NUMBER (engine1Mix)
    NUMBER (engine2Mix)
    NUMBER (engine3Mix)
    NUMBER (rnd1Rate)
    NUMBER (rnd2Rate)
    NUMBER (rnd3Rate)
    NUMBER (rnd1Depth)
    NUMBER (rnd2Depth)
    NUMBER (rnd3Depth)
    NUMBER (rnd1Smooth)
    NUMBER (rnd2Smooth)
    NUMBER (rnd3Smooth)
    NUMBER (rnd1Bias)
    NUMBER (rnd2Bias)
    NUMBER (rnd3Bias)
    INTEGER (filter1Mode)
    INTEGER (filter2Mode)
    INTEGER (filter3Mode)
    NUMBER (env2Attack)
    NUMBER (env2Decay)
    NUMBER (env2Sustain)
    NUMBER (env2Release)
    NUMBER (env3Attack)
    NUMBER (env3Decay)
    NUMBER (env3Sustain)
    NUMBER (env3Release)
    INTEGER (auraCharacter)
    NUMBER (auraAmount)
    NUMBER (auraMorph)
    NUMBER (auraRate)
    NUMBER (harmonicGlowAmount)
    NUMBER (harmonicTilt)
    NUMBER (airTextureAmount)
    NUMBER (airTextureColor)
    NUMBER (env2Amount)
    NUMBER (env2Rate)
    NUMBER (env3Amount)
    NUMBER (env3Rate)
    NUMBER (internalMotion1)
    NUMBER (internalMotion2)
    NUMBER (internalMotion3)
    NUMBER (slowDriftAmount)
    NUMBER (voiceVariation)
    NUMBER (halmoExciterContact)
    NUMBER (halmoExciterHardness)
    NUMBER (halmoExciterClick)
    NUMBER (halmoExciterFriction)
    NUMBER (halmoExciterTone)
    NUMBER (halmoExciterBlur)
    NUMBER (halmoExciterThump)
    NUMBER (halmoExciterBodySend)
    NUMBER (halmoExciterMaterialVariant)
    NUMBER (halmoExciterEnergy)
    NUMBER (halmoExciterVelocity)
    NUMBER (halmoExciterHumanize)
    NUMBER (halmoExciterMass)
    NUMBER (halmoExciterKnock)
    NUMBER (halmoExciterScrape)
    NUMBER (halmoExciterBow)
    NUMBER (halmoExciterPressure)
    NUMBER (halmoExciterGrain)
    NUMBER (halmoExciterBridge)
    NUMBER (halmoExciterDamping)
    NUMBER (halmoBodyModalQ)
    NUMBER (halmoBodyBloom)
    NUMBER (halmoBodyCavity)
    NUMBER (halmoBodyShimmer)
    NUMBER (halmoBodyWood)
    NUMBER (halmoBodyGlass)
    NUMBER (halmoBodyMetal)
    NUMBER (halmoBodyDark)
    NUMBER (halmoBodyVariant)
    NUMBER (halmoBodySize)
    NUMBER (halmoBodyThickness)
    NUMBER (halmoBodyDensity)
    NUMBER (halmoBodyResonance)
    NUMBER (halmoBodyDecay)
    NUMBER (halmoBodySpread)
    NUMBER (halmoBodyDamping)
    NUMBER (halmoBodyKnock)
    NUMBER (halmoBodyAir)
    NUMBER (halmoBodyWarp)
    NUMBER (halmoBodyDrive)
    NUMBER (halmoStringDamping)
    NUMBER (halmoStringStiffness)
    NUMBER (halmoStringSympathetic)
    NUMBER (halmoStringBodySend)
    NUMBER (halmoStringDual)
    NUMBER (halmoStringHarmonic)
    NUMBER (halmoStringBow)
    NUMBER (halmoStringOvertone)
};

#undef NUMBER
#undef INTEGER
#undef TOGGLE

// IDs left out when the table is compared with the processor's layout; the first test also
// requires "output" to have no table entry.
const std::set<juce::String> globalSettings { "output", "cpuSaver", "performanceMode", "modulationBypass" };
} // namespace

TEST (PresetFields, EachIdLeadsToTheFieldOfThatName)
{
    // Only member addresses of this record are compared; its values are never read.
    PresetRecord record;
    // 203 named fields plus 12 routes × 3 fields gives the 239 entries the second test expects.
    ASSERT_EQ (std::size (namedFields), 203u);

    for (const auto& named : namedFields)
    {
        // ASSERT_NE stops the test at the first unknown ID, so the null pointer is never
        // dereferenced on the next line.
        const auto* field = findPresetField (named.id);
        ASSERT_NE (field, nullptr) << named.id;
        EXPECT_TRUE (named.isStorageOf (*field, record)) << named.id;
    }

    // Route IDs count from 1 while the arrays index from 0. For example, route 0 builds
    // "matrix1Source", which must map to routeSources[0].
    for (int route = 0; route < 12; ++route)
    {
        const auto number = juce::String (route + 1);
        const auto* source = findPresetField ("matrix" + number + "Source");
        const auto* target = findPresetField ("matrix" + number + "Target");
        const auto* amount = findPresetField ("matrix" + number + "Amount");
        // All three lookups must succeed before any of them is dereferenced below.
        ASSERT_TRUE (source != nullptr && target != nullptr && amount != nullptr) << route;

        EXPECT_EQ (source->kind, PresetFieldKind::routeSource);
        EXPECT_EQ (target->kind, PresetFieldKind::routeTarget);
        EXPECT_EQ (amount->kind, PresetFieldKind::routeAmount);
        // Each route field is checked against its own array slot, so an off-by-one between ID
        // number and index would fail here.
        EXPECT_EQ (&source->integerIn (record), &record.routeSources[static_cast<size_t> (route)]);
        EXPECT_EQ (&target->integerIn (record), &record.routeTargets[static_cast<size_t> (route)]);
        EXPECT_EQ (&amount->numberIn (record), &record.routeAmounts[static_cast<size_t> (route)]);
    }

    // Lookups are exact: "Cutoff" differs from the listed "cutoff" only by case and must still not
    // match.
    EXPECT_EQ (findPresetField ("seed"), nullptr);
    EXPECT_EQ (findPresetField ("output"), nullptr);
    EXPECT_EQ (findPresetField ("Cutoff"), nullptr);
}

TEST (PresetFields, CoverEveryParameterButTheGlobalSettingsWithMatchingKinds)
{
    // A processor is built only so its parameter tree and parameter list can be queried.
    QuoraneHalmoAudioProcessor processor;
    std::set<juce::String> tableIds;

    for (const auto& field : getPresetFields())
    {
        SCOPED_TRACE (field.id);
        // insert reports false in .second when the ID is already present, which flags a duplicate
        // table entry.
        EXPECT_TRUE (tableIds.insert (field.id).second) << "listed twice";

        auto* parameter = processor.parameters.getParameter (field.id);
        // Stops on a missing parameter so the kind checks below never dereference null.
        ASSERT_NE (parameter, nullptr);

        switch (field.kind)
        {
            case PresetFieldKind::number:
            case PresetFieldKind::routeAmount:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
                break;
            // Whole-number fields are float parameters whose range steps by exactly 1.
            case PresetFieldKind::wholeNumber:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
                EXPECT_EQ (parameter->getNormalisableRange().interval, 1.0f);
                break;
            // Choice fields and route sources and targets are all expected to be choice
            // parameters.
            case PresetFieldKind::choice:
            case PresetFieldKind::routeSource:
            case PresetFieldKind::routeTarget:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr);
                break;
            case PresetFieldKind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
                break;
        }
    }

    std::set<juce::String> layoutIds;
    // Collects every parameter with an ID except the global settings, giving the layout side of
    // the comparison.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (globalSettings.count (withId->paramID) == 0)
                layoutIds.insert (withId->paramID);

    // Set equality also catches parameters missing from the table; the loop above only checked the
    // opposite direction.
    EXPECT_EQ (tableIds, layoutIds);
    // 203 named fields plus 36 route fields; a mismatch means a field was added without updating
    // one of the two lists.
    EXPECT_EQ (tableIds.size(), 239u);
}
} // namespace presetfieldstests
} // namespace
