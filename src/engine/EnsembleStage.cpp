#include "core/PluginProcessor.h"

#include "engine/EffectsFrame.h"
#include "engine/EnsembleStage.h"

#include <algorithm>
#include <cmath>

namespace effects
{
EnsembleControls ensembleTargets (const PresetRecord& settings, const FxOffsets& offsets, float amount, bool on,
                                  const EnsembleControls& smoothed) noexcept
{
    EnsembleControls t = smoothed;
    t.mix = on ? std::min (0.72f, modulated (settings.ensembleMix, 0.35f, offsets[fx::ensembleMix]) * (0.3f + 0.7f * amount)) : 0.0f;
    if (on || smoothed.mix > 0.0001f)
    {
        t.rate = clampTo (settings.ensembleRate * std::exp2 (offsets[fx::ensembleRate]), 0.01f, 1.2f);
        t.depth = clamp01 ((0.35f + 0.65f * amount) * settings.ensembleDepth + 0.35f * offsets[fx::ensembleDepth]);
        t.spread = modulated (settings.ensembleSpread, 0.35f, offsets[fx::ensembleSpread]);
    }
    return t;
}
} // namespace effects

bool QuoraneHalmoAudioProcessor::runEnsemble (float*, float*, int, const effects::EnsembleControls&, bool)
{
    return false;
}
