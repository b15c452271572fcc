#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The main view's macro knobs and effect toggles, one row each: construction, binding and layout
// all read these rows, so a control's caption, parameter and place are written once.
namespace mainview
{
struct DesignBounds
{
    int x, y, width, height;

    juce::Rectangle<int> toRectangle() const { return { x, y, width, height }; }
};

struct MacroKnobRow
{
    const char* caption;
    juce::uint32 accent;
    const char* parameterId;
    DesignBounds bounds;
};

// In the editor's macroKnobs order. The big knobs stand on a 98 px pitch from x 256, raised in an
// arch; the small ones sit on centres 98 px apart from x 345 (GLOW) to 835 (GLASS).
inline constexpr std::array<MacroKnobRow, 13> macroKnobRows { {
    { "TONE",      0xFFDDAD5C, "tone",            { 256, 430, 80, 100 } },
    { "BODY",      0xFFD8A95A, "motion",          { 354, 420, 80, 100 } },
    { "DAMP",      0xFF9A5924, "depth",           { 452, 410, 80, 100 } },
    { "WIDTH",     0xFF135656, "width",           { 550, 402, 80, 100 } },
    { "SPACE",     0xFFAF6529, "space",           { 648, 410, 80, 100 } },
    { "AIR",       0xFFD6CEB3, "air",             { 746, 420, 80, 100 } },
    { "WARMTH",    0xFFDDAD5C, "warmth",          { 844, 430, 80, 100 } },
    { "CHORUS",    0xFFECA056, "chorusAmount",    { 407, 508, 72, 82 } },
    { "ENSEMBLE",  0xFFD9944F, "ensembleAmount",  { 505, 500, 72, 82 } },
    { "DIMENSION", 0xFFECA056, "dimensionAmount", { 603, 500, 72, 82 } },
    { "REVERB",    0xFFE29952, "reverbAmount",    { 701, 508, 72, 82 } },
    { "GLASS",     0xFFD6CEB3, "sparkleAmount",   { 799, 514, 72, 82 } },
    { "GLOW",      0xFFD8A95A, "glowAmount",      { 309, 514, 72, 82 } },
} };

struct EffectToggleRow
{
    const char* text;
    const char* parameterId;
    DesignBounds bounds;
};

// In the editor's effectToggles order: HOLD and SUSTAIN under INSPIRE and EVOLVE on the left, the
// four effect switches in the right column.
inline constexpr std::array<EffectToggleRow, 6> effectToggleRows { {
    { "HOLD",      "infinite",  { 42, 634, 92, 25 } },
    { "SUSTAIN",   "breathe",   { 42, 667, 92, 25 } },
    { "CHORUS",    "chorus",    { 954, 568, 184, 25 } },
    { "ENSEMBLE",  "ensemble",  { 954, 601, 184, 25 } },
    { "DIMENSION", "dimension", { 954, 634, 184, 25 } },
    { "REVERB",    "reverb",    { 954, 667, 184, 25 } },
} };

inline constexpr std::array<const char*, 8> tabTexts { "Main", "Exciter", "Body", "String", "Motion", "Fx", "Matrix", "Presets" };
inline constexpr std::array<const char*, 4> modeButtonTexts { "FULL", "OPTIMAL", "CPU SAVER", "ULTRA SAVER" };

// The title, and the line under it; the About card and the file dialogs' titles show both.
inline constexpr const char* productName = "Quorane Halmo";
inline constexpr const char* productSubtitle = "Physically modelled strings: plucked, struck and bowed";
} // namespace mainview
