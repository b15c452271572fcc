#include "HostFixture.h"
#include "ScreenPointer.h"

#include "editor/ViewNavigation.h"

namespace juce
{
// JUCE's own step of the message loop (juce_events); the test process has no dispatch loop running.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
namespace bundlenavigationtests
{
namespace
{
// The host's message loop also serves the plug-in's window: the view registers its X connection
// and its timers with the run loop the host hands it.
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

constexpr int numViews = 8;
constexpr const char* viewNames[numViews] = { "Main", "Exciter", "Body", "String", "Motion", "Fx", "Matrix", "Presets" };

// One control of each view and the parameter it moves. Points are in the view's own coordinates:
// the design space for the main view, the page's for a page. The presets page has no knob: a
// click on a row of its list (the third, then the next) loads that preset, which moves many
// parameters.
struct Probe
{
    juce::Point<float> point;
    const char* parameter;   // by the name the host shows
    bool drag;
};

const Probe probes[numViews] = {
    { { 296.0f, 490.0f }, "Tone", true },
    { { 301.0f, 286.0f }, "Exciter Energy", true },
    { { 683.0f, 286.0f }, "Body Modal Q", true },
    { { 109.0f, 638.0f }, "Amp Attack", true },
    { { 228.0f, 171.0f }, "LFO1 Depth", true },
    { { 293.0f, 141.0f }, "Chorus Rate", true },
    { { 520.0f, 130.0f }, "Matrix 1 Amount", true },
    { { 340.0f, 223.0f }, nullptr, false },
};

// The editor opened as a host opens it: the host's window on the screen with the plug-in's view
// inside, the X pointer driven as a person's mouse.
class BundleNavigation : public BundleTest
{
protected:
    void SetUp() override
    {
        if (! pointer.isUsable())
            GTEST_SKIP() << "no display with the X test extension";

        instance = load();
        ASSERT_NE (instance, nullptr);
        openWindow();
    }

    void TearDown() override
    {
        window.reset();
        runMessageLoop (20);
    }

    void openWindow()
    {
        window.reset (instance->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        window->setTopLeftPosition (20, 20);
        window->addToDesktop (0);
        window->setVisible (true);

        // Until the plug-in's view is on the screen with one view marked.
        for (int i = 0; i < 200 && litTabs().empty(); ++i)
            runMessageLoop (20);
        ASSERT_EQ (window->getWidth(), navigation::designWidth);
    }

    // A point of the design space on the screen.
    juce::Point<int> onScreen (juce::Point<float> designPoint) const
    {
        const auto scale = static_cast<float> (window->getWidth()) / static_cast<float> (navigation::designWidth);
        return window->localPointToGlobal (designPoint * scale).roundToInt();
    }

    juce::Point<int> onScreen (int view, juce::Point<float> viewPoint) const
    {
        if (view == 0)
            return onScreen (viewPoint);
        return onScreen (viewPoint * navigation::pageScale + juce::Point<float> (navigation::pageX, navigation::pageY));
    }

    // The tabs drawn as selected: their orange underline, 2 px high at 3.8 px above the bottom.
    std::vector<int> litTabs (bool onMainView) const
    {
        std::vector<int> lit;
        for (int tab = 0; tab < numViews; ++tab)
        {
            const auto b = navigation::tabBounds (tab, onMainView);
            const auto y = static_cast<float> (b.y + b.height) - 2.8f;
            bool orange = true;
            for (const auto x : { 0.25f, 0.75f })
            {
                const auto c = pointer.colourAt (onScreen (juce::Point<float> (static_cast<float> (b.x) + x * static_cast<float> (b.width), y)));
                orange = orange && c.getRed() > 150 && c.getRed() - c.getBlue() > 80;
            }
            if (orange)
                lit.push_back (tab);
        }
        return lit;
    }

    std::vector<int> litTabs() const
    {
        auto lit = litTabs (true);
        return lit.empty() ? litTabs (false) : lit;
    }

    // Waits for the screen to show `view` as the selected one. The wait is by the clock, not by
    // turns of the loop: in a sanitized build one turn can paint for a second.
    bool waitForView (int view)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        while (litTabs (view == 0) != std::vector<int> { view })
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            runMessageLoop (20);
        }
        return true;
    }

    juce::Rectangle<int> tabOnScreen (int tab, bool onMainView) const
    {
        const auto b = navigation::tabBounds (tab, onMainView);
        const auto topLeft = onScreen (juce::Point<float> (static_cast<float> (b.x), static_cast<float> (b.y)));
        const auto bottomRight = onScreen (juce::Point<float> (static_cast<float> (b.x + b.width), static_cast<float> (b.y + b.height)));
        return { topLeft, bottomRight };
    }

    // Clicks a tab as a person would, pressing only once the window has drawn the pointer's arrival
    // (an unselected tab lights its outline under the pointer), so that a window seconds behind its
    // events is not pressed at a place it has not yet seen the pointer reach.
    void clickTab (int tab, bool onMainView)
    {
        const auto area = tabOnScreen (tab, onMainView);
        const auto unlit = pointer.fingerprintOf (area);
        pointer.moveTo (area.getCentre());

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        while (pointer.fingerprintOf (area) == unlit && juce::Time::getMillisecondCounterHiRes() < deadline)
            runMessageLoop (20);

        pointer.pressLeftButton();
        runMessageLoop (30);
        pointer.releaseLeftButton();
        runMessageLoop (30);
    }

    void click (juce::Point<int> at)
    {
        pointer.moveTo (at);
        runMessageLoop (15);
        pointer.pressLeftButton();
        runMessageLoop (15);
        pointer.releaseLeftButton();
        runMessageLoop (30);
    }

    void drag (juce::Point<int> from, int dy)
    {
        pointer.moveTo (from);
        runMessageLoop (15);
        pointer.pressLeftButton();
        runMessageLoop (15);
        for (int step = 1; step <= 6; ++step)
        {
            pointer.moveTo (from.translated (0, dy * step / 6));
            runMessageLoop (10);
        }
        pointer.releaseLeftButton();
        runMessageLoop (30);
    }

    juce::AudioProcessorParameter* parameter (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (128) == name)
                return p;
        return nullptr;
    }

    // Clicks tab `view` from the view that shows, then checks that the screen marks it alone and
    // that its probe control takes the mouse and moves its parameter.
    void go (int from, int view)
    {
        SCOPED_TRACE (juce::String (viewNames[from]) + " to " + viewNames[view]);
        // A sanitized build on a busy machine paints for seconds at a time, and an embedded window
        // that far behind its events now and then drops a press (seen about once in twenty clicks
        // there, never in a plain build). A tab that cannot be clicked fails all three tries.
        bool shown = false;
        for (int attempt = 0; attempt < 3 && ! shown; ++attempt)
        {
            clickTab (view, from == 0);
            shown = waitForView (view);
        }
        ASSERT_TRUE (shown) << "lit: " << juce::String (static_cast<int> (litTabs().size()));

        const auto& probe = probes[view];

        if (! probe.drag)
        {
            // A row already selected loads nothing: each visit takes the next row.
            const auto row = juce::Point<float> (0.0f, static_cast<float> (presetRowHeight * presetClicks++));
            const auto before = values();
            click (onScreen (view, probe.point + row));
            for (int i = 0; i < 50 && values() == before; ++i)
                runMessageLoop (10);

            const auto after = values();
            int changed = 0;
            for (size_t i = 0; i < before.size(); ++i)
                changed += before[i] != after[i] ? 1 : 0;
            EXPECT_GT (changed, 20) << "a preset load moves many parameters";
            return;
        }

        auto* p = parameter (probe.parameter);
        ASSERT_NE (p, nullptr) << probe.parameter;
        const auto before = p->getValue();
        drag (onScreen (view, probe.point), before < 0.5f ? -60 : 60);   // up turns a knob up
        for (int i = 0; i < 50 && p->getValue() == before; ++i)
            runMessageLoop (10);
        EXPECT_GT (std::abs (p->getValue() - before), 0.005f) << probe.parameter;
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (auto* p : instance->getParameters())
            result.push_back (p->getValue());
        return result;
    }

    static constexpr int presetRowHeight = 34;
    int presetClicks = 0;

    ScreenPointer pointer;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
} // namespace

// Real clicks on the tabs walk from the main view to every page and back, then from page to page;
// after each, the screen marks that view alone and a knob of it moves its parameter. The window
// closed and opened again shows the view it showed.
TEST_F (BundleNavigation, ClicksWalkEveryViewAndAReopenedWindowKeepsItsView)
{
    ASSERT_TRUE (waitForView (0));

    int current = 0;
    const auto goTo = [this, &current] (int view)
    {
        go (current, view);
        current = view;
    };

    for (int page = 1; page < numViews; ++page)
    {
        goTo (page);
        goTo (0);
    }

    for (int page = 1; page < numViews; ++page)
        goTo (page);

    ASSERT_FALSE (HasFailure());

    window.reset();
    runMessageLoop (50);
    openWindow();
    EXPECT_TRUE (waitForView (numViews - 1));
}
} // namespace bundlenavigationtests
} // namespace
