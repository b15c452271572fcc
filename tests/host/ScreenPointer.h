#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

// The X server's own pointer, moved and pressed through its test extension exactly as a person's
// mouse would be: the server sends the events to whichever window lies under the pointer, the
// plug-in's own window included. Also reads back what the screen shows. Every call flushes its
// requests; the caller runs the message loop so the windows handle them.
class ScreenPointer
{
public:
    ScreenPointer();
    ~ScreenPointer();

    // False when there is no display or it lacks the test extension.
    bool isUsable() const;

    void moveTo (juce::Point<int> screenPosition);
    void pressLeftButton();
    void releaseLeftButton();

    juce::Colour colourAt (juce::Point<int> screenPosition) const;
    // A hash of every pixel of an area of the screen, to tell when a window has drawn a change there.
    juce::uint64 fingerprintOf (juce::Rectangle<int> screenArea) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
