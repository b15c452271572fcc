/*
 * Reads the matrix tables for the rest of the program: name lists in table order, IDs looked up by
 * index with out-of-range indices clamped, and a display scale chosen by matching text in a
 * target's parameter ID.
 */
#include "engine/sound/ModulationVocabulary.h"

#include <cstring>

namespace
{
const MatrixTarget& targetAt (int targetIndex)
{
    // Example: index 200 clamps to 126, "FX: Glow Mix", and -3 clamps to 0, "Off".
    return matrixTargets[static_cast<size_t> (juce::jlimit (0, numMatrixTargets - 1, targetIndex))];
}

bool contains (const char* text, const char* part) { return std::strstr (text, part) != nullptr; }
bool startsWith (const char* text, const char* prefix) { return std::strncmp (text, prefix, std::strlen (prefix)) == 0; }
} // namespace

juce::StringArray getMatrixSourceNames()
{
    juce::StringArray names;
    for (const auto* name : matrixSourceNames)
        names.add (name);
    return names;
}

juce::StringArray getMatrixTargetNames()
{
    juce::StringArray names;
    for (const auto& target : matrixTargets)
        names.add (target.displayName);
    return names;
}

juce::String getMatrixTargetId (int targetIndex)
{
    return targetAt (targetIndex).parameterId;
}

const MatrixRouteIds& getMatrixRouteIds (int routeIndex)
{
    return matrixRouteIds[static_cast<size_t> (juce::jlimit (0, numMatrixRoutes - 1, routeIndex))];
}

float modulationDepthScale (int targetIndex)
{
    // Matched case-sensitively and in this order: "env2Decay" and "lfo1Depth" are not time or
    // depth targets by these rules and keep the common scale.
    const char* id = targetAt (targetIndex).parameterId;

    // These are plain substring tests. "halmoBodyDecay" has a capital D, so it falls through to
    // the prefix test and gets 0.55. The ID "depth" (Main: Body) gets 0.36.
    if (contains (id, "attack") || contains (id, "decay") || contains (id, "release"))
        return 0.22f;
    if (startsWith (id, "halmoExciter") || startsWith (id, "halmoBody") || startsWith (id, "halmoString"))
        return 0.55f;
    if (contains (id, "depth"))
        return 0.36f;
    return 0.34f;
}
