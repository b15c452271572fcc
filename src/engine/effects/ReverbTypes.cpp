/*
 * Holds the six reverb types' rows and turns a type's row with the size and damp settings into the
 * framework reverb's parameters.
 */
#include "engine/effects/ReverbTypes.h"

namespace
{
// Rows follow reverbtype's order, Room to Cloud; Room to Plate have no pre-delay modulation (last
// two fields zero).
constexpr ReverbTypeRow reverbTypeRows[] = {
    { 0.18f, 0.62f, 0.42f, 0.88f, 0.72f, 3.5f, 110.0f, 9000.0f, 0.92f, 0.0f, 0.0f },    // Room
    { 0.38f, 0.78f, 0.32f, 0.78f, 0.90f, 11.0f, 90.0f, 11500.0f, 0.96f, 0.0f, 0.0f },   // Chamber
    { 0.62f, 0.98f, 0.25f, 0.72f, 1.0f, 26.0f, 70.0f, 10500.0f, 1.0f, 0.0f, 0.0f },     // Hall
    { 0.52f, 0.90f, 0.08f, 0.52f, 0.94f, 7.0f, 180.0f, 15000.0f, 0.98f, 0.0f, 0.0f },   // Plate
    { 0.82f, 0.995f, 0.38f, 0.84f, 1.0f, 44.0f, 55.0f, 8200.0f, 1.02f, 0.45f, 0.035f }, // Cathedral
    { 0.74f, 0.995f, 0.16f, 0.62f, 1.0f, 58.0f, 105.0f, 13500.0f, 1.04f, 4.5f, 0.07f }, // Cloud
};
} // namespace

const ReverbTypeRow& reverbTypeRow (int reverbType) noexcept
{
    // An index out of range takes the nearest end: 7 gives Cloud, -1 gives Room.
    return reverbTypeRows[juce::jlimit (0, 5, reverbType)];
}

void applyReverbType (juce::Reverb::Parameters& parameters, const ReverbTypeRow& row, float size, float damp) noexcept
{
    const float s = juce::jlimit (0.0f, 1.0f, size);
    const float p = juce::jlimit (0.0f, 1.0f, damp);
    // Hall at size 0.5: 0.62 + (0.98 - 0.62) * 0.5 = 0.80, inside 0.18..0.995.
    parameters.roomSize = juce::jlimit (0.18f, 0.995f, row.roomAtSizeZero + (row.roomAtSizeOne - row.roomAtSizeZero) * s);
    parameters.damping = juce::jlimit (0.05f, 0.9f, row.dampingAtZero + (row.dampingAtOne - row.dampingAtZero) * p);
    parameters.width = row.width;
    parameters.wetLevel = 1.0f;
    parameters.freezeMode = 0.0f;
}
