/*
 * Lays out and paints the presets page as four panels: the browser, the actions, the current
 * preset overview and the engine snapshot. resized carves the page into these panels with Cursor,
 * so every width and height stays at zero or above however small the page gets. The child controls
 * are placed inside the panels' inner areas. paint draws the background and the panels, then
 * builds the two readout panels from a fresh capture of the processor's parameters. It does this
 * through the text helpers percentText, decibelText, overviewLines, snapshotLines and
 * snapshotMeters. The timer repaints only those two panels while the page is showing, so the
 * readouts follow parameter changes.
 */
#include "editor/pages/PresetsPage.h"

#include <cmath>

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::PresetsPage;

// Accent colours given as ARGB words, shared by drawPanel calls for the left and right columns.
constexpr juce::uint32 warmAccent = 0xFFE29A52;
constexpr juce::uint32 goldAccent = 0xFFE9C07C;

// Each table's positions are the stored choice numbers, read through nameIn. Reordering an entry
// changes which name a stored value shows.
const juce::StringArray waveTypeNames { "Modal", "Saw", "Triangle", "Square", "Hybrid" };
const juce::StringArray engineModeNames { "Osc", "Wavetable", "Modal", "Utility", "Hybrid" };
const juce::StringArray delayTypeNames { "Stereo", "Tape", "Ping Pong", "Diffuse", "Dub", "Cloud" };
const juce::StringArray reverbTypeNames { "Room", "Chamber", "Hall", "Plate", "Cathedral", "Cloud" };
// In the order of the "morphMode" choices.
const juce::StringArray bodyTypeNames { "Wood", "Glass", "Metal", "Hybrid", "Hollow", "Dark Body", "Crystal" };

// An index held inside the table before the lookup, so a stored value out of range still names
// the nearest entry.
juce::String nameIn (const juce::StringArray& table, int index)
{
    // Example: index 9 in the five-entry wave table is held to 4 and names "Hybrid"; index -1 is
    // held to 0 and names "Modal".
    return table[juce::jlimit (0, table.size() - 1, index)];
}

// Takes sizes off the front of a length: each take is capped by what is left, so nothing ever
// comes out negative however small the page is.
struct Cursor
{
    // Where the next take starts.
    int position;
    // Length still free; take never drives it below zero.
    int left;

    int take (int size)
    {
        // Example: with 100 left, take (640) returns 100 and leaves 0; a following take (14)
        // returns 0.
        const int taken = juce::jmin (size, juce::jmax (0, left));
        position += taken;
        left -= taken;
        return taken;
    }
};

// A row of `height` (capped by what is left) taken off the top of an area.
juce::Rectangle<int> takeRow (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

// Draws one 23 px line: a dim 11 pt label in the first labelColumn pixels and the value in the
// rest, at the alpha the calling panel passes.
void drawLine (juce::Graphics& g, juce::Rectangle<int>& area, const Page::Line& line, int labelColumn, juce::uint8 valueAlpha)
{
    const auto row = takeRow (area, 23);
    // Capping the label at the row width keeps the value's width from going negative on a narrow
    // panel.
    const int labelWidth = juce::jmin (row.getWidth(), labelColumn);

    g.setFont (juce::Font (11.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x6B));
    g.drawFittedText (line.first, row.getX(), row.getY(), labelWidth, row.getHeight(), juce::Justification::centredLeft, 1);

    g.setFont (juce::Font (12.2f));
    g.setColour (juce::Colours::white.withAlpha (valueAlpha));
    g.drawFittedText (line.second, row.getX() + labelWidth, row.getY(), row.getWidth() - labelWidth, row.getHeight(),
                      juce::Justification::centredLeft, 1);
}

// Draws a 24 px meter row: a label up to 90 px wide, a value up to 44 px wide at the right, and
// the track in between, filled in proportion to the meter value.
void drawMeterRow (juce::Graphics& g, juce::Rectangle<int>& area, const Page::Meter& meter)
{
    const auto row = takeRow (area, 24);
    const int x = row.getX(), y = row.getY(), w = row.getWidth(), r = row.getHeight();
    const int labelWidth = juce::jmin (w, 90);
    const int valueWidth = juce::jmin (w - labelWidth, 44);
    const int trackWidth = juce::jmax (0, w - labelWidth - valueWidth);
    // Example: a full 24 px row gives a 10 px track starting 7 px below the row top; the fill sits
    // 2 px inside it on each side.
    const int trackHeight = juce::jmax (0, r - 14);
    // The greater-than test sends NaN and negatives to 0, and jlimit caps values above 1. Example:
    // 0.4 on a 100 px track fills (100 - 4) * 0.4 = 38.4 px.
    const float value = juce::jlimit (0.0f, 1.0f, meter.value > 0.0f ? meter.value : 0.0f);

    g.setFont (juce::Font (11.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x75));
    g.drawFittedText (meter.label, x, y, labelWidth, r, juce::Justification::centredLeft, 1);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x61));
    g.fillRoundedRectangle ((float) (x + labelWidth), (float) (y + 7), (float) trackWidth, (float) trackHeight, 4.0f);

    g.setColour (juce::Colour (meter.accent).withAlpha ((juce::uint8) 0xBD));
    g.fillRoundedRectangle ((float) (x + labelWidth + 2), (float) (y + 9), (float) juce::jmax (0, trackWidth - 4) * value,
                            (float) juce::jmax (0, trackHeight - 4), 3.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xA8));
    // The raw value is passed on because percentText does its own clamping, so the number and the
    // bar agree.
    g.drawFittedText (Page::percentText (meter.value), x + w - valueWidth, y, valueWidth, r, juce::Justification::centredRight, 1);
}

// The inner area of a panel: 18 px in from the sides, below the 52 px header, 52 px above the
// bottom edge.
juce::Rectangle<int> panelInner (juce::Rectangle<int> area)
{
    // Example: a 300 x 200 panel at (0, 0) gives an inner area at (18, 52), 264 wide and 96 high.
    // The jmax calls turn small panels into zero sizes rather than negative ones.
    return { area.getX() + 18, area.getY() + 52, juce::jmax (0, area.getWidth() - 36), juce::jmax (0, area.getHeight() - 104) };
}
} // namespace

//==============================================================================================
// Value texts

juce::String QuoraneHalmoAudioProcessorEditor::PresetsPage::percentText (double value)
{
    // Example: 0.456 shows "46%", 1.3 shows "100%".
    const double unit = value > 0.0 ? juce::jmin (value, 1.0) : 0.0;   // NaN shows 0%
    return juce::String (juce::roundToInt (unit * 100.0)) + "%";
}

juce::String QuoraneHalmoAudioProcessorEditor::PresetsPage::decibelText (double gain)
{
    const double level = gain > 0.0001 ? gain : 0.0001;   // the floor keeps silence (and NaN) at -80 dB
    // Example: gain 1 shows "0.0 dB"; gain 0.5 gives 20 * log10 (0.5) = -6.02, shown as "-6.0 dB".
    return juce::String (20.0 * std::log10 (level), 1) + " dB";
}

juce::String QuoraneHalmoAudioProcessorEditor::PresetsPage::overviewInfoText (bool isFactory, const juce::String& category,
                                                                             const PresetRecord& sound)
{
    // Reads as "Factory  |  <category>  |  Body Type: <name>", with the body name taken from
    // morphMode through nameIn.
    return juce::String (isFactory ? "Factory" : "User / Unsaved") + "  |  " + category + "  |  Body Type: "
           + nameIn (bodyTypeNames, sound.morphMode);
}

// Five label and value pairs in display order. Spread is shown with one decimal, glide with two,
// and gain in dB.
std::array<Page::Line, 5> QuoraneHalmoAudioProcessorEditor::PresetsPage::overviewLines (const PresetRecord& s)
{
    return { {
        { "Macros", "Excite " + percentText (s.aether) + "  Motion " + percentText (s.drift) + "  Hue " + percentText (s.tone) },
        { "Motion", "Sway " + percentText (s.motion) + "  Dive " + percentText (s.depth) + "  Span " + percentText (s.width) },
        { "Resonance", "Body " + percentText (s.space) + "  Mist " + percentText (s.air) + "  Heat " + percentText (s.warmth) },
        { "Voice", juce::String (s.unisonVoices) + " voices  |  Spread " + juce::String (s.unisonSpread, 1) + " ct  |  Glide "
                       + juce::String (s.glideTime, 2) + " s" },
        { "Core Gain", decibelText (s.gain) + "  |  Seed " + juce::String (s.seed) },
    } };
}

// The cutoff is shown as whole hertz; the wave, engine, reverb and delay numbers are turned into
// names through the clamped tables.
std::array<Page::Line, 4> QuoraneHalmoAudioProcessorEditor::PresetsPage::snapshotLines (const PresetRecord& s)
{
    return { {
        { "Strings", nameIn (waveTypeNames, s.waveType) + " / " + nameIn (waveTypeNames, s.osc2WaveType) + "  |  Coarse "
                         + juce::String (s.osc1Coarse) + " / " + juce::String (s.osc2Coarse) },
        { "Resonators", nameIn (engineModeNames, s.engine1Mode) + "  |  " + nameIn (engineModeNames, s.engine2Mode) + "  |  "
                            + nameIn (engineModeNames, s.engine3Mode) },
        { "Filters", "Cutoff " + juce::String ((double) s.cutoff, 0) + " Hz  |  Res " + percentText (s.resonance) + "  |  Drive "
                         + percentText (s.filterDrive) },
        { "Space", "Reverb " + nameIn (reverbTypeNames, s.reverbType) + "  |  Delay " + nameIn (delayTypeNames, s.delayType) },
    } };
}

// Cutoff is shown as a share of 18000 Hz. Example: 9000 Hz gives 0.5 and a half-full bar reading
// 50%; anything above 18000 Hz shows a full bar at 100%.
std::array<Page::Meter, 6> QuoraneHalmoAudioProcessorEditor::PresetsPage::snapshotMeters (const PresetRecord& s)
{
    return { {
        { "CORE MIX", s.oscMix, 0xFFE29A52 },
        { "CUTOFF", s.cutoff / 18000.0f, 0xFFE9C07C },
        { "REVERB", s.reverbMix, 0xFFEAAF73 },
        { "DELAY", s.delayMix, 0xFFECA056 },
        { "GLASS", s.sparkleMix, 0xFFEBC27C },
        { "GLOW", s.glowMix, 0xFFEAAF73 },
    } };
}

//==============================================================================================
// Layout

void QuoraneHalmoAudioProcessorEditor::PresetsPage::resized()
{
    // Content sits 22 px in from the sides and 20 px from the top and bottom.
    const juce::Rectangle<int> content (22, 20, juce::jmax (0, getWidth() - 44), juce::jmax (0, getHeight() - 40));

    // The left column takes up to 640 px, then there is a 14 px gap, and the right column gets the
    // rest. On a page narrower than that, the left column takes everything and the right column is
    // 0 wide.
    Cursor across { content.getX(), content.getWidth() };
    const int leftWidth = across.take (640);
    across.take (14);
    const int rightX = across.position;
    const int rightWidth = across.left;

    // Each column is split on its own. The left has a browser up to 470 px high, a 14 px gap and
    // the actions below. The right has an overview up to 286 px high, a 14 px gap and the snapshot
    // below.
    Cursor leftDown { content.getY(), content.getHeight() };
    const int browserHeight = leftDown.take (470);
    leftDown.take (14);
    browserArea = { content.getX(), content.getY(), leftWidth, browserHeight };
    actionArea = { content.getX(), leftDown.position, leftWidth, leftDown.left };

    Cursor rightDown { content.getY(), content.getHeight() };
    const int overviewHeight = rightDown.take (286);
    rightDown.take (14);
    overviewArea = { rightX, content.getY(), rightWidth, overviewHeight };
    snapshotArea = { rightX, rightDown.position, rightWidth, rightDown.left };

    // Browser: the combo row at the foot of a 56 px band, the list below it.
    const auto browserInner = panelInner (browserArea);
    // The first 56 px of the browser's inner area form a band. The combo row fills the part below
    // a 22 px inset, 34 px when the band is full; a band shorter than 22 px leaves the combos 0
    // high.
    Cursor browserDown { browserInner.getY(), browserInner.getHeight() };
    const int bandTop = browserDown.position;
    const int band = browserDown.take (56);
    const int comboInset = juce::jmin (22, band);
    const int comboY = bandTop + comboInset;
    const int comboHeight = band - comboInset;

    Cursor comboAcross { browserInner.getX(), browserInner.getWidth() };
    // These widths, 132 and 178 with 10 px gaps, must match the caption widths in
    // drawBrowserDecorations, or the captions will stop lining up over the boxes.
    for (auto [box, width] : { std::pair<juce::Component*, int> { &sourceBox, 132 }, { &categoryBox, 178 } })
    {
        const int x = comboAcross.position;
        box->setBounds (x, comboY, comboAcross.take (width), comboHeight);
        comboAcross.take (10);
    }
    searchBox.setBounds (comboAcross.position, comboY, comboAcross.left, comboHeight);

    browserDown.take (10);
    // After a 10 px gap the list fills the rest of the inner area, less 18 px at the bottom.
    presetList.setBounds (browserInner.getX(), browserDown.position, browserInner.getWidth(), juce::jmax (0, browserDown.left - 18));

    // Actions: two rows of buttons.
    const auto actionInner = panelInner (actionArea);
    Cursor actionDown { actionInner.getY(), actionInner.getHeight() };

    // Places buttons left to right on one row with 10 px gaps between them; when the width runs
    // out, later buttons shrink, ending at 0 px wide.
    const auto layOutRow = [&actionInner] (int y, int height, std::initializer_list<std::pair<juce::Component*, int>> buttons)
    {
        Cursor rowAcross { actionInner.getX(), actionInner.getWidth() };
        bool first = true;
        for (auto [button, width] : buttons)
        {
            if (! first)
                rowAcross.take (10);
            first = false;
            const int x = rowAcross.position;
            button->setBounds (x, y, rowAcross.take (width), height);
        }
    };

    const int row1Y = actionDown.position;
    const int row1Height = actionDown.take (32);
    // The top row holds the three sound generators; the second row holds the four load and save
    // actions.
    layOutRow (row1Y, row1Height, { { &inspireButton, 130 }, { &evolveButton, 130 }, { &factoryIdeaButton, 160 } });
    actionDown.take (12);
    const int row2Y = actionDown.position;
    const int row2Height = actionDown.take (32);
    layOutRow (row2Y, row2Height, { { &loadSelectedButton, 142 }, { &favouriteButton, 126 }, { &saveUserButton, 144 }, { &loadFileButton, 132 } });
}

//==============================================================================================
// Painting

void QuoraneHalmoAudioProcessorEditor::PresetsPage::paint (juce::Graphics& g)
{
    // A vertical-diagonal gradient from corner to corner, with a slightly different middle stop at
    // 52 %.
    const auto width = (float) getWidth(), height = (float) getHeight();
    juce::ColourGradient background (juce::Colour (0xFF130F0Bu), 0.0f, 0.0f, juce::Colour (0xFF130F0Bu), width, height, false);
    background.addColour (0.52, juce::Colour (0xFF140F0Cu));
    g.setGradientFill (background);
    g.fillAll();

    // The browser decorations come last so the list frame and captions are drawn over the browser
    // panel's body.
    drawPanel (g, browserArea, "Preset browser", "factory, user, favourites, categories and search", juce::Colour (warmAccent));
    drawPanel (g, actionArea, "Preset actions", "main tab preset system remains the fast browser", juce::Colour (goldAccent));
    drawOverviewPanel (g);
    drawSnapshotPanel (g);
    drawBrowserDecorations (g);
}

// Draws a rounded panel in layers: a shadow shifted 4 px down, a gradient body tinted by the
// accent, an accent outline and a faint inner outline, then the title and the subtitle.
void QuoraneHalmoAudioProcessorEditor::PresetsPage::drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                                               const juce::String& subtitle, juce::Colour accent)
{
    const auto a = area.toFloat();
    const float x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4C));
    g.fillRoundedRectangle (x, y + 4.0f, w, h, 15.0f);

    juce::ColourGradient body (accent.withAlpha ((juce::uint8) 0x1C), x, y, juce::Colour (0xFA120D0Au), x + w, y + h, false);
    body.addColour (0.38, juce::Colour (0xF016110Du));
    body.addColour (0.78, juce::Colour (0xFA130E0Bu));
    g.setGradientFill (body);
    g.fillRoundedRectangle (x, y, w, h, 15.0f);

    g.setColour (accent.withAlpha ((juce::uint8) 0x57));
    // Insetting by half the stroke keeps the 1.2 px outline inside the panel; jmax stops a tiny
    // panel from producing negative sizes.
    g.drawRoundedRectangle (x + 0.7f, y + 0.7f, juce::jmax (0.0f, w - 1.4f), juce::jmax (0.0f, h - 1.4f), 15.0f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1A));
    g.drawRoundedRectangle (x + 3.0f, y + 3.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 6.0f), 12.0f, 1.0f);

    // The header is up to 34 px but never more than the panel height less 16. The title takes its
    // first 18 px, and the subtitle sits 8 px below the title in what remains.
    const int headerHeight = juce::jmin (34, juce::jmax (0, area.getHeight() - 16));
    const int titleHeight = juce::jmin (18, headerHeight);
    const int textWidth = juce::jmax (0, area.getWidth() - 32);

    g.setFont (juce::Font (14.2f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xDB));
    g.drawFittedText (title, area.getX() + 16, area.getY() + 8, textWidth, titleHeight, juce::Justification::centredLeft, 1);

    g.setFont (juce::Font (10.5f));
    g.setColour (accent.withAlpha ((juce::uint8) 0xA3));
    g.drawFittedText (subtitle, area.getX() + 16, area.getY() + 16 + titleHeight, textWidth, headerHeight - titleHeight,
                      juce::Justification::centredLeft, 1);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::drawOverviewPanel (juce::Graphics& g)
{
    drawPanel (g, overviewArea, "Current preset", "active sound overview", juce::Colour (warmAccent));
    // Captured again on every paint so the figures follow live parameter changes; the snapshot
    // panel makes its own capture.
    const auto sound = processor.capturePresetFromParameters();

    auto inner = panelInner (overviewArea);
    // A 46 px head: the preset name in its top 25 px and the info text in the 21 px left below.
    auto head = takeRow (inner, 46);
    const auto nameRow = takeRow (head, 25);

    g.setFont (juce::Font (22.0f));
    g.setColour (juce::Colour (0xFFEAAF73u));
    g.drawFittedText (processor.getCurrentPresetName(), nameRow, juce::Justification::centredLeft, 1);

    g.setFont (juce::Font (12.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8F));
    g.drawFittedText (overviewInfoText (processor.isCurrentPresetFactory(), processor.getCurrentPresetCategory(), sound), head,
                      juce::Justification::centredLeft, 1);

    // An 8 px gap, then the five overview lines at 23 px each, 115 px in all.
    takeRow (inner, 8);
    for (const auto& line : overviewLines (sound))
        drawLine (g, inner, line, 98, 0xD1);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::drawSnapshotPanel (juce::Graphics& g)
{
    drawPanel (g, snapshotArea, "Quorane engine snapshot", "exciter, body, string, motion, fx and factory design notes", juce::Colour (goldAccent));
    const auto sound = processor.capturePresetFromParameters();

    auto inner = panelInner (snapshotArea);
    // Six meter rows of 24 px (144 px), a 12 px gap, four lines of 23 px, a 10 px gap, then the
    // note in up to three lines of whatever is left.
    for (const auto& meter : snapshotMeters (sound))
        drawMeterRow (g, inner, meter);

    takeRow (inner, 12);
    for (const auto& line : snapshotLines (sound))
        drawLine (g, inner, line, 84, 0xCC);

    takeRow (inner, 10);
    g.setFont (juce::Font (11.0f));
    g.setColour (juce::Colours::white.withAlpha (0.46f));
    g.drawFittedText ("Factory Idea creates an unsaved factory-candidate sound from the current category. Save it as User first, "
                      "then later we can hard-code the best ones into the built-in factory list.",
                      inner, juce::Justification::topLeft, 3);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::drawBrowserDecorations (juce::Graphics& g)
{
    // Captions start 50 px below the browser top. panelInner begins at 52 and the combos 22 px
    // lower at 74, so the 24 px captions sit just above the combo row.
    const int captionY = browserArea.getY() + 50;
    const int captionHeight = juce::jmin (24, juce::jmax (0, browserArea.getHeight() - 100));
    // The same 18 px inset and 132 and 178 px widths used in resized, so each caption sits over
    // its control.
    Cursor across { browserArea.getX() + 18, juce::jmax (0, browserArea.getWidth() - 36) };

    g.setFont (juce::Font (10.5f));
    g.setColour (juce::Colours::white.withAlpha (0.42f));
    for (auto [caption, width] : { std::pair<const char*, int> { "SOURCE", 132 }, { "CATEGORY", 178 } })
    {
        const int x = across.position;
        g.drawFittedText (caption, x, captionY, across.take (width), captionHeight, juce::Justification::centredLeft, 1);
        across.take (10);
    }
    g.drawFittedText ("SEARCH", across.position, captionY, across.left, captionHeight, juce::Justification::centredLeft, 1);

    // The frame sits 1 px outside the list. The jmax guard keeps the rounded rectangle from
    // getting a negative size while the list has none.
    const auto frame = presetList.getBounds().expanded (1).toFloat();
    const juce::Rectangle<float> safeFrame (frame.getX(), frame.getY(), juce::jmax (0.0f, frame.getWidth()), juce::jmax (0.0f, frame.getHeight()));
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.fillRoundedRectangle (safeFrame, 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.11f));
    g.drawRoundedRectangle (safeFrame, 10.0f, 1.0f);

    const int countHeight = juce::jmin (22, juce::jmax (0, browserArea.getHeight() - 24));
    g.setFont (juce::Font (11.0f));
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    // The count shows getNumRows at the foot of the browser panel, 12 px above its bottom edge.
    g.drawFittedText (juce::String (getNumRows()) + " visible presets", browserArea.getX() + 18,
                      browserArea.getBottom() - 12 - countHeight, juce::jmax (0, browserArea.getWidth() - 36), countHeight,
                      juce::Justification::centredLeft, 1);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::timerCallback()
{
    // Skipping the work while hidden stops the timer from repainting a page nobody sees. Only the
    // two readout panels change with the parameters, so only they are repainted.
    if (! isShowing())
        return;

    repaint (overviewArea);
    repaint (snapshotArea);
}
