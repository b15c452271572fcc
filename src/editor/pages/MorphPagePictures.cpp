/*
 * Turns raw parameter values into a body type and a variant, looks their names and colours up in
 * fixed 7-by-7 tables, and reduces the voice records to one glow and one tone. The layout helpers
 * chain: pictureBox places a section's box, innerArea insets it, and bodyModelColumns, materialBar
 * and dustDot place shapes inside that inner area. bodyShape sizes the body within the body
 * column, and bodySilhouette outlines it. Every function is a pure computation with no shared
 * state, so the only ordering is that each rectangle feeds the next.
 */
#include "editor/pages/MorphPagePictures.h"

#include "editor/RoundDrawing.h"

#include <array>
#include <cmath>

namespace bodypictures
{
namespace
{
using rounddrawing::clampSafe;

// Clamps any int to a table index, so an out-of-range type reads the nearest end row instead of
// running past the array: -3 gives 0 and 9 gives 6.
size_t typeSlot (int type) { return static_cast<size_t> (juce::jlimit (0, numBodyTypes - 1, type)); }
size_t variantSlot (int variant) { return static_cast<size_t> (juce::jlimit (0, numVariants - 1, variant)); }

// Indexed by body type. The switch in bodySilhouette relies on this order: 2 is METAL, 4 is HOLLOW
// and 6 is CRYSTAL.
constexpr std::array<const char*, numBodyTypes> materialNames {
    "WOOD", "GLASS", "METAL", "HYBRID", "HOLLOW", "DARK BODY", "CRYSTAL"
};

// One row per body type and one column per variant, read as variantNames[type][variant].
constexpr std::array<std::array<const char*, numVariants>, numBodyTypes> variantNames { {
    { "THIN SPRUCE", "SOFT WOOD", "MEDIUM WOOD", "HARDWOOD", "DENSE BODY", "AGED WOOD", "CRACKED WOOD" },
    { "FROSTED", "THIN GLASS", "CLEAR GLASS", "BELL GLASS", "CRYSTAL RIM", "ICY PLATE", "SHATTERED" },
    { "DULL PLATE", "BRONZE", "STEEL", "THIN SHEET", "HEAVY PLATE", "RUSTED", "STRESSED" },
    { "WOOD LEAN", "GLASS LEAN", "METAL LEAN", "BALANCED", "HOLLOW MIX", "DARK MIX", "CRYSTAL MIX" },
    { "SMALL CAVITY", "BOX", "BOWL", "TUBE", "DEEP HOLLOW", "OPEN SHELL", "CAVE" },
    { "SMOKED", "SOFT DARK", "MUTED", "BLACK WOOD", "ABSORBED", "DEEP SHADE", "VOID BODY" },
    { "FROSTED", "CLEAR", "PRISM", "LATTICE", "BELL", "BRIGHT EDGE", "ALIEN CRYSTAL" },
} };

// ARGB values with alpha FF, so every body colour is opaque.
constexpr std::array<juce::uint32, numBodyTypes> bodyColours {
    0xFFDD8E4A, 0xFFC7E0E0, 0xFFD6BE8E, 0xFFE2A574, 0xFFC28452, 0xFF926C5C, 0xFFDEE2CE
};
} // namespace

int bodyType (float rawMorphMode) noexcept
{
    // Clamped before rounding, so 2.6 gives 3 and 9.0 gives 6.
    return juce::roundToInt (clampSafe (rawMorphMode, 0.0f, static_cast<float> (numBodyTypes - 1)));
}

int variantIndex (float variantValue) noexcept
{
    // Scaling by 6 gives seven evenly spaced steps: 0.5 gives 3.0, which is 3; 0.6 gives 3.6,
    // which is 4. Values above 1 hold at 6.
    return juce::roundToInt (clampSafe (6.0f * variantValue, 0.0f, static_cast<float> (numVariants - 1)));
}

juce::String materialName (int type) { return materialNames[typeSlot (type)]; }

juce::String variantName (int type, int variant) { return variantNames[typeSlot (type)][variantSlot (variant)]; }

juce::String bodyNameText (int type, int variant) { return materialName (type) + " / " + variantName (type, variant); }

juce::Colour bodyColour (int type) { return juce::Colour (bodyColours[typeSlot (type)]); }

VoiceLight voiceLight (const VoiceDisplayRecord* records, size_t count) noexcept
{
    // Starting at zero means that a count of 0, or records that are neither active nor released,
    // return {0, 0}.
    float glow = 0.0f, tone = 0.0f, age = 0.0f;

    for (size_t i = 0; i < count; ++i)
    {
        const auto& r = records[i];
        if (! (r.active || r.released))
            continue;

        // The weights sum to 1. For example, amp 0.8, filter 0.5 and resonance 0 give 0.576 + 0.09
        // = 0.666.
        const auto level = clampSafe (r.ampEnv * 0.72f + r.filterEnv * 0.18f + r.resonanceEnv * 0.10f, 0.0f, 1.0f);

        // Strict greater-than keeps the first of equal levels. The tone and age are taken from the
        // same record as the winning level.
        if (level > glow)
        {
            glow = level;
            tone = clampSafe (r.brightnessEnv * 0.58f + r.filterEnv * 0.28f + r.filterFollower * 0.14f, 0.0f, 1.0f);
            age = r.released ? r.releaseAge : r.age;
        }
    }

    // Only the glow fades with age. Its factor is 1.0 at age 0 and sinks toward 0.45; at age 1,
    // exp(-2.9) ≈ 0.055 gives about 0.48.
    return { clampSafe (glow * (0.45f + 0.55f * std::exp (-2.9f * age)), 0.0f, 1.0f), tone };
}

juce::Rectangle<float> pictureBox (juce::Rectangle<int> section) noexcept
{
    // Leaves room for the title: 16 plus the height minus 28, held within 0..32. A section 40 high
    // gets a top of 28, and one 60 or more high gets 48. The box height stays 104 whatever the
    // section height.
    const auto top = 16 + juce::jmin (juce::jmax (section.getHeight() - 28, 0), 32);
    return { static_cast<float> (section.getX() + 20), static_cast<float> (section.getY() + top),
             static_cast<float> (juce::jmax (section.getWidth() - 40, 0)), 104.0f };
}

juce::Rectangle<float> innerArea (juce::Rectangle<float> box) noexcept
{
    // Insets 10 px at each side and 8 px at top and bottom, with sizes never negative.
    return { box.getX() + 10.0f, box.getY() + 8.0f, juce::jmax (box.getWidth() - 20.0f, 0.0f), juce::jmax (box.getHeight() - 16.0f, 0.0f) };
}

BodyModelColumns bodyModelColumns (juce::Rectangle<float> inner) noexcept
{
    const auto x = inner.getX(), y = inner.getY(), w = inner.getWidth(), h = inner.getHeight();

    // The smallest of the full width, 42 % of it, and 190. A width of 300 gives 126; a width of
    // 600 hits the 190 cap.
    const auto leftWidth = juce::jmin (w, w * 0.42f, 190.0f);
    // The gap shrinks when space runs out, so the two columns never exceed the width.
    const auto gap = juce::jmin (w - leftWidth, 8.0f);

    const auto nameHeight = juce::jmin (h, 24.0f);
    const auto rest = h - nameHeight;
    // A band of up to 12 px at the bottom of the space under the name. The track sits 3 px into it
    // and is 6 px shorter. With h = 88: name 24, rest 64, track at y + 79, 6 high.
    const auto barBand = juce::jmin (rest, 12.0f);

    return { { x, y, leftWidth, nameHeight },
             { x, y + nameHeight + rest - barBand + 3.0f, leftWidth, juce::jmax (barBand - 6.0f, 0.0f) },
             { x + leftWidth + gap, y, w - leftWidth - gap, h } };
}

BodyShape bodyShape (juce::Rectangle<float> bodyArea, float size, float thickness, float density, float drive, float glow) noexcept
{
    // Width with size 0.5 and glow 0 is 0.44 of the column width; the glow swells the width and
    // height slightly.
    return { bodyArea.getCentre(),
             (0.32f + 0.24f * size + 0.026f * glow) * bodyArea.getWidth(),
             (0.3f + 0.22f * thickness + 0.018f * glow) * bodyArea.getHeight(),
             1.3f + 2.2f * density + 0.8f * drive + 0.35f * glow };
}

juce::Path bodySilhouette (int type, const BodyShape& shape)
{
    const auto cx = shape.centre.x, cy = shape.centre.y, W = shape.width, H = shape.height;
    juce::Path path;

    // Any type other than 2, 4 and 6 (wood, glass, hybrid, dark) falls to the ellipse.
    switch (juce::jlimit (0, numBodyTypes - 1, type))
    {
        case 4:
            // Hollow gets an empty path.
            break;

        case 6:
            // Points alternate between the outer radius (even l) and the inner radius. Subtracting
            // halfPi puts the first point straight above the centre.
            for (int l = 0; l < 8; ++l)
            {
                const auto a = juce::MathConstants<float>::twoPi * static_cast<float> (l) / 8.0f - juce::MathConstants<float>::halfPi;
                const auto outer = l % 2 == 0;
                const juce::Point<float> p (cx + std::cos (a) * (outer ? 0.54f : 0.38f) * W,
                                            cy + std::sin (a) * (outer ? 0.5f : 0.37f) * H);
                if (l == 0)
                    path.startNewSubPath (p);
                else
                    path.lineTo (p);
            }
            path.closeSubPath();
            break;

        case 2:
            // The top edge rises from -0.34 H at the left to -0.44 H at the right, and the bottom
            // edge mirrors it, so the plate leans.
            path.startNewSubPath (cx - 0.52f * W, cy - 0.34f * H);
            path.lineTo (cx + 0.45f * W, cy - 0.44f * H);
            path.lineTo (cx + 0.52f * W, cy + 0.32f * H);
            path.lineTo (cx - 0.45f * W, cy + 0.44f * H);
            path.closeSubPath();
            break;

        default:
            path.addEllipse (cx - W / 2.0f, cy - H / 2.0f, W, H);
            break;
    }

    return path;
}

juce::Rectangle<float> materialBar (juce::Rectangle<float> inner, int n, float value, float glow) noexcept
{
    // Five bars and four 8 px gaps share the width. A width of 232 gives bars 40 wide, with bar n
    // starting at x + n * 48.
    const auto m = (inner.getWidth() - 32.0f) / 5.0f;
    // 14 % of the height at value 0 and 82 % at value 1, plus up to 3.5 % more at full glow. The
    // top moves and the bottom stays fixed.
    const auto height = (0.14f + 0.68f * value + 0.035f * glow * value) * inner.getHeight();
    return { inner.getX() + static_cast<float> (n) * (m + 8.0f), inner.getBottom() - 14.0f - height, m, height };
}

juce::Rectangle<float> dustDot (juce::Rectangle<float> inner, int n, float amount) noexcept
{
    // A scatter hash: the fractional parts of large multiples of a sine. Worked in double so the
    // positions do not depend on how a compiler rounds the float arithmetic.
    const auto a = 17.37 * n + 31.0 * static_cast<double> (amount);
    // fmod followed by abs keeps px and py within 0..1, so each square's corner lands inside the
    // inner area. The square may still overhang the right or bottom edge by its side.
    const auto px = std::abs (std::fmod (4387.3 * std::sin (a), 1.0));
    const auto py = std::abs (std::fmod (2397.1 * std::sin (1.7 * a), 1.0));
    // The side runs from 0.8 px at amount 0 to 2.8 px at amount 1.
    const auto side = 0.8f + 2.0f * amount;

    return { inner.getX() + inner.getWidth() * static_cast<float> (px), inner.getY() + inner.getHeight() * static_cast<float> (py),
             side, side };
}
} // namespace bodypictures
