#include "editor/EditorTestSupport.h"
#include "editor/MacroOrb.h"
#include "editor/SmallMacroKnob.h"
#include "editor/VisionCore.h"
#include "editor/pages/EnvPage.h"
#include "editor/pages/MatrixPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace
{
namespace editorlifecycletests
{
namespace
{
using editortest::Editor;

// Plays notes through the processor's audio callback on a thread of its own until stopped, as a
// host's audio thread does while the window opens and closes.
class AudioThread
{
public:
    explicit AudioThread (QuoraneHalmoAudioProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    int blocksRendered() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; ! stop; ++block)
        {
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (block / 8) % 24, 0.8f), 0);
            if (block % 8 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block / 8) % 24), 17);

            buffer.clear();
            processor.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    }

    static constexpr int blockSize = 256;
    QuoraneHalmoAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

// Automation as a host sends it from a thread other than the message thread.
class AutomationThread
{
public:
    explicit AutomationThread (juce::AudioProcessorValueTreeState& tree)
    {
        for (const auto* id : { "tone", "reverbAmount", "output", "aether", "morphMode", "chorus", "infinite" })
            parameters.push_back (tree.getParameter (id));

        thread = std::thread ([this] { run(); });
    }

    ~AutomationThread()
    {
        stop = true;
        thread.join();
    }

private:
    void run()
    {
        for (int step = 0; ! stop; ++step)
        {
            auto* parameter = parameters[static_cast<size_t> (step) % parameters.size()];
            parameter->setValueNotifyingHost (static_cast<float> (step % 11) / 10.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }

    std::vector<juce::RangedAudioParameter*> parameters;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Collects what the process writes to its error stream meanwhile; JUCE reports a failed assertion
// there in builds that keep assertions.
class ErrorStreamCapture
{
public:
    ErrorStreamCapture()
    {
        std::fflush (stderr);
        savedDescriptor = dup (STDERR_FILENO);
        const auto descriptor = open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2 (descriptor, STDERR_FILENO);
        close (descriptor);
    }

    ~ErrorStreamCapture() { finish(); }

    juce::String finish()
    {
        if (savedDescriptor >= 0)
        {
            std::fflush (stderr);
            dup2 (savedDescriptor, STDERR_FILENO);
            close (savedDescriptor);
            savedDescriptor = -1;
        }
        return file.getFile().loadFileAsString();
    }

private:
    juce::TemporaryFile file;
    int savedDescriptor = -1;
};

} // namespace

// The window opens and closes many times while audio renders and automation arrives on other
// threads, and its controls are turned while it is open. Every binding, listener and pending
// update must go with the editor that made it (a build with the sanitizers reports any that
// outlives it), and JUCE must report no assertion.
TEST (EditorLifecycle, OpensAndClosesWhileAudioRendersAndParametersMove)
{
    ErrorStreamCapture errors;
    QuoraneHalmoAudioProcessor processor;
    auto& tree = processor.parameters;

    {
        AudioThread audio (processor);
        AutomationThread automation (tree);

        for (int round = 0; round < 12; ++round)
        {
            SCOPED_TRACE (round);
            std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
            ASSERT_NE (editor, nullptr);
            ASSERT_EQ (processor.getActiveEditor(), editor.get());

            // Every other window goes on screen, so it paints and its timers see it showing.
            if (round % 2 == 0)
                editortest::showOnDesktop (*editor);

            editortest::runMessageLoop (15);

            editortest::userDrag (editor->macroKnobs[Editor::toneKnob]->slider, 0.0f, round % 2 == 0 ? -30.0f : 30.0f);
            editortest::userDrag (editor->outputSlider, 0.0f, -10.0f);
            editortest::userClick (editor->effectToggles[Editor::reverbToggle]);
            editortest::userClick (editor->effectToggles[Editor::holdToggle]);
            editor->setSize (round % 3 == 0 ? 885 : 1180, round % 3 == 0 ? 540 : 720);

            editortest::runMessageLoop (15);

            editor.reset();
            EXPECT_EQ (processor.getActiveEditor(), nullptr);

            // Updates the closed editor's bindings had queued must find nothing to call.
            editortest::runMessageLoop (5);
        }

        EXPECT_GT (audio.blocksRendered(), 0);
    }

    // With no editor open, parameter changes and the message loop touch nothing of one.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.5f);
    editortest::runMessageLoop (20);

    const auto errorText = errors.finish();
    EXPECT_FALSE (errorText.contains ("JUCE Assertion failure")) << errorText;
}
// A host pairs every change gesture it is told of with an end. Closing the window in the middle
// of a drag must not leave one open, whichever kind of widget began it: the orbs and the vision
// core set their sliders from the mouse themselves, the knobs are dragged by their sliders, and
// the envelope graph writes its parameter directly.
TEST (EditorLifecycle, ClosingMidDragEndsEveryGestureTheDragBegan)
{
    using editortest::mouseEvent;
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);

    // A press and one drag away from it, never released.
    const auto pressAndDrag = [held] (juce::Component& target, juce::Point<float> from, juce::Point<float> to)
    {
        target.mouseDown (mouseEvent (target, from, from, held, false));
        target.mouseDrag (mouseEvent (target, to, from, held, true));
    };
    // Round widgets: from straight above the centre to the right of it.
    const auto dragRound = [pressAndDrag] (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        pressAndDrag (target, centre.translated (0.0f, -100.0f), centre.translated (100.0f, 0.0f));
    };
    // Knobs: upwards from the centre of their slider.
    const auto dragKnob = [pressAndDrag] (juce::Slider& slider)
    {
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        pressAndDrag (slider, centre, centre.translated (0.0f, -40.0f));
    };

    struct Row
    {
        const char* widget;
        const char* parameterId;
        std::function<void (Editor&)> beginDrag;
    };

    const Row rows[] = {
        { "EXCITER orb", "aether", [&] (Editor& e) { dragRound (*e.exciterOrb); } },
        { "STRING orb", "drift", [&] (Editor& e) { dragRound (*e.stringOrb); } },
        { "vision core", "morphMode", [&] (Editor& e) { dragRound (*e.visionCore); } },
        { "page knob", "attack", [&] (Editor& e) { dragKnob (e.envPage->knob (2).slider); } },
        { "small macro knob", "tone", [&] (Editor& e) { dragKnob (e.macroKnobs[Editor::toneKnob]->slider); } },
        { "envelope graph", "sustain", [&] (Editor& e)
          {
              auto& graph = e.envPage->ampGraph;
              const auto geometry = graph.computeGeometry();
              pressAndDrag (graph, geometry.sustainEndPoint, { geometry.sustainEndPoint.x, geometry.top - 20.0f });
          } },
        { "matrix amount", "matrix1Amount", [&] (Editor& e) { dragKnob (e.matrixPage->rows[0]->amountKnob.slider); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.widget);
        QuoraneHalmoAudioProcessor processor;
        std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (editortest::withParametersAtDefaults (processor).createEditorIfNeeded()));
        editortest::ParameterEvents events (processor.parameters.getParameter (row.parameterId));

        const auto count = [&events] (const char* event) { return std::count (events.events.begin(), events.events.end(), juce::String (event)); };

        row.beginDrag (*editor);
        const auto begins = count ("gesture+");
        EXPECT_GE (begins, 1) << events.events.joinIntoString (", ");
        EXPECT_EQ (count ("gesture-"), 0) << "the drag is still held";

        editor.reset();
        EXPECT_EQ (count ("gesture-"), begins) << events.events.joinIntoString (", ");
    }
}
} // namespace editorlifecycletests
} // namespace
