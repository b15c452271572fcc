/*
 * Tests the preset text format. Writing a record must produce the golden document exactly. Reading
 * clamps morph mode and the route fields and zeroes the retired LFO masks, while every other value
 * must survive a write and a read bit for bit. Texts that are malformed, oversized, carry a
 * document type or have a wrong root are refused. The helpers build a record with every field off
 * its default, and wrap attribute text in a one-element document read under the mustBePreset rule.
 * Reading clamps only those few fields; the other values are held in range later, when they are
 * applied to parameters.
 */
#include "presets/GoldenPresetText.h"
#include "presets/PresetFile.h"
#include "presets/RecordComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace presetfiletests
{
namespace
{
// These limits are the expected results for texts beyond range. A finite float text too large for
// a float reads as ±floatMax, and seed texts beyond int64 saturate at its bounds.
constexpr auto floatMax = std::numeric_limits<float>::max();
constexpr auto int64Max = std::numeric_limits<juce::int64>::max();
constexpr auto int64Min = std::numeric_limits<juce::int64>::min();

// Every field away from its default, and floats with all mantissa bits in use across a wide span
// of magnitudes, so that both the fixed and the scientific text forms have to round-trip.
PresetRecord recordAwayFromDefaults()
{
    const PresetRecord defaults;
    PresetRecord record;
    // The fixed seed makes the record, and any failure, repeat from run to run.
    juce::Random random (17);

    // The name mixes multi-byte UTF-8 characters, a tab, markup characters and CR LF, all of which
    // the writer must escape and the reader restore.
    record.name = juce::String (juce::CharPointer_UTF8 ("Gl\xc3\xbc\x68 \xe2\x98\x85\t<&>\r\nline two"));
    // Both quote kinds must survive inside an attribute value.
    record.category = "Cat \"Q\" 'x'";
    record.seed = int64Max;

    for (const auto& field : getPresetFields())
    {
        switch (field.kind)
        {
            case PresetFieldKind::number:
            {
                // The mantissa lies in [1, 2) and the exponent in -40..39, giving magnitudes from
                // about 1e-12 to 1e12 that need both text forms.
                const float mantissa = 1.0f + random.nextFloat();
                const float sign = random.nextBool() ? -1.0f : 1.0f;
                field.numberIn (record) = sign * std::ldexp (mantissa, random.nextInt ({ -40, 40 }));
                break;
            }
            // Route amounts stay within -1..1, so the reading clamp leaves them as written.
            case PresetFieldKind::routeAmount: field.numberIn (record) = random.nextFloat() * 2.0f - 1.0f; break;
            case PresetFieldKind::toggle: field.toggleIn (record) = ! field.toggleIn (defaults); break;
            // The modulo keeps sources within 0..27 and targets within 0..126, the ranges that
            // reading clamps to. For example, a default source of 0 becomes 5.
            case PresetFieldKind::routeSource: field.integerIn (record) = (field.integerIn (defaults) + 5) % 28; break;
            case PresetFieldKind::routeTarget: field.integerIn (record) = (field.integerIn (defaults) + 17) % 127; break;
            case PresetFieldKind::wholeNumber:
            // -3d - 11 never equals d for an integer d, and it is negative for any d of 0 or more
            // (0 gives -11). These values read back unclamped, which shows that only morphMode is
            // held in range.
            case PresetFieldKind::choice: field.integerIn (record) = -3 * field.integerIn (defaults) - 11; break;
        }
    }

    // A value inside 0..6 is chosen because reading would clamp anything outside it.
    record.morphMode = 5; // the one integer read back within a range

    for (const auto& field : getPresetFields())
        EXPECT_NE (field.parameterValueIn (record), field.parameterValueIn (defaults)) << field.id;

    return record;
}

juce::String presetDocument (const juce::String& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QUORANE_HALMO_PRESET " + attributes + "/>";
}

PresetRecord readDocument (const juce::String& attributes)
{
    // A failed read records a test failure and returns a default record, so the calling test can
    // still run to its end.
    const auto record = readPresetText (presetDocument (attributes), PresetRootTag::mustBePreset);
    EXPECT_TRUE (record.has_value()) << attributes;
    return record.value_or (PresetRecord {});
}
} // namespace

TEST (PresetFile, WritesTheGoldenDocument)
{
    const auto record = goldenPresetRecord();
    EXPECT_EQ (writePresetText (record), goldenPresetText());

    // The tree keeps the kinds: the text of a float is that of the widened double.
    const auto tree = createPresetValueTree (record);
    EXPECT_EQ (tree.getType().toString(), "QUORANE_HALMO_PRESET");
    EXPECT_EQ (tree.getNumProperties(), 242);
    EXPECT_EQ (tree.getNumChildren(), 0);
    // Each kind keeps its own variant type: floats as doubles, integers as ints, toggles as bools,
    // and the 64-bit seed as text.
    EXPECT_TRUE (tree["aether"].isDouble());
    EXPECT_TRUE (tree["morphMode"].isInt());
    EXPECT_TRUE (tree["chorus"].isBool());
    EXPECT_TRUE (tree["seed"].isString());
}

TEST (PresetFile, GoldenDocumentReadsBackWithTheReadingClamps)
{
    auto expected = goldenPresetRecord();
    // The golden document holds out-of-range values in these fields, and reading clamps them, for
    // example route amounts to ±1 and the first route's source to 27.
    expected.morphMode = 6;
    expected.lfo1Target = 0;
    expected.routeSources[0] = 27;
    expected.routeTargets[0] = 126;
    expected.routeAmounts[0] = 1.0f;
    expected.routeAmounts[1] = -1.0f;

    const auto read = readPresetText (goldenPresetText(), PresetRootTag::mustBePreset);
    ASSERT_TRUE (read.has_value());
    expectSameRecord (*read, expected);
}

TEST (PresetFile, EveryValueSurvivesWritingAndReadingBitForBit)
{
    auto record = recordAwayFromDefaults();
    const auto read = readPresetText (writePresetText (record), PresetRootTag::mustBePreset);
    ASSERT_TRUE (read.has_value());

    // The retired masks always read back as 0, so the expected record is adjusted before the
    // comparison.
    record.lfo1Target = 0;
    record.lfo2Target = 0;
    expectSameRecord (*read, record);

    record.seed = int64Min;
    // This path goes through the value tree directly, checking the opposite seed limit without any
    // text in between.
    EXPECT_EQ (readPresetFromValueTree (createPresetValueTree (record)).seed, int64Min);
}

TEST (PresetFile, ReadsEachValueAsItsKindAndRangeSay)
{
    const PresetRecord defaults;
    const struct
    {
        const char* attribute;
        const char* text;
        float expected;
    } cases[] = {
        { "morphMode", "12", 6.0f },
        { "morphMode", "-3", 0.0f },
        { "matrix1Source", "40", 27.0f },
        { "matrix1Source", "-1", 0.0f },
        { "matrix1Target", "300", 126.0f },
        { "matrix1Amount", "2.5", 1.0f },
        { "matrix1Amount", "-7", -1.0f },
        { "unisonVoices", "40", 40.0f },     // held in range only when applied
        { "cutoff", "99999", 99999.0f },     // likewise
        { "cutoff", "1e300", floatMax },     // finite: the largest float, the range's top when applied
        { "cutoff", "-1e300", -floatMax },
        { "cutoff", "nan", defaults.cutoff }, // not a number: as if missing
        { "cutoff", "-NaN", defaults.cutoff },
        { "cutoff", "inf", defaults.cutoff },
        { "cutoff", "-inf", defaults.cutoff },
        { "cutoff", "1e999", defaults.cutoff },
        { "matrix2Amount", "nan", defaults.routeAmounts[1] },
        { "cutoff", "abc", 0.0f },           // present: its text converts, whatever it holds
        { "chorus", "0", 0.0f },
        { "infinite", "1", 1.0f },
        { "lfo1Target", "9", 0.0f },         // retired masks always read 0
        { "lfo2Target", "3", 0.0f },
    };

    // Each case reads a document with one attribute, so every other field keeps its default. A
    // text of "1e300" reads as floatMax, an overflowing "1e999" counts as missing, and a present
    // "abc" converts to 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attribute) + "=" + c.text);
        const auto record = readDocument (juce::String (c.attribute) + "=\"" + c.text + "\"");
        EXPECT_EQ (findPresetField (c.attribute)->parameterValueIn (record), c.expected);
    }
}

TEST (PresetFile, ReadsTheSeedAsSignedDecimalText)
{
    const struct
    {
        const char* text;
        juce::int64 expected;
    } cases[] = {
        { "-42", -42 },
        { "  +7", 7 },
        { "12abc", 12 },
        { "abc", 0 },
        { "", 0 },
        { "9223372036854775807", int64Max },
        { "9223372036854775808", int64Max },
        { "99999999999999999999", int64Max },
        { "-9223372036854775808", int64Min },
        { "-99999999999999999999", int64Min },
    };

    // Leading spaces and a plus sign are accepted, trailing text is ignored, and digits beyond the
    // int64 range saturate at int64Max or int64Min.
    for (const auto& c : cases)
        EXPECT_EQ (readDocument ("seed=\"" + juce::String (c.text) + "\"").seed, c.expected) << c.text;
}

TEST (PresetFile, MissingAttributesReadAsTheDefaultSoundInUser)
{
    // A document with no attributes gives the default sound, with its category read as "User".
    PresetRecord expected;
    expected.category = "User";
    expectSameRecord (readDocument (""), expected);

    // Present but empty texts are kept: the folder scan names such a preset after its file.
    const auto empty = readDocument ("name=\"\" category=\"\"");
    EXPECT_TRUE (empty.name.isEmpty());
    EXPECT_TRUE (empty.category.isEmpty());
}

TEST (PresetFile, OrderExtraAttributesAndContentDoNotChangeWhatIsRead)
{
    const auto plain = readDocument ("name=\"A\" cutoff=\"500.0\" matrix3Amount=\"-0.5\"");

    // This version adds single quotes, an unknown attribute, a child element, text and a comment;
    // none of them may change the values read from the root.
    const auto reordered = readPresetText ("<QUORANE_HALMO_PRESET matrix3Amount='-0.5' unknown=\"7\"\n   cutoff=\"500.0\" name=\"A\">"
                                           "<child cutoff=\"1\"/>text<!-- note --></QUORANE_HALMO_PRESET>",
                                           PresetRootTag::mustBePreset);
    ASSERT_TRUE (reordered.has_value());
    expectSameRecord (*reordered, plain);

    // Nesting far deeper than any recursive descent could take is never parsed.
    const auto deep = "<QUORANE_HALMO_PRESET cutoff=\"500.0\">" + juce::String::repeatedString ("<a>", 200000);
    const auto deepRecord = readPresetText (deep, PresetRootTag::mustBePreset);
    // The root's attributes are still read, even though the nested elements are never closed.
    ASSERT_TRUE (deepRecord.has_value());
    EXPECT_EQ (deepRecord->cutoff, 500.0f);
}

TEST (PresetFile, RefusesTextsThatAreNotPresets)
{
    const auto golden = goldenPresetText();
    // Pads the golden text with trailing spaces up to the given length.
    const auto paddedTo = [&golden] (int bytes) { return golden + juce::String::repeatedString (" ", bytes - golden.length()); };

    const struct
    {
        const char* what;
        juce::String text;
        PresetRootTag rootTag;
        bool accepted;
    } cases[] = {
        { "another root", "<OTHER_PRESET cutoff=\"100\"/>", PresetRootTag::mustBePreset, false },
        { "another root, scanning", "<OTHER_PRESET cutoff=\"100\"/>", PresetRootTag::anyAccepted, true },
        { "root tag in other letter case", "<quorane_halmo_preset/>", PresetRootTag::mustBePreset, false },
        { "not XML", "cutoff=100", PresetRootTag::anyAccepted, false },
        { "empty", "", PresetRootTag::anyAccepted, false },
        { "cut short after an attribute", golden.upToLastOccurrenceOf ("glowMix=\"0.239999994635582\"", true, false),
          PresetRootTag::anyAccepted, false },
        { "trailing white space", golden + "\r\n \t\r\n", PresetRootTag::mustBePreset, true },
        { "at the size limit", paddedTo (maxPresetTextBytes), PresetRootTag::mustBePreset, true },
        { "one byte over", paddedTo (maxPresetTextBytes + 1), PresetRootTag::mustBePreset, false },
        { "document type", "<!DOCTYPE QUORANE_HALMO_PRESET [<!ENTITY big \"x\">]><QUORANE_HALMO_PRESET name=\"&big;\"/>",
          PresetRootTag::mustBePreset, false },
        { "external document type", "<?xml version=\"1.0\"?><!DOCTYPE QUORANE_HALMO_PRESET SYSTEM \"/dev/zero\"><QUORANE_HALMO_PRESET/>",
          PresetRootTag::anyAccepted, false },
        { "entity declaration", "<QUORANE_HALMO_PRESET name=\"x\"/><!ENTITY big \"x\">", PresetRootTag::anyAccepted, false },
        { "lower-case document type", "<!doctype x><QUORANE_HALMO_PRESET/>", PresetRootTag::anyAccepted, false },
    };

    // Only acceptance is checked. anyAccepted lets a foreign root through, but it still refuses
    // non-XML, empty or truncated text, and any document type or entity declaration.
    for (const auto& c : cases)
        EXPECT_EQ (readPresetText (c.text, c.rootTag).has_value(), c.accepted) << c.what;
}
} // namespace presetfiletests
} // namespace
