#include "presets/PresetFile.h"

#include "core/PresetFields.h"
#include "core/XmlFromOutside.h"
#include "engine/sound/ModulationVocabulary.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier nameAttribute { "name" };
const juce::Identifier categoryAttribute { "category" };
const juce::Identifier seedAttribute { "seed" };

constexpr int highestBodyType = 6;

// The category of a file that names none: a file is a user's preset unless it says otherwise.
const char* const unnamedFileCategory = "User";

// A present attribute always supplies the value through the framework's conversion of its text;
// the fallback serves only a missing one.
bool readBoolAttribute (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
{
    return static_cast<bool> (tree.getProperty (name, fallback));
}

int readIntAttribute (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    return static_cast<int> (tree.getProperty (name, fallback));
}

// Text that reads as NaN or an infinity ("nan", "inf", "1e999") is no value at all and counts as
// missing. A finite value beyond the float range is held at the largest float of its sign, so
// that it still lands on its parameter's nearer end when applied.
float readFloatAttribute (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
{
    const auto* property = tree.getPropertyPointer (name);
    if (property == nullptr)
        return fallback;

    const double value = static_cast<double> (*property);
    if (! std::isfinite (value))
        return fallback;

    constexpr double largest = static_cast<double> (std::numeric_limits<float>::max());
    return static_cast<float> (juce::jlimit (-largest, largest, value));
}

} // namespace

juce::int64 parseSeedText (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulated as a negative number, whose range reaches one further than the positive one.
    constexpr auto lowest = std::numeric_limits<juce::int64>::min();
    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const int digit = static_cast<int> (*p - '0');
        if (value < (lowest + digit) / 10)
        {
            value = lowest;
            break;
        }
        value = value * 10 - digit;
    }

    if (negative)
        return value;
    return value == lowest ? std::numeric_limits<juce::int64>::max() : -value;
}

namespace
{
void setFieldProperty (juce::ValueTree& tree, const PresetField& field, const PresetRecord& record)
{
    const juce::Identifier name { field.id };

    if (field.holdsNumber())
        tree.setProperty (name, static_cast<double> (field.numberIn (record)), nullptr);
    else if (field.holdsToggle())
        tree.setProperty (name, field.toggleIn (record), nullptr);
    else if (field.integerMember == &PresetRecord::morphMode)
        tree.setProperty (name, juce::jlimit (0, highestBodyType, record.morphMode), nullptr);
    else
        tree.setProperty (name, static_cast<int> (field.integerIn (record)), nullptr);
}

void readField (const juce::ValueTree& tree, const PresetField& field, PresetRecord& record)
{
    const juce::Identifier name { field.id };

    if (field.isRetiredTargetMask())
    {
        field.integerIn (record) = 0;
        return;
    }

    switch (field.kind)
    {
        case PresetFieldKind::number:
            field.numberIn (record) = readFloatAttribute (tree, name, field.numberIn (record));
            break;

        case PresetFieldKind::routeAmount:
            field.numberIn (record) = juce::jlimit (-1.0f, 1.0f, readFloatAttribute (tree, name, field.numberIn (record)));
            break;

        case PresetFieldKind::toggle:
            field.toggleIn (record) = readBoolAttribute (tree, name, field.toggleIn (record));
            break;

        case PresetFieldKind::routeSource:
            field.integerIn (record) = juce::jlimit (0, numMatrixSources - 1, readIntAttribute (tree, name, field.integerIn (record)));
            break;

        case PresetFieldKind::routeTarget:
            field.integerIn (record) = juce::jlimit (0, numMatrixTargets - 1, readIntAttribute (tree, name, field.integerIn (record)));
            break;

        case PresetFieldKind::wholeNumber:
        case PresetFieldKind::choice:
            field.integerIn (record) = readIntAttribute (tree, name, field.integerIn (record));
            break;
    }
}

// Every XML document ends in markup. The parser takes an element that was cut off after one of
// its attributes as complete, so without this a truncated file would load as a sound whose
// later values silently fell back to their defaults.
bool endsInMarkup (const juce::String& text)
{
    return text.trimEnd().endsWithChar ('>');
}
} // namespace

juce::ValueTree createPresetValueTree (const PresetRecord& record)
{
    juce::ValueTree tree (presetElementTag);
    const auto& fields = getPresetFieldsByFileAttribute();

    // Each property is new, so the tree keeps them, and its XML shows them, in this order.
    for (int attribute = 0; attribute < numPresetFileAttributes; ++attribute)
    {
        if (attribute == nameFileAttribute)
            tree.setProperty (nameAttribute, record.name, nullptr);
        else if (attribute == categoryFileAttribute)
            tree.setProperty (categoryAttribute, record.category, nullptr);
        else if (attribute == seedFileAttribute)
            tree.setProperty (seedAttribute, juce::String (record.seed), nullptr);
        else
            setFieldProperty (tree, *fields[static_cast<size_t> (attribute)], record);
    }

    return tree;
}

PresetRecord readPresetFromValueTree (const juce::ValueTree& tree)
{
    PresetRecord record;
    record.name = tree.getProperty (nameAttribute, record.name).toString();
    record.category = tree.getProperty (categoryAttribute, unnamedFileCategory).toString();

    for (const auto& field : getPresetFields())
        readField (tree, field, record);

    record.morphMode = juce::jlimit (0, highestBodyType, record.morphMode);
    record.seed = parseSeedText (tree.getProperty (seedAttribute, juce::String (record.seed)).toString());
    return record;
}

juce::String writePresetText (const PresetRecord& record)
{
    // The default format: declaration, an empty line, attributes wrapped after 60 characters
    // under the first one, CR LF line ends.
    return createPresetValueTree (record).createXml()->toString();
}

std::optional<PresetRecord> readPresetText (const juce::String& text, PresetRootTag rootTag)
{
    if (text.getNumBytesAsUTF8() > static_cast<size_t> (maxPresetTextBytes) || holdsXmlDeclarations (text) || ! endsInMarkup (text))
        return std::nullopt;

    // The outer element alone: a preset has no content, and the parser's descent into nested
    // elements is recursive, so deep nesting would exhaust the stack.
    juce::XmlDocument document (text);
    const auto element = document.getDocumentElement (true);
    if (element == nullptr)
        return std::nullopt;

    if (rootTag == PresetRootTag::mustBePreset && element->getTagName() != presetElementTag)
        return std::nullopt;

    return readPresetFromValueTree (juce::ValueTree::fromXml (*element));
}
