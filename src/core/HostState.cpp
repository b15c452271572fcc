#include "core/PluginProcessor.h"
#include "core/XmlFromOutside.h"
#include "presets/PresetFile.h"

namespace
{
const juce::Identifier factoryPresetIndexAttribute { "factoryPresetIndex" };
const juce::Identifier currentPresetNameAttribute { "currentPresetName" };
const juce::Identifier currentPresetCategoryAttribute { "currentPresetCategory" };
const juce::Identifier currentPresetIsFactoryAttribute { "currentPresetIsFactory" };
const juce::Identifier currentPresetSeedAttribute { "currentPresetSeed" };
const juce::Identifier cpuSaverProperty { "cpuSaver" };
const juce::Identifier performanceModeProperty { "performanceMode" };

constexpr juce::uint32 xmlStateMagic = 0x21324356;
constexpr int xmlStateHeaderSize = 8;

// Far deeper than any state the plug-in writes, far shallower than what exhausts the stack.
constexpr int deepestStateNesting = 32;

// XML allows an attribute once per element, but JUCE's parser keeps repeats: the value tree would
// then play the first and save the last, so the state saved next would differ from the sound.
// Such a document is not well-formed, so it is refused like any text that does not parse.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    const int count = element.getNumAttributes();
    for (int i = 1; i < count; ++i)
        for (int j = 0; j < i; ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return true;

    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;

    return false;
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= xmlStateHeaderSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != xmlStateMagic)
        return nullptr;

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return nullptr;

    const auto textSize = juce::jmin (sizeInBytes - xmlStateHeaderSize, length);
    // The plug-in writes its state as UTF-8 text two elements deep, without declarations; a block
    // that is not all three is damaged or crafted, and is refused before the parser reads it.
    if (! isCompleteUtf8 (bytes + xmlStateHeaderSize, static_cast<std::size_t> (textSize)))
        return nullptr;

    const auto text = juce::String::fromUTF8 (bytes + xmlStateHeaderSize, textSize);
    if (holdsXmlDeclarations (text) || deepestElementNesting (text) > deepestStateNesting)
        return nullptr;

    auto xml = juce::parseXML (text);
    if (xml != nullptr && repeatsAnAttribute (*xml))
        return nullptr;
    return xml;
}
} // namespace

void QuoraneHalmoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // A restored state left its own copies of these on the live tree; they are written afresh so
    // that they always come in this order, after whatever else the root carries.
    for (const auto& attribute : { factoryPresetIndexAttribute, currentPresetNameAttribute, currentPresetCategoryAttribute,
                                   currentPresetIsFactoryAttribute, currentPresetSeedAttribute })
        state.removeProperty (attribute, nullptr);

    state.setProperty (factoryPresetIndexAttribute, currentPreset.index, nullptr);
    state.setProperty (currentPresetNameAttribute, currentPreset.name, nullptr);
    state.setProperty (currentPresetCategoryAttribute, currentPreset.category, nullptr);
    state.setProperty (currentPresetIsFactoryAttribute, currentPreset.isFactory, nullptr);
    // Decimal text: a 64-bit seed does not survive the trip through a double.
    state.setProperty (currentPresetSeedAttribute, juce::String (getPendingSeed()), nullptr);

    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuoraneHalmoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    const bool hasPerformanceMode = newState.hasProperty (performanceModeProperty);
    const bool hasLegacySaver = newState.hasProperty (cpuSaverProperty);
    const bool legacySaver = hasLegacySaver && static_cast<double> (newState.getProperty (cpuSaverProperty)) >= 0.5;

    // The old switch does its work once: left in the live tree, every later save would carry it
    // and force "CPU Saver" again on every restore, whatever mode the user chose since.
    if (hasLegacySaver)
    {
        newState.removeProperty (cpuSaverProperty, nullptr);
        newState.removeProperty (performanceModeProperty, nullptr);
    }

    parameters.replaceState (newState);

    // A value the tree holds as damaged text (a stray byte inside a number) reaches its parameter
    // as whatever the number reader made of it, while the tree keeps the text, and the next save
    // would write that text again to be read differently. Each value goes back into the tree as
    // the number its parameter holds, so a save restores exactly what this restore set.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto child = parameters.state.getChildWithProperty ("id", ranged->paramID); child.isValid())
                if (const auto* value = parameters.getRawParameterValue (ranged->paramID))
                    child.setProperty ("value", static_cast<double> (value->load()), nullptr);

    if (legacySaver && ! hasPerformanceMode)
        if (auto* mode = parameters.getParameter ("performanceMode"))
            mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f));

    auto restored = currentPreset;
    restored.index = xml->hasAttribute (factoryPresetIndexAttribute)
                         ? xml->getStringAttribute (factoryPresetIndexAttribute).getIntValue()
                         : -1;

    if (xml->hasAttribute (currentPresetNameAttribute))
        restored.name = xml->getStringAttribute (currentPresetNameAttribute);
    if (xml->hasAttribute (currentPresetCategoryAttribute))
        restored.category = xml->getStringAttribute (currentPresetCategoryAttribute);

    restored.isFactory = xml->hasAttribute (currentPresetIsFactoryAttribute)
                             ? xml->getBoolAttribute (currentPresetIsFactoryAttribute)
                             : (restored.index >= 0 && restored.index < presetLibrary.getFactoryPresetCount());

    currentPreset = presetLibrary.resolveRestoredPresetIdentity (restored);

    // Without a saved seed the engine keeps the seed of the last sound applied in this instance.
    if (xml->hasAttribute (currentPresetSeedAttribute))
        requestEngineReset (parseSeedText (xml->getStringAttribute (currentPresetSeedAttribute)));
    else
        engineResetRequested.store (1, std::memory_order_release);
}
