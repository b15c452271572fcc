/*
 * Describes every preset value once, in one compile-time table: for each parameter ID, its kind,
 * the PresetRecord member or route number that holds it, its attribute position in a preset file,
 * and its step in the order a sound is written into the parameters. The helpers below build the
 * rows. A static_assert proves at compile time that no two rows share a file position or an apply
 * step, and that no row claims the name, category or seed position. Three accessors expose the
 * table as declared, indexed by file position, and in apply order; the last two are built on first
 * use. findPresetField maps a parameter ID back to its row.
 */
#include "core/PresetFields.h"

#include "engine/sound/ModulationVocabulary.h"

namespace
{
// The route rows index matrixRouteIds with a route number and also store that number for the
// record, so the record's route count and the vocabulary's must match. The table lists routes 0 to
// 11 by hand, so a change of count also means editing those rows.
static_assert (PresetRecord::numRoutes == numMatrixRoutes);

// After the ID and the member: the value's attribute position in a preset file, then its step in
// the order a sound is written into the parameters.
constexpr PresetField number (const char* id, float PresetRecord::*member, int attribute, int step)
{
    // Row layout: ID, kind, the float, whole-number and switch member pointers, route number, file
    // attribute, apply step. Exactly one member pointer is set, matching the kind, and the route
    // number is 0 for every row that is not a route.
    return { id, PresetFieldKind::number, member, nullptr, nullptr, 0, attribute, step };
}

constexpr PresetField wholeNumber (const char* id, juce::int32 PresetRecord::*member, int attribute, int step)
{
    // Same member type as a choice, so only the kind separates the two. Per the processor's
    // snapshot sources, a whole number is read from the raw value while a choice is read through
    // its parameter.
    return { id, PresetFieldKind::wholeNumber, nullptr, member, nullptr, 0, attribute, step };
}

constexpr PresetField choice (const char* id, juce::int32 PresetRecord::*member, int attribute, int step)
{
    return { id, PresetFieldKind::choice, nullptr, member, nullptr, 0, attribute, step };
}

constexpr PresetField toggle (const char* id, bool PresetRecord::*member, int attribute, int step)
{
    // Switches are the kind that applyPresetToParameters writes with setParameterBool instead of
    // as a float.
    return { id, PresetFieldKind::toggle, nullptr, nullptr, member, 0, attribute, step };
}

// The routes travel route by route (source, target, amount), in one run of 36 attributes of a
// preset file and one run of 36 parameter writes.
constexpr int firstRouteAttribute = 103;
// Route 0's source takes attribute 103, right after lfo2Target's 102, and apply step 92, right
// after lfo2Target's 91. The last route ends at attribute 138 and step 127, just before
// auraCharacter's 139 and lfo3Rate's 128.
constexpr int firstRouteApplyStep = 92;

constexpr PresetField routeField (int route, int offset, PresetFieldKind kind, const char* id)
{
    // Each route occupies three consecutive positions, so position = first + 3 * route + offset in
    // both numberings. For example, route 2's target (offset 1) lands on attribute 103 + 6 + 1 =
    // 110 and apply step 92 + 6 + 1 = 99. All three member pointers stay null; the route number
    // says which route the row belongs to.
    return { id, kind, nullptr, nullptr, nullptr, route, firstRouteAttribute + 3 * route + offset, firstRouteApplyStep + 3 * route + offset };
}

// Offsets 0, 1 and 2 fix the order source, target, amount within each route's triple, in the file
// and in apply order alike; each row's ID comes from matrixRouteIds for that route.
constexpr PresetField routeSource (int route) { return routeField (route, 0, PresetFieldKind::routeSource, matrixRouteIds[static_cast<size_t> (route)].source); }
constexpr PresetField routeTarget (int route) { return routeField (route, 1, PresetFieldKind::routeTarget, matrixRouteIds[static_cast<size_t> (route)].target); }
constexpr PresetField routeAmount (int route) { return routeField (route, 2, PresetFieldKind::routeAmount, matrixRouteIds[static_cast<size_t> (route)].amount); }

// Rows are grouped by what they control, which is neither file order nor apply order: ensembleRate
// follows chorusMix here but has attribute 21 and step 12, just after ensembleAmount. The ten
// switches from infinite to softClipEnabled take steps 229 to 238, after every other write, while
// pwmEnabled, unisonRandomPhaseEnabled and lfo2Enabled are written among their neighbours. Each
// LFO's shape is written one step before its target (81 then 82, 90 then 91). A new row needs an
// unused file attribute and a new apply step, and numPresetFields must grow with it, or the
// static_assert below fails.
constexpr std::array<PresetField, numPresetFields> presetFields { {
    number ("aether", &PresetRecord::aether, 2, 0),
    number ("drift", &PresetRecord::drift, 3, 1),
    number ("tone", &PresetRecord::tone, 4, 2),
    number ("motion", &PresetRecord::motion, 5, 3),
    number ("depth", &PresetRecord::depth, 6, 4),
    number ("width", &PresetRecord::width, 7, 5),
    number ("space", &PresetRecord::space, 8, 6),
    number ("air", &PresetRecord::air, 9, 7),
    number ("warmth", &PresetRecord::warmth, 10, 8),
    choice ("morphMode", &PresetRecord::morphMode, 11, 9),
    toggle ("infinite", &PresetRecord::infinite, 12, 229),
    toggle ("breathe", &PresetRecord::breathe, 13, 230),
    toggle ("chorus", &PresetRecord::chorus, 14, 231),
    toggle ("ensemble", &PresetRecord::ensemble, 15, 232),
    toggle ("dimension", &PresetRecord::dimension, 16, 233),
    toggle ("reverb", &PresetRecord::reverb, 17, 234),
    toggle ("sparkleGlowEnabled", &PresetRecord::sparkleGlowEnabled, 18, 235),
    number ("chorusAmount", &PresetRecord::chorusAmount, 19, 10),
    number ("ensembleAmount", &PresetRecord::ensembleAmount, 20, 11),
    number ("dimensionAmount", &PresetRecord::dimensionAmount, 25, 16),
    number ("reverbAmount", &PresetRecord::reverbAmount, 31, 22),
    number ("sparkleAmount", &PresetRecord::sparkleAmount, 32, 23),
    number ("glowAmount", &PresetRecord::glowAmount, 33, 24),
    number ("sparkleColor", &PresetRecord::sparkleColor, 34, 25),
    number ("sparkleMotion", &PresetRecord::sparkleMotion, 35, 26),
    number ("sparkleMix", &PresetRecord::sparkleMix, 36, 27),
    number ("glowWarmth", &PresetRecord::glowWarmth, 37, 28),
    number ("glowBloom", &PresetRecord::glowBloom, 38, 29),
    number ("glowMix", &PresetRecord::glowMix, 39, 30),
    choice ("waveType", &PresetRecord::waveType, 41, 31),
    choice ("osc2WaveType", &PresetRecord::osc2WaveType, 42, 32),
    wholeNumber ("osc1Coarse", &PresetRecord::osc1Coarse, 43, 33),
    wholeNumber ("osc2Coarse", &PresetRecord::osc2Coarse, 44, 34),
    number ("pulseWidth", &PresetRecord::pulseWidth, 45, 35),
    toggle ("pwmEnabled", &PresetRecord::pwmEnabled, 46, 36),
    number ("osc1Fine", &PresetRecord::osc1Fine, 47, 37),
    number ("osc2Fine", &PresetRecord::osc2Fine, 48, 38),
    number ("oscMix", &PresetRecord::oscMix, 49, 39),
    number ("gain", &PresetRecord::gain, 50, 40),
    toggle ("softClipEnabled", &PresetRecord::softClipEnabled, 51, 238),
    number ("attack", &PresetRecord::attack, 52, 50),
    number ("decay", &PresetRecord::decay, 53, 51),
    number ("sustain", &PresetRecord::sustain, 54, 52),
    number ("release", &PresetRecord::release, 55, 53),
    number ("velocityToAmp", &PresetRecord::velocityToAmp, 56, 54),
    number ("velocityToFilter", &PresetRecord::velocityToFilter, 57, 55),
    number ("cutoff", &PresetRecord::cutoff, 58, 56),
    number ("resonance", &PresetRecord::resonance, 59, 57),
    number ("filterEnvAmount", &PresetRecord::filterEnvAmount, 60, 58),
    number ("filterDrive", &PresetRecord::filterDrive, 61, 59),
    number ("filterKeyTrack", &PresetRecord::filterKeyTrack, 62, 60),
    toggle ("filterBypass", &PresetRecord::filterBypass, 63, 237),
    choice ("filterMode", &PresetRecord::filterMode, 64, 61),
    choice ("filterModel", &PresetRecord::filterModel, 65, 62),
    choice ("filterSlope", &PresetRecord::filterSlope, 66, 63),
    number ("glideTime", &PresetRecord::glideTime, 67, 49),
    number ("whiteNoiseMix", &PresetRecord::whiteNoiseMix, 68, 41),
    number ("pinkNoiseMix", &PresetRecord::pinkNoiseMix, 69, 42),
    number ("noiseColor", &PresetRecord::noiseColor, 70, 43),
    number ("noiseFilterCutoff", &PresetRecord::noiseFilterCutoff, 71, 44),
    wholeNumber ("unisonVoices", &PresetRecord::unisonVoices, 72, 45),
    number ("unisonSpread", &PresetRecord::unisonSpread, 73, 46),
    number ("unisonPhaseWidth", &PresetRecord::unisonPhaseWidth, 74, 47),
    toggle ("unisonRandomPhaseEnabled", &PresetRecord::unisonRandomPhaseEnabled, 75, 48),
    number ("chorusRate", &PresetRecord::chorusRate, 76, 68),
    number ("chorusDepth", &PresetRecord::chorusDepth, 77, 69),
    number ("chorusMix", &PresetRecord::chorusMix, 78, 70),
    number ("ensembleRate", &PresetRecord::ensembleRate, 21, 12),
    number ("ensembleDepth", &PresetRecord::ensembleDepth, 22, 13),
    number ("ensembleSpread", &PresetRecord::ensembleSpread, 23, 14),
    number ("ensembleMix", &PresetRecord::ensembleMix, 24, 15),
    number ("dimensionRate", &PresetRecord::dimensionRate, 26, 17),
    number ("dimensionDepth", &PresetRecord::dimensionDepth, 27, 18),
    number ("dimensionSpread", &PresetRecord::dimensionSpread, 28, 19),
    number ("dimensionTone", &PresetRecord::dimensionTone, 29, 20),
    number ("dimensionMix", &PresetRecord::dimensionMix, 30, 21),
    toggle ("delayEnabled", &PresetRecord::delayEnabled, 79, 236),
    choice ("delayType", &PresetRecord::delayType, 80, 64),
    number ("delayTime", &PresetRecord::delayTime, 81, 65),
    number ("delayFeedback", &PresetRecord::delayFeedback, 82, 66),
    number ("delayMix", &PresetRecord::delayMix, 83, 67),
    choice ("reverbType", &PresetRecord::reverbType, 84, 71),
    number ("reverbSize", &PresetRecord::reverbSize, 85, 72),
    number ("reverbDamp", &PresetRecord::reverbDamp, 86, 73),
    number ("reverbMix", &PresetRecord::reverbMix, 87, 74),
    number ("lfo1Rate", &PresetRecord::lfo1Rate, 88, 75),
    number ("lfo1Depth", &PresetRecord::lfo1Depth, 89, 76),
    number ("lfo1Phase", &PresetRecord::lfo1Phase, 90, 77),
    number ("lfo1Smooth", &PresetRecord::lfo1Smooth, 91, 78),
    number ("lfo1Bend", &PresetRecord::lfo1Bend, 92, 79),
    number ("lfo1Bias", &PresetRecord::lfo1Bias, 93, 80),
    wholeNumber ("lfo1Target", &PresetRecord::lfo1Target, 94, 82),
    choice ("lfo1Shape", &PresetRecord::lfo1Shape, 212, 81),
    toggle ("lfo2Enabled", &PresetRecord::lfo2Enabled, 95, 83),
    number ("lfo2Rate", &PresetRecord::lfo2Rate, 96, 84),
    number ("lfo2Depth", &PresetRecord::lfo2Depth, 97, 85),
    number ("lfo2Phase", &PresetRecord::lfo2Phase, 98, 86),
    number ("lfo2Smooth", &PresetRecord::lfo2Smooth, 99, 87),
    number ("lfo2Bend", &PresetRecord::lfo2Bend, 100, 88),
    number ("lfo2Bias", &PresetRecord::lfo2Bias, 101, 89),
    wholeNumber ("lfo2Target", &PresetRecord::lfo2Target, 102, 91),
    choice ("lfo2Shape", &PresetRecord::lfo2Shape, 213, 90),
    number ("lfo3Rate", &PresetRecord::lfo3Rate, 214, 128),
    number ("lfo3Depth", &PresetRecord::lfo3Depth, 215, 129),
    number ("lfo3Phase", &PresetRecord::lfo3Phase, 216, 130),
    number ("lfo3Smooth", &PresetRecord::lfo3Smooth, 217, 131),
    number ("lfo3Bend", &PresetRecord::lfo3Bend, 218, 132),
    number ("lfo3Bias", &PresetRecord::lfo3Bias, 219, 133),
    choice ("lfo3Shape", &PresetRecord::lfo3Shape, 220, 134),
    routeSource (0), routeTarget (0), routeAmount (0),
    routeSource (1), routeTarget (1), routeAmount (1),
    routeSource (2), routeTarget (2), routeAmount (2),
    routeSource (3), routeTarget (3), routeAmount (3),
    routeSource (4), routeTarget (4), routeAmount (4),
    routeSource (5), routeTarget (5), routeAmount (5),
    routeSource (6), routeTarget (6), routeAmount (6),
    routeSource (7), routeTarget (7), routeAmount (7),
    routeSource (8), routeTarget (8), routeAmount (8),
    routeSource (9), routeTarget (9), routeAmount (9),
    routeSource (10), routeTarget (10), routeAmount (10),
    routeSource (11), routeTarget (11), routeAmount (11),
    choice ("engine1Mode", &PresetRecord::engine1Mode, 221, 208),
    choice ("engine2Mode", &PresetRecord::engine2Mode, 222, 209),
    choice ("engine3Mode", &PresetRecord::engine3Mode, 223, 210),
    number ("engine1Mix", &PresetRecord::engine1Mix, 224, 211),
    number ("engine2Mix", &PresetRecord::engine2Mix, 225, 212),
    number ("engine3Mix", &PresetRecord::engine3Mix, 226, 213),
    number ("rnd1Rate", &PresetRecord::rnd1Rate, 227, 214),
    number ("rnd2Rate", &PresetRecord::rnd2Rate, 228, 215),
    number ("rnd3Rate", &PresetRecord::rnd3Rate, 229, 216),
    number ("rnd1Depth", &PresetRecord::rnd1Depth, 230, 217),
    number ("rnd2Depth", &PresetRecord::rnd2Depth, 231, 218),
    number ("rnd3Depth", &PresetRecord::rnd3Depth, 232, 219),
    number ("rnd1Smooth", &PresetRecord::rnd1Smooth, 233, 220),
    number ("rnd2Smooth", &PresetRecord::rnd2Smooth, 234, 221),
    number ("rnd3Smooth", &PresetRecord::rnd3Smooth, 235, 222),
    number ("rnd1Bias", &PresetRecord::rnd1Bias, 236, 223),
    number ("rnd2Bias", &PresetRecord::rnd2Bias, 237, 224),
    number ("rnd3Bias", &PresetRecord::rnd3Bias, 238, 225),
    choice ("filter1Mode", &PresetRecord::filter1Mode, 239, 226),
    choice ("filter2Mode", &PresetRecord::filter2Mode, 240, 227),
    choice ("filter3Mode", &PresetRecord::filter3Mode, 241, 228),
    number ("env2Attack", &PresetRecord::env2Attack, 151, 135),
    number ("env2Decay", &PresetRecord::env2Decay, 152, 136),
    number ("env2Sustain", &PresetRecord::env2Sustain, 153, 137),
    number ("env2Release", &PresetRecord::env2Release, 154, 138),
    number ("env3Attack", &PresetRecord::env3Attack, 155, 139),
    number ("env3Decay", &PresetRecord::env3Decay, 156, 140),
    number ("env3Sustain", &PresetRecord::env3Sustain, 157, 141),
    number ("env3Release", &PresetRecord::env3Release, 158, 142),
    choice ("auraCharacter", &PresetRecord::auraCharacter, 139, 147),
    number ("auraAmount", &PresetRecord::auraAmount, 140, 148),
    number ("auraMorph", &PresetRecord::auraMorph, 141, 149),
    number ("auraRate", &PresetRecord::auraRate, 142, 150),
    number ("harmonicGlowAmount", &PresetRecord::harmonicGlowAmount, 143, 151),
    number ("harmonicTilt", &PresetRecord::harmonicTilt, 144, 152),
    number ("airTextureAmount", &PresetRecord::airTextureAmount, 145, 153),
    number ("airTextureColor", &PresetRecord::airTextureColor, 146, 154),
    number ("env2Amount", &PresetRecord::env2Amount, 147, 143),
    number ("env2Rate", &PresetRecord::env2Rate, 148, 144),
    number ("env3Amount", &PresetRecord::env3Amount, 149, 145),
    number ("env3Rate", &PresetRecord::env3Rate, 150, 146),
    number ("internalMotion1", &PresetRecord::internalMotion1, 159, 155),
    number ("internalMotion2", &PresetRecord::internalMotion2, 160, 156),
    number ("internalMotion3", &PresetRecord::internalMotion3, 161, 157),
    number ("slowDriftAmount", &PresetRecord::slowDriftAmount, 162, 158),
    number ("voiceVariation", &PresetRecord::voiceVariation, 163, 159),
    number ("halmoExciterContact", &PresetRecord::halmoExciterContact, 164, 160),
    number ("halmoExciterHardness", &PresetRecord::halmoExciterHardness, 165, 161),
    number ("halmoExciterClick", &PresetRecord::halmoExciterClick, 166, 162),
    number ("halmoExciterFriction", &PresetRecord::halmoExciterFriction, 167, 163),
    number ("halmoExciterTone", &PresetRecord::halmoExciterTone, 168, 164),
    number ("halmoExciterBlur", &PresetRecord::halmoExciterBlur, 169, 165),
    number ("halmoExciterThump", &PresetRecord::halmoExciterThump, 170, 166),
    number ("halmoExciterBodySend", &PresetRecord::halmoExciterBodySend, 171, 167),
    number ("halmoExciterMaterialVariant", &PresetRecord::halmoExciterMaterialVariant, 172, 168),
    number ("halmoExciterEnergy", &PresetRecord::halmoExciterEnergy, 173, 169),
    number ("halmoExciterVelocity", &PresetRecord::halmoExciterVelocity, 174, 170),
    number ("halmoExciterHumanize", &PresetRecord::halmoExciterHumanize, 175, 171),
    number ("halmoExciterMass", &PresetRecord::halmoExciterMass, 176, 172),
    number ("halmoExciterKnock", &PresetRecord::halmoExciterKnock, 177, 173),
    number ("halmoExciterScrape", &PresetRecord::halmoExciterScrape, 178, 174),
    number ("halmoExciterBow", &PresetRecord::halmoExciterBow, 179, 175),
    number ("halmoExciterPressure", &PresetRecord::halmoExciterPressure, 180, 176),
    number ("halmoExciterGrain", &PresetRecord::halmoExciterGrain, 181, 177),
    number ("halmoExciterBridge", &PresetRecord::halmoExciterBridge, 182, 178),
    number ("halmoExciterDamping", &PresetRecord::halmoExciterDamping, 183, 179),
    number ("halmoBodyModalQ", &PresetRecord::halmoBodyModalQ, 184, 180),
    number ("halmoBodyBloom", &PresetRecord::halmoBodyBloom, 185, 181),
    number ("halmoBodyCavity", &PresetRecord::halmoBodyCavity, 186, 182),
    number ("halmoBodyShimmer", &PresetRecord::halmoBodyShimmer, 187, 183),
    number ("halmoBodyWood", &PresetRecord::halmoBodyWood, 188, 184),
    number ("halmoBodyGlass", &PresetRecord::halmoBodyGlass, 189, 185),
    number ("halmoBodyMetal", &PresetRecord::halmoBodyMetal, 190, 186),
    number ("halmoBodyDark", &PresetRecord::halmoBodyDark, 191, 187),
    number ("halmoBodyVariant", &PresetRecord::halmoBodyVariant, 192, 188),
    number ("halmoBodySize", &PresetRecord::halmoBodySize, 193, 189),
    number ("halmoBodyThickness", &PresetRecord::halmoBodyThickness, 194, 190),
    number ("halmoBodyDensity", &PresetRecord::halmoBodyDensity, 195, 191),
    number ("halmoBodyResonance", &PresetRecord::halmoBodyResonance, 196, 192),
    number ("halmoBodyDecay", &PresetRecord::halmoBodyDecay, 197, 193),
    number ("halmoBodySpread", &PresetRecord::halmoBodySpread, 198, 194),
    number ("halmoBodyDamping", &PresetRecord::halmoBodyDamping, 199, 195),
    number ("halmoBodyKnock", &PresetRecord::halmoBodyKnock, 200, 196),
    number ("halmoBodyAir", &PresetRecord::halmoBodyAir, 201, 197),
    number ("halmoBodyWarp", &PresetRecord::halmoBodyWarp, 202, 198),
    number ("halmoBodyDrive", &PresetRecord::halmoBodyDrive, 203, 199),
    number ("halmoStringDamping", &PresetRecord::halmoStringDamping, 204, 200),
    number ("halmoStringStiffness", &PresetRecord::halmoStringStiffness, 205, 201),
    number ("halmoStringSympathetic", &PresetRecord::halmoStringSympathetic, 206, 202),
    number ("halmoStringBodySend", &PresetRecord::halmoStringBodySend, 207, 203),
    number ("halmoStringDual", &PresetRecord::halmoStringDual, 208, 204),
    number ("halmoStringHarmonic", &PresetRecord::halmoStringHarmonic, 209, 205),
    number ("halmoStringBow", &PresetRecord::halmoStringBow, 210, 206),
    number ("halmoStringOvertone", &PresetRecord::halmoStringOvertone, 211, 207),
} };

// Every file position but those of the name, category and seed, and every apply step, is taken
// exactly once.
constexpr bool positionsAreComplete()
{
    std::array<bool, numPresetFileAttributes> attributeTaken {};
    // Marked taken before the loop, so a row that claims the name, category or seed position fails
    // the check.
    attributeTaken[nameFileAttribute] = attributeTaken[categoryFileAttribute] = attributeTaken[seedFileAttribute] = true;
    // The table has numPresetFields rows, so apply steps that are all in 0..numPresetFields-1 and
    // all distinct must cover every step; this is why the apply-order array has no null slot. File
    // positions are only proved distinct and in range, not to cover every attribute.
    std::array<bool, numPresetFields> stepTaken {};

    for (const auto& field : presetFields)
    {
        // A false result makes the static_assert below fail at compile time, so a mistyped
        // position stops the build instead of letting one row replace another in the index arrays.
        if (field.fileAttribute < 0 || field.fileAttribute >= numPresetFileAttributes || attributeTaken[static_cast<size_t> (field.fileAttribute)])
            return false;
        if (field.applyStep < 0 || field.applyStep >= numPresetFields || stepTaken[static_cast<size_t> (field.applyStep)])
            return false;
        attributeTaken[static_cast<size_t> (field.fileAttribute)] = true;
        stepTaken[static_cast<size_t> (field.applyStep)] = true;
    }
    // Reached only when every row passed both checks.
    return true;
}

static_assert (positionsAreComplete());

// Inverts the table on one position member, so that slot p holds the row whose position is p. The
// static_assert guarantees that both positions used here are in range and distinct, so no write
// falls outside the array and none replaces another. Slots that no row claims stay null.
template <int size>
std::array<const PresetField*, static_cast<size_t> (size)> fieldsIndexedBy (int PresetField::*position)
{
    std::array<const PresetField*, static_cast<size_t> (size)> fields {};
    for (const auto& field : presetFields)
        fields[static_cast<size_t> (field.*position)] = &field;
    return fields;
}
} // namespace

// The rows in declaration order, which is also the order findPresetField walks.
const std::array<PresetField, numPresetFields>& getPresetFields() { return presetFields; }

const std::array<const PresetField*, numPresetFileAttributes>& getPresetFieldsByFileAttribute()
{
    // Built on the first call (C++ makes static local initialization thread-safe) and shared after
    // that. The name, category and seed slots, and any other position no row claims, are null, so
    // a reader walking a file's attributes must skip null entries.
    static const auto byAttribute = fieldsIndexedBy<numPresetFileAttributes> (&PresetField::fileAttribute);
    return byAttribute;
}

const std::array<const PresetField*, numPresetFields>& getPresetFieldsInApplyOrder()
{
    // Also built once, on first use. Every slot is filled because the steps cover
    // 0..numPresetFields-1, and applyPresetToParameters walks it from step 0 upward.
    static const auto inOrder = fieldsIndexedBy<numPresetFields> (&PresetField::applyStep);
    return inOrder;
}

const PresetField* findPresetField (const juce::String& parameterId)
{
    // Linear search comparing the ID with each row's text in declaration order. The first match
    // wins, an unknown ID gives nullptr, and the cost grows with the number of rows.
    for (const auto& field : presetFields)
        if (parameterId == field.id)
            return &field;
    return nullptr;
}
