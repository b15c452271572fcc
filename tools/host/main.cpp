// halmo-host: loads a VST3 instrument as a DAW would, prints what it reports and renders MIDI
// through it.
//
//   halmo-host <bundle.vst3> [--midi <file.mid>] [--out <file.wav>] [--rate <Hz>] [--block <samples>]

#include "PluginHost.h"

#include <iostream>

namespace
{
void printUsage()
{
    std::cerr << "usage: halmo-host <bundle.vst3> [--midi <file.mid>] [--out <file.wav>] [--rate <Hz>] [--block <samples>]\n";
}

void printBuses (const char* label, const std::vector<halmo::host::BusInfo>& buses)
{
    std::cout << label << ":";
    if (buses.empty())
        std::cout << " none";
    for (const auto& bus : buses)
        std::cout << " \"" << bus.name << "\" (" << bus.channelCount << " channels)";
    std::cout << "\n";
}

int run (const juce::StringArray& args)
{
    // Exit code 2 marks a usage error, 1 a load, read or write failure, and 0 success; a first
    // argument starting with "--" means the bundle path is missing.
    if (args.isEmpty() || args[0].startsWith ("--"))
    {
        printUsage();
        return 2;
    }

    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    juce::File midiFile, outFile;
    double sampleRate = 48000.0;
    int blockSize = 512;

    // Options come in option/value pairs. For "--rate 44100", i is 1 and the value is at 2; the
    // increment at the end of the loop skips the value, so the next option is read at 3.
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const auto value = args[i + 1];
        // This rejects a trailing option that has no value after it.
        if (i + 1 >= args.size())
        {
            printUsage();
            return 2;
        }
        if (option == "--midi")
            midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--out")
            outFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--rate")
            sampleRate = value.getDoubleValue();
        else if (option == "--block")
            blockSize = value.getIntValue();
        else
        {
            printUsage();
            return 2;
        }
        ++i;
    }

    // JUCE's text-to-number conversions give 0 for text that is not a number, so a value like
    // "--rate abc" is also rejected here.
    if (sampleRate <= 0.0 || blockSize <= 0)
    {
        std::cerr << "the sample rate and block size must be positive\n";
        return 2;
    }

    juce::String error;
    auto instance = halmo::host::loadPlugin (bundle, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        std::cerr << "cannot load " << bundle.getFullPathName() << ": " << error << "\n";
        return 1;
    }

    const auto description = instance->getPluginDescription();
    std::cout << "Name: " << description.name << "\n"
              << "Vendor: " << description.manufacturerName << "\n"
              << "Version: " << description.version << "\n"
              << "Category: " << description.category << "\n";

    // If the factory description cannot be read, the class lines are left out without an error.
    if (const auto factory = halmo::host::readFactoryInfo (bundle))
        for (const auto& info : factory->classes)
            std::cout << info.category << ": " << halmo::host::classIdToString (info.classId) << "\n";

    const auto buses = halmo::host::readBuses (*instance);
    printBuses ("Audio inputs", buses.audioInputs);
    printBuses ("Audio outputs", buses.audioOutputs);
    printBuses ("Event inputs", buses.eventInputs);
    printBuses ("Event outputs", buses.eventOutputs);
    std::cout << "Tail: " << instance->getTailLengthSeconds() << " s\n"
              << "Parameters: " << halmo::host::countAutomatableParameters (*instance) << " automatable, "
              << instance->getParameters().size() << " in all\n";

    // Without --out, the tool only reports what the plug-in says about itself and does not render
    // anything.
    if (outFile == juce::File())
        return 0;

    // The built-in phrase is used unless --midi names a file that can be read.
    auto sequence = halmo::host::builtInPhrase();
    if (midiFile != juce::File())
    {
        auto fromFile = halmo::host::readMidiFile (midiFile);
        if (! fromFile)
        {
            std::cerr << "cannot read MIDI file " << midiFile.getFullPathName() << "\n";
            return 1;
        }
        sequence = *fromFile;
    }

    // The tail length and the number of output channels keep their RenderSettings defaults; only
    // the rate and block size come from the command line.
    halmo::host::RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = blockSize;
    const auto audio = halmo::host::render (*instance, sequence, settings);

    if (! halmo::host::writeWav (outFile, audio, sampleRate))
    {
        std::cerr << "cannot write " << outFile.getFullPathName() << "\n";
        return 1;
    }

    // The length in seconds is the number of samples divided by the rate. For example, 96000
    // samples at 48000 Hz prints "2 s".
    std::cout << "Rendered " << audio.getNumSamples() / sampleRate << " s to " << outFile.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // This sets up the JUCE runtime that plug-in hosting needs. The plug-in instance is created
    // and destroyed inside run, so it never outlives this object.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return run (args);
}
