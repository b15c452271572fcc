/*
 * Loads a Linux VST3 bundle and drives it offline from the command line. readFactoryInfo opens the
 * bundle's binary itself and reads its factory and class details through the module's own entry
 * points. loadPlugin instead goes through JUCE's VST3 format, describing the bundle and then
 * creating an instance. render takes that instance, sets its output layout, prepares it, feeds it
 * a MIDI sequence block by block and releases it. The MIDI comes from builtInPhrase or
 * readMidiFile, the audio can be saved with writeWav, and classIdToString prints the words that
 * classIdWords packs.
 */
#include "PluginHost.h"

// Asks JUCE's VST3 header for the SDK interface declarations only, so the Steinberg types used
// below are available without compiling the SDK implementation here.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cmath>

namespace halmo::host
{
namespace
{
// String128 is a fixed array of UTF-16 code units ending at a terminator, so it is read as JUCE's
// UTF-16 character type and copied into a String.
juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// Each byte is shifted in from the right, so the first byte of each group of four ends up highest.
// For example, bytes 0x12 0x34 0x56 0x78 give the word 0x12345678.
std::array<std::uint32_t, 4> classIdWords (const Steinberg::TUID id)
{
    // Class identifiers are stored as four big-endian 32-bit words on this platform.
    std::array<std::uint32_t, 4> words {};
    for (size_t w = 0; w < words.size(); ++w)
        for (size_t b = 0; b < 4; ++b)
            words[w] = (words[w] << 8) | static_cast<std::uint8_t> (id[w * 4 + b]);
    return words;
}

// A bus whose info query fails is skipped, so `into` can hold fewer entries than getBusCount
// reports, and its indices need not match the plug-in's bus indices.
void addBuses (Steinberg::Vst::IComponent& component,
               Steinberg::Vst::MediaType type,
               Steinberg::Vst::BusDirection direction,
               std::vector<BusInfo>& into)
{
    const auto count = component.getBusCount (type, direction);
    for (Steinberg::int32 i = 0; i < count; ++i)
    {
        Steinberg::Vst::BusInfo info {};
        if (component.getBusInfo (type, direction, i, info) == Steinberg::kResultOk)
            into.push_back ({ fromString128 (info.name), static_cast<int> (info.channelCount) });
    }
}
} // namespace

// Only the x86_64 Linux folder is looked in. For example, "Synth.vst3" gives
// Synth.vst3/Contents/x86_64-linux/Synth.so.
juce::File getBundleBinary (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

// Returns nothing when the binary will not open, when any of the three entry points is missing,
// when ModuleEntry fails, or when no factory is returned.
std::optional<FactoryInfo> readFactoryInfo (const juce::File& bundle)
{
    using ModuleEntryFunction = bool (PLUGIN_API*) (void*);
    using ModuleExitFunction = bool (PLUGIN_API*)();
    using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();

    juce::DynamicLibrary module;
    if (! module.open (getBundleBinary (bundle).getFullPathName()))
        return std::nullopt;

    auto moduleEntry = reinterpret_cast<ModuleEntryFunction> (module.getFunction ("ModuleEntry"));
    auto moduleExit = reinterpret_cast<ModuleExitFunction> (module.getFunction ("ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryFunction> (module.getFunction ("GetPluginFactory"));
    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        return std::nullopt;

    // ModuleEntry must succeed before the factory is asked for. From here on every path reaches
    // moduleExit, so entry and exit stay paired.
    if (! moduleEntry (module.getNativeHandle()))
        return std::nullopt;

    std::optional<FactoryInfo> result;

    if (auto* factory = getFactory())
    {
        FactoryInfo info;
        Steinberg::PFactoryInfo factoryInfo {};
        // factoryInfo starts zeroed, so any field the call leaves unset reads as an empty string
        // or zero flags.
        factory->getFactoryInfo (&factoryInfo);
        info.vendor = factoryInfo.vendor;
        info.url = factoryInfo.url;
        info.email = factoryInfo.email;
        info.flags = factoryInfo.flags;

        // factory2 stays null when the factory lacks the newer interface. In that case each
        // ClassInfo keeps default values for subcategories, vendor, version and class flags.
        Steinberg::IPluginFactory2* factory2 = nullptr;
        factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            ClassInfo classInfo;
            Steinberg::PClassInfo plain {};
            // A class whose plain info cannot be read is left out, so positions in info.classes
            // may differ from factory indices.
            if (factory->getClassInfo (i, &plain) != Steinberg::kResultOk)
                continue;

            classInfo.classId = classIdWords (plain.cid);
            classInfo.category = plain.category;
            classInfo.name = plain.name;
            classInfo.cardinality = plain.cardinality;

            Steinberg::PClassInfo2 extended {};
            if (factory2 != nullptr && factory2->getClassInfo2 (i, &extended) == Steinberg::kResultOk)
            {
                classInfo.subCategories = extended.subCategories;
                classInfo.vendor = extended.vendor;
                classInfo.version = extended.version;
                classInfo.classFlags = extended.classFlags;
            }

            info.classes.push_back (classInfo);
        }

        if (factory2 != nullptr)
            factory2->release();
        // Both references are released before moduleExit, so none still points into the module
        // when it shuts down.
        factory->release();
        result = info;
    }

    moduleExit();
    return result;
}

// Only the first type found in the bundle is described. The result is null when JUCE finds no VST3
// type there.
std::unique_ptr<juce::PluginDescription> describePlugin (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return nullptr;

    return std::make_unique<juce::PluginDescription> (*types.getFirst());
}

// Returns null with `error` set either when the bundle describes no plug-in or when JUCE fails to
// create the instance, in which case it fills `error`.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error)
{
    const auto description = describePlugin (bundle);
    if (description == nullptr)
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
}

PluginBuses readBuses (juce::AudioPluginInstance& instance)
{
    PluginBuses buses;
    // This relies on the instance's platform data being its VST3 component. Without a component,
    // all four bus lists come back empty.
    auto* component = static_cast<Steinberg::Vst::IComponent*> (instance.getPlatformSpecificData());
    if (component == nullptr)
        return buses;

    using namespace Steinberg::Vst;
    addBuses (*component, kAudio, kInput, buses.audioInputs);
    addBuses (*component, kAudio, kOutput, buses.audioOutputs);
    addBuses (*component, kEvent, kInput, buses.eventInputs);
    addBuses (*component, kEvent, kOutput, buses.eventOutputs);
    return buses;
}

int countAutomatableParameters (juce::AudioPluginInstance& instance)
{
    int count = 0;
    for (const auto* parameter : instance.getParameters())
        if (parameter->isAutomatable())
            ++count;
    return count;
}

// Only the first output bus is replaced, for example with mono for 1 channel or stereo for 2.
// Returns false when there is no output bus or the instance refuses the layout.
bool setOutputChannels (juce::AudioPluginInstance& instance, int channels)
{
    auto layout = instance.getBusesLayout();
    if (layout.outputBuses.isEmpty())
        return false;

    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
    return instance.setBusesLayout (layout);
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance,
                                 const juce::MidiMessageSequence& sequence,
                                 const RenderSettings& settings)
{
    const int blockSize = juce::jmax (1, settings.blockSize);
    // The result is not checked: a refused layout leaves the instance's own layout, and
    // outputChannels below reads whatever the instance actually has.
    setOutputChannels (instance, settings.outputChannels);
    instance.prepareToPlay (settings.sampleRate, blockSize);

    const double lastEvent = sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
    // For example, a last event at 2.0 s with a 1.5 s tail at 48000 Hz gives ceil(3.5 × 48000) =
    // 168000 samples. An empty sequence renders the tail alone.
    const auto totalSamples = static_cast<int> (std::ceil ((lastEvent + settings.tailSeconds) * settings.sampleRate));
    const int outputChannels = instance.getTotalNumOutputChannels();
    // processBlock uses one buffer for inputs and outputs, so it needs the larger of the two
    // channel counts. Any inputs stay silent because the block is cleared each time.
    const int bufferChannels = juce::jmax (outputChannels, instance.getTotalNumInputChannels());

    juce::AudioBuffer<float> output (outputChannels, totalSamples);
    juce::AudioBuffer<float> block (bufferChannels, blockSize);
    int nextEvent = 0;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int length = juce::jmin (blockSize, totalSamples - start);
        // The final block may be shorter. With 168000 samples and blocks of 512, it holds 64
        // samples, and setSize keeps the existing memory rather than reallocating.
        block.setSize (bufferChannels, length, false, false, true);
        block.clear();

        juce::MidiBuffer midi;
        // nextEvent carries over between blocks, so each event is added once, in order. An event
        // at or past the block's end waits for a later block.
        for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto position = juce::roundToInt (message.getTimeStamp() * settings.sampleRate);
            if (position >= start + length)
                break;
            // For example, an event at 0.0111 s at 48000 Hz rounds to sample 533, which in the
            // block starting at 512 lands at offset 21. The clamp keeps any earlier position at
            // offset 0.
            midi.addEvent (message, juce::jmax (0, position - start));
        }

        instance.processBlock (block, midi);

        for (int ch = 0; ch < outputChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }

    instance.releaseResources();
    return output;
}

// Six melody notes 0.4 s apart, each held 0.35 s, end at 2.4 s. A four-note chord follows at 2.6 s
// and is held 1.6 s, so the phrase ends at 4.2 s.
juce::MidiMessageSequence builtInPhrase()
{
    juce::MidiMessageSequence phrase;
    const auto addNote = [&phrase] (int key, float velocity, double start, double length)
    {
        phrase.addEvent (juce::MidiMessage::noteOn (1, key, velocity).withTimeStamp (start));
        phrase.addEvent (juce::MidiMessage::noteOff (1, key).withTimeStamp (start + length));
    };

    const int melody[] = { 57, 60, 64, 67, 69, 72 };
    double time = 0.0;
    for (int key : melody)
    {
        addNote (key, 0.8f, time, 0.35);
        time += 0.4;
    }

    for (int key : { 45, 52, 60, 64 })
        addNote (key, 0.7f, time + 0.2, 1.6);

    // Sorting comes before updateMatchedPairs, so each note-on is linked to the note-off that
    // follows it in time.
    phrase.sort();
    phrase.updateMatchedPairs();
    return phrase;
}

std::optional<juce::MidiMessageSequence> readMidiFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    if (! stream.openedOk() || ! midiFile.readFrom (stream))
        return std::nullopt;

    // Ticks are converted to seconds before merging, so render can multiply timestamps by the
    // sample rate directly.
    midiFile.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence merged;
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        merged.addSequence (*midiFile.getTrack (track), 0.0);

    merged.sort();
    merged.updateMatchedPairs();
    return merged;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The old file is removed first because JUCE's FileOutputStream writes after any existing
    // content.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 24, {}, 0));
    if (writer == nullptr)
        return false;

    // Ownership passes to the writer only once it exists. If creation fails, the unique_ptr still
    // deletes the stream.
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Each word becomes eight uppercase hex digits and the words are separated by spaces. For example,
// 0x1A2B prints as 00001A2B.
juce::String classIdToString (const std::array<std::uint32_t, 4>& classId)
{
    juce::StringArray words;
    for (auto word : classId)
        words.add (juce::String::toHexString (static_cast<juce::int64> (word)).paddedLeft ('0', 8).toUpperCase());
    return words.joinIntoString (" ");
}
} // namespace halmo::host
