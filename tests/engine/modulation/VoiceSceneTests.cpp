#include "engine/modulation/ModulationRoutes.h"
#include "engine/modulation/VoiceScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
namespace voicescenetests
{
namespace
{
// One texture input of a voice, as the render hands it to the texture lanes.
struct TextureInputField
{
    engine::TextureInputs bit;
    const char* name;
    float (*of) (const MacroScene& scene, const VoiceModOffsets& offsets);
};

namespace in = engine::textureInput;
const TextureInputField textureInputFields[] = {
    { in::aether, "aether", [] (const MacroScene& s, const VoiceModOffsets&) { return s.shapedAether; } },
    { in::drift, "drift", [] (const MacroScene& s, const VoiceModOffsets&) { return s.shapedDrift; } },
    { in::tone, "tone", [] (const MacroScene& s, const VoiceModOffsets&) { return s.shapedTone; } },
    { in::air, "air", [] (const MacroScene& s, const VoiceModOffsets&) { return s.shapedAir; } },
    { in::motion, "motion", [] (const MacroScene& s, const VoiceModOffsets&) { return s.shapedMotion; } },
    { in::body, "body", [] (const MacroScene& s, const VoiceModOffsets&) { return s.shapedBody; } },
    { in::space, "space", [] (const MacroScene& s, const VoiceModOffsets&) { return s.shapedSpace; } },
    { in::warmth, "warmth", [] (const MacroScene& s, const VoiceModOffsets&) { return s.shapedWarmth; } },
    { in::auraOffset, "aura offset", [] (const MacroScene&, const VoiceModOffsets& o) { return o.aura; } },
    { in::glowOffset, "glow offset", [] (const MacroScene&, const VoiceModOffsets& o) { return o.glow; } },
    { in::airOffset, "air offset", [] (const MacroScene&, const VoiceModOffsets& o) { return o.air; } },
    { in::normaliserOffset, "normaliser offset", [] (const MacroScene&, const VoiceModOffsets& o) { return o.textureNormaliser; } },
};

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

MacroScene sceneWithEveryMacroAt (float value)
{
    MacroScene scene;
    for (float* field : { &scene.shapedAether, &scene.shapedDrift, &scene.shapedTone, &scene.shapedMotion, &scene.shapedBody,
                          &scene.shapedWidth, &scene.shapedSpace, &scene.shapedAir, &scene.shapedWarmth, &scene.shapedGlow })
        *field = value;
    return scene;
}
} // namespace

// The texture lanes read a voice's texture inputs afresh each sample only where the call's voice
// routes can move them, and take every other one as the call's first sample left it. For each voice
// target, a voice whose only offset is on that target (any value, limits and NaN included) has every
// texture input outside textureInputsMovedBy (target) bit for bit as a voice without offsets; and
// each input it names does move for some value, so the lanes read nothing they need not.
TEST (VoiceScene, EachVoiceTargetMovesOnlyTheTextureInputsItNames)
{
    MacroSceneInputs inputs;
    inputs.aether = 0.35f;
    inputs.drift = 0.25f;
    inputs.tone = inputs.motion = inputs.depth = inputs.width = inputs.space = inputs.air = inputs.warmth = 0.5f;
    inputs.morphMode = 3;
    const MacroScene scenes[] = { deriveMacroScene (inputs), sceneWithEveryMacroAt (0.0f), sceneWithEveryMacroAt (-0.0f),
                                  sceneWithEveryMacroAt (1.0f), sceneWithEveryMacroAt (0.5f) };
    const float values[] = { -1.0f, -0.37f, -0.0f, 0.0f, 1e-7f, 0.61f, 1.0f, 2.5f, -7.0f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() };

    int voiceTargets = 0;
    for (int target = 0; target < VoiceModOffsets::numTargets; ++target)
    {
        if (! engine::isVoiceTarget (target))
            continue;
        ++voiceTargets;
        const engine::TextureInputs named = engine::textureInputsMovedBy (target);
        engine::TextureInputs moved = 0;
        for (const auto& scene : scenes)
        {
            VoiceModOffsets still;
            engine::limitAndDeriveOffsets (still);
            const MacroScene stillScene = engine::voiceSceneFor (scene, still);
            for (float value : values)
            {
                VoiceModOffsets routed;
                routed.target[(size_t) target] = value;
                engine::limitAndDeriveOffsets (routed);
                const MacroScene routedScene = engine::voiceSceneFor (scene, routed);
                for (const auto& field : textureInputFields)
                {
                    if (sameBits (field.of (routedScene, routed), field.of (stillScene, still)))
                        continue;
                    moved |= field.bit;
                    EXPECT_NE (named & field.bit, 0u) << "target " << target << " at " << value << " moves the " << field.name;
                }
            }
        }
        EXPECT_EQ (moved, named) << "target " << target << " names inputs it never moves";
    }
    EXPECT_EQ (voiceTargets, 56);

    // The call's routes move what their targets move together.
    RouteList routes;
    routes.routes[0] = { engine::sourceLfo1, VoiceModOffsets::mainSpace, 0.5f };
    routes.routes[1] = { engine::sourceRnd1, VoiceModOffsets::mainWarmth, -0.2f };
    routes.routes[2] = { engine::sourceLfo1, VoiceModOffsets::firstStringTarget, 0.7f };
    routes.count = 3;
    EXPECT_EQ (engine::textureInputsMovedBy (routes), in::space | in::auraOffset | in::warmth | in::glowOffset);
    EXPECT_EQ (engine::textureInputsMovedBy (RouteList {}), 0u);
}
} // namespace voicescenetests
} // namespace
