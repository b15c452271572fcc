#include "core/PluginProcessor.h"
#include "engine/sound/ModulationVocabulary.h"
#include "support/ParameterDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
namespace modulationpreviewtests
{
// The editor's preview of the matrix, from the parameter tree and the engine's published display.
namespace
{
constexpr int keyTrackSource = 13;
constexpr int reverbMix = 118;
} // namespace

TEST (ModulationPreview, ReadsTheTreeAndTheDisplay)
{
    auto processor = std::make_unique<QuoraneHalmoAudioProcessor>();
    auto& p = *processor;
    testsupport::setParametersToDefaults (p);

    EXPECT_EQ (p.getModulatedDisplayOffset (""), 0.0f);
    EXPECT_EQ (p.getModulatedDisplayOffset ("noSuchParameter"), 0.0f);
    EXPECT_EQ (p.getModulatedDisplayOffset ("reverbMix"), 0.0f); // no default route targets it

    // The layout's defaults: LFO 1 x 0.3 and Brightness Env x 0.16 on the sympathetic string, with
    // no voice sounding.
    const auto lfo1Now = [&p]
    {
        const double t = juce::Time::getMillisecondCounterHiRes() / 1000.0;
        const double rate = p.parameters.getRawParameterValue ("lfo1Rate")->load();
        const double cycles = rate * t;
        return std::sin (juce::MathConstants<double>::twoPi * (cycles - std::floor (cycles)));
    };
    const double before = lfo1Now();
    const float offset = p.getModulatedDisplayOffset ("halmoStringSympathetic");
    const double after = lfo1Now();
    EXPECT_NEAR (offset, 0.55 * 0.3 * 0.5 * (before + after), 0.55 * 0.3 * 0.5 * std::abs (after - before) + 1e-4);

    // Key Track of one voice on note 84 and on note 48.
    for (int r = 0; r < numMatrixRoutes; ++r)
        p.setParameterValue (getMatrixRouteIds (r).target, 0.0f);
    p.setParameterValue ("matrix1Source", (float) keyTrackSource);
    p.setParameterValue ("matrix1Target", (float) reverbMix);
    p.setParameterValue ("matrix1Amount", 1.0f);
    const float scale = modulationDepthScale (reverbMix);
    p.engine.voiceDisplay[3].active = 1;
    p.engine.voiceDisplay[3].note = 84;
    EXPECT_NEAR (p.getModulatedDisplayOffset ("reverbMix"), std::min (0.85f, 0.5f * scale), 1e-6f);
    p.engine.voiceDisplay[3].note = 48;
    EXPECT_EQ (p.getModulatedDisplayOffset ("reverbMix"), 0.0f);

    // Many strong routes on one target stay within 0.85; a tiny amount adds nothing.
    for (int r = 0; r < numMatrixRoutes; ++r)
    {
        const auto& ids = getMatrixRouteIds (r);
        p.setParameterValue (ids.source, 25.0f); // "Macro Warmth"
        p.setParameterValue (ids.target, (float) reverbMix);
        p.setParameterValue (ids.amount, r == 0 ? 0.0004f : -1.0f);
    }
    p.setParameterValue ("warmth", 1.0f);
    EXPECT_EQ (p.getModulatedDisplayOffset ("reverbMix"), -0.85f);
}
} // namespace modulationpreviewtests
} // namespace
