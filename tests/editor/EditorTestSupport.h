#pragma once

// Helpers of the editor tests: a recorder of what a parameter tells its listeners, the message
// loop run for a while, user mouse gestures delivered straight to a component, pixel checks,
// snapshots and screenshots.

#include "editor/PageKnob.h"
#include "editor/PluginEditor.h"
#include "support/ParameterDefaults.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace juce
{
// JUCE's own step of the message loop (juce_events); the test process has no dispatch loop running.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editortest
{
using Editor = QuoraneHalmoAudioProcessorEditor;

using testsupport::setParametersToDefaults;

inline QuoraneHalmoAudioProcessor& withParametersAtDefaults (QuoraneHalmoAudioProcessor& processor)
{
    setParametersToDefaults (processor);
    return processor;
}

// A processor at its parameter defaults and an editor opened on it, as a host opens the window.
struct EditorFixture : ::testing::Test
{
    QuoraneHalmoAudioProcessor processor;
    std::unique_ptr<Editor> editor { dynamic_cast<Editor*> (withParametersAtDefaults (processor).createEditorIfNeeded()) };
};

// A processor whose tree holds only the parameters a test gives it.
struct TreeHolder : juce::AudioProcessor
{
    explicit TreeHolder (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : tree (*this, nullptr, "TestParameters", std::move (layout))
    {
    }

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

// Records what a parameter tells its listeners, in order: "gesture+" / "gesture-" and values.
struct ParameterEvents : juce::AudioProcessorParameter::Listener
{
    explicit ParameterEvents (juce::AudioProcessorParameter* p) : parameter (p) { parameter->addListener (this); }
    ~ParameterEvents() override { parameter->removeListener (this); }

    void parameterValueChanged (int, float newValue) override { events.add ("value " + juce::String (newValue)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "gesture+" : "gesture-"); }

    juce::AudioProcessorParameter* parameter;
    juce::StringArray events;
};

// Puts a component on screen as a host's window would hold it. Inside a plug-in (or a test) JUCE
// leaves X error handling to the host, and Xlib's default handler ends the process at the first
// error, which a bare virtual display without a window manager gives for the window-manager
// properties of a new window. Like a host, this first installs a handler that ignores errors.
// Returns false when there is no display to show on.
inline bool showOnDesktop (juce::Component& component)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return false;

    static const bool handlerInstalled = []
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        auto* library = dlopen ("libX11.so.6", RTLD_LAZY);
        auto* setErrorHandler = library != nullptr ? reinterpret_cast<SetErrorHandler> (dlsym (library, "XSetErrorHandler")) : nullptr;
        if (setErrorHandler == nullptr)
            return false;

        setErrorHandler ([] (void*, void*) { return 0; });
        return true;
    }();

    if (! handlerInstalled)
        return false;

    component.setVisible (true);
    component.addToDesktop (0);
    return component.isShowing();
}

// Delivers the messages, timer callbacks and asynchronous updates that arrive within the time given.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                    juce::ModifierKeys modifiers, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, downPosition, now, 1, dragged };
}

// A left-button press at the component's centre, a drag by (dx, dy) and the release, as the user
// makes them.
inline void userDrag (juce::Component& target, float dx, float dy)
{
    const auto start = target.getLocalBounds().getCentre().toFloat();
    const auto end = start.translated (dx, dy);
    const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);

    target.mouseDown (mouseEvent (target, start, start, pressed, false));
    target.mouseDrag (mouseEvent (target, end, start, pressed, true));
    target.mouseUp (mouseEvent (target, end, start, juce::ModifierKeys(), true));
}

// A left-button press and release at the component's centre.
inline void userClick (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    target.mouseDown (mouseEvent (target, centre, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));
    target.mouseUp (mouseEvent (target, centre, centre, juce::ModifierKeys(), false));
}

// The colour of one pixel with its alpha composed over black: what the eye sees on a dark window.
inline juce::Colour pixel (const juce::Image& image, float x, float y)
{
    const auto colour = image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
    return juce::Colours::black.overlaidWith (colour);
}

// How much warmer than blue a pixel is: positive for the editor's orange accents, about 0 for
// greys and whites.
inline int warmth (juce::Colour c) { return static_cast<int> (c.getRed()) - static_cast<int> (c.getBlue()); }

inline int brightness (juce::Colour c) { return static_cast<int> (c.getRed()) + c.getGreen() + c.getBlue(); }

// The brightest pixel of an area: in a text area, the colour the glyphs are drawn in.
inline juce::Colour brightestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::black;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = pixel (image, static_cast<float> (x), static_cast<float> (y)); brightness (c) > brightness (best))
                best = c;

    return best;
}

// A component painted on its own into an image of its size (transparent where it draws nothing).
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// A component and its children painted over the window's background colour at a scale (twice the
// size shows a widget's details).
inline juce::Image paintOnBackground (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (scale * static_cast<float> (component.getWidth())),
                       juce::roundToInt (scale * static_cast<float> (component.getHeight())), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF140F0Cu));
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
    }
    return image;
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The smallest rectangle that holds every pixel of `image` that is not fully transparent; empty
// when nothing was painted.
inline juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    juce::Rectangle<int> painted;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                painted = painted.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : painted.getUnion ({ x, y, 1, 1 });
    return painted;
}

// The front-most child other than the window's resize corner, which JUCE keeps in front of every
// child not kept on top itself. A hidden child kept on top (the closed About overlay) does not count.
inline juce::Component* frontChild (juce::Component& parent)
{
    for (int i = parent.getNumChildComponents(); --i >= 0;)
        if (auto* child = parent.getChildComponent (i);
            dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr && (child->isVisible() || ! child->isAlwaysOnTop()))
            return child;
    return nullptr;
}

// A page knob's labels as the knob lays them out: the caption is its second child, the value its third.
inline juce::Label& captionLabelOf (Editor::PageKnob& knob) { return dynamic_cast<juce::Label&> (*knob.getChildComponent (1)); }
inline juce::Label& valueLabelOf (Editor::PageKnob& knob) { return dynamic_cast<juce::Label&> (*knob.getChildComponent (2)); }
inline juce::String captionOf (Editor::PageKnob& knob) { return captionLabelOf (knob).getText(); }
inline juce::String valueTextOf (Editor::PageKnob& knob) { return valueLabelOf (knob).getText(); }

// Screenshots go to the build folder for people to look at.
inline void writeScreenshot (const juce::Image& image, const juce::String& fileName)
{
    const juce::File folder (HALMO_SCREENSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());

    const auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}
} // namespace editortest
