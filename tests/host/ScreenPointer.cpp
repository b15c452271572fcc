#include "ScreenPointer.h"

// Xlib's headers define macros (None, Bool, Status, True, False) that clash with other code, so
// they are included here alone and this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

struct ScreenPointer::Connection
{
    Display* display = nullptr;
    bool hasTestExtension = false;
};

ScreenPointer::ScreenPointer() : connection (std::make_unique<Connection>())
{
    // Inside a plug-in and in a program that is no JUCE application, JUCE leaves X errors to the
    // host, and Xlib's default handler ends the process at the first one (a bare server without a
    // window manager gives some for a new window's manager properties). A host ignores them.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    connection->display = XOpenDisplay (nullptr);
    if (connection->display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    connection->hasTestExtension = XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor) != 0;
}

ScreenPointer::~ScreenPointer()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool ScreenPointer::isUsable() const { return connection->display != nullptr && connection->hasTestExtension; }

void ScreenPointer::moveTo (juce::Point<int> screenPosition)
{
    XTestFakeMotionEvent (connection->display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XFlush (connection->display);
}

void ScreenPointer::pressLeftButton()
{
    XTestFakeButtonEvent (connection->display, 1, True, CurrentTime);
    XFlush (connection->display);
}

void ScreenPointer::releaseLeftButton()
{
    XTestFakeButtonEvent (connection->display, 1, False, CurrentTime);
    XFlush (connection->display);
}

juce::Colour ScreenPointer::colourAt (juce::Point<int> screenPosition) const
{
    auto* display = connection->display;
    auto* image = XGetImage (display, DefaultRootWindow (display), screenPosition.x, screenPosition.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    const auto value = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    return juce::Colour (static_cast<juce::uint8> ((value >> 16) & 0xff), static_cast<juce::uint8> ((value >> 8) & 0xff),
                         static_cast<juce::uint8> (value & 0xff));
}

juce::uint64 ScreenPointer::fingerprintOf (juce::Rectangle<int> screenArea) const
{
    auto* display = connection->display;
    auto* image = XGetImage (display, DefaultRootWindow (display), screenArea.getX(), screenArea.getY(),
                             static_cast<unsigned int> (screenArea.getWidth()), static_cast<unsigned int> (screenArea.getHeight()),
                             AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;

    juce::uint64 hash = 14695981039346656037ull;
    for (int y = 0; y < screenArea.getHeight(); ++y)
        for (int x = 0; x < screenArea.getWidth(); ++x)
            hash = (hash ^ static_cast<juce::uint64> (XGetPixel (image, x, y))) * 1099511628211ull;

    XDestroyImage (image);
    return hash;
}
