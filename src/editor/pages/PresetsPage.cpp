/*
 * Runs the preset browser. The source box, category box and search box feed rebuildRows, which
 * copies matching library entries into the rows vector; the ListBox then reads and draws that
 * vector through this page's ListBoxModel methods. Selecting a row loads its preset at once.
 * suppressSelectionCallback stops a selection made during a rebuild from loading anything. The
 * constructor sets up every control before the first refresh, because that refresh reads their
 * text, and the destructor stops the timer and detaches the model and the look-and-feels before
 * the members go.
 */
#include "editor/pages/PresetsPage.h"

#include "editor/ButtonLookAndFeel.h"
#include "editor/ComboLookAndFeel.h"
#include "presets/PresetFolder.h"

namespace
{
using Page = QuoraneHalmoAudioProcessorEditor::PresetsPage;

// The factory accent colours factory rows and the scroll bar thumb; the user accent colours user
// rows.
constexpr juce::uint32 factoryAccent = 0xFFE29A52;
constexpr juce::uint32 userAccent = 0xFFE9C07C;

// Item IDs are position + 1, so skipped empty strings leave gaps in the IDs. A list with no
// non-empty item returns early, leaving the box cleared and unstyled.
void fillCombo (juce::ComboBox& box, const juce::StringArray& items)
{
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < items.size(); ++i)
        if (items[i].isNotEmpty())
            box.addItem (items[i], i + 1);

    if (box.getNumItems() == 0)
        return;

    box.setSelectedId (1, juce::dontSendNotification);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x21));
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xD1));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xA3));
    // Reset to nullptr in the destructor for both combo boxes.
    box.setLookAndFeel (&comboLookAndFeel());
}

// An empty text reads as the fallback; for example, a source box showing nothing reads as "All".
juce::String textOr (const juce::String& text, const char* fallback)
{
    return text.isEmpty() ? juce::String (fallback) : text;
}
} // namespace

QuoraneHalmoAudioProcessorEditor::PresetsPage::PresetsPage (QuoraneHalmoAudioProcessorEditor& e, QuoraneHalmoAudioProcessor& p)
    : editor (e), processor (p)
{
    // The shown text is what counts: sourceChanged and rebuildRows compare it against "Factory",
    // "User" and the favourites category name, never against the IDs.
    fillCombo (sourceBox, { "All", "Factory", "User", "Favourites" });
    sourceBox.setSelectedId (1, juce::dontSendNotification);
    sourceBox.onChange = [this] { sourceChanged(); };

    // Holds only the all-sounds entry until refreshCategoryBox fills it from the library at the
    // end of the constructor.
    fillCombo (categoryBox, { presetlibrary::allSoundsCategory });
    categoryBox.onChange = [this] { filtersChanged(); };

    searchBox.setMultiLine (false);
    searchBox.setReturnKeyStartsNewLine (false);
    searchBox.setScrollbarsShown (false);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setFont (juce::Font (13.0f));
    searchBox.setTextToShowWhenEmpty ("Search preset name or category...", juce::Colours::white.withAlpha ((juce::uint8) 0x57));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x7AE29A52u));
    searchBox.setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xD6));
    searchBox.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x47E29A52u));
    searchBox.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    // Every keystroke refilters the rows.
    searchBox.onTextChange = [this] { filtersChanged(); };

    // This page is the list's model; paintListBoxItem receives the row height of 34.
    presetList.setModel (this);
    presetList.setRowHeight (34);
    presetList.setMultipleSelectionEnabled (false);
    presetList.setOutlineThickness (0);
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    presetList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    // The list's scroll bar in the page's accent, like the selected row's outline, over no track.
    for (auto* bar : { &presetList.getVerticalScrollBar(), &presetList.getHorizontalScrollBar() })
    {
        bar->setColour (juce::ScrollBar::thumbColourId, juce::Colour (factoryAccent).withAlpha ((juce::uint8) 0x7A));
        bar->setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    }

    setUpButtons();

    addAndMakeVisible (sourceBox);
    addAndMakeVisible (categoryBox);
    addAndMakeVisible (searchBox);
    addAndMakeVisible (presetList);
    for (auto* button : buttonsInAddOrder())
        addAndMakeVisible (*button);

    // Runs last because rebuildRows calls updateContent on the list and reads the boxes' text.
    // Passing false leaves no row selected when the page opens.
    refreshCategoryBox();
    rebuildRows (false);
    startTimer (timerIntervalMs);
}

QuoraneHalmoAudioProcessorEditor::PresetsPage::~PresetsPage()
{
    // The timer is stopped first so no callback runs mid-teardown. The model is cleared so the
    // ListBox, destroyed after this body runs, holds no pointer back into the page.
    stopTimer();
    if (presetList.getModel() != nullptr)
        presetList.setModel (nullptr);
    for (auto* button : buttonsInAddOrder())
        button->setLookAndFeel (nullptr);
    sourceBox.setLookAndFeel (nullptr);
    categoryBox.setLookAndFeel (nullptr);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::sourceChanged()
{
    // The Favourites source locks the category to Favourites. Leaving that source restores All
    // Sounds only while the category still shows Favourites, so any other chosen category
    // survives.
    if (sourceBox.getText() == presetlibrary::favouritesCategory)
    {
        // Sent without notification, so the category box's onChange does not also fire;
        // filtersChanged runs once at the end.
        categoryBox.setText (presetlibrary::favouritesCategory, juce::dontSendNotification);
        categoryBox.setEnabled (false);
    }
    else
    {
        categoryBox.setEnabled (true);
        if (categoryBox.getText() == presetlibrary::favouritesCategory)
            categoryBox.setText (presetlibrary::allSoundsCategory, juce::dontSendNotification);
    }

    filtersChanged();
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::filtersChanged()
{
    // The rows are drawn again, and with them their stars: when another instance changed the
    // favourites since they were read, the preset bar is redrawn from the list read again as well
    // as this page, so that no view goes on showing a star the list no longer holds (a click acts
    // on the list).
    if (processor.presetLibrary.refreshFavourites())
        editor.refreshPresetMenus(); // rebuilds these rows too
    else
        rebuildRows (true);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::refreshCategoryBox()
{
    // Read before clearing, because clear empties the shown text.
    const auto previous = textOr (categoryBox.getText(), presetlibrary::allSoundsCategory);

    categoryBox.clear (juce::dontSendNotification);
    const auto categories = processor.presetLibrary.getPresetCategories();
    for (int i = 0; i < categories.size(); ++i)
        if (categories[i].isNotEmpty())
            categoryBox.addItem (categories[i], i + 1);

    // If the previous category is gone from the library, the box falls back to all sounds without
    // telling anyone.
    categoryBox.setText (categories.contains (previous) ? previous : juce::String (presetlibrary::allSoundsCategory),
                         juce::dontSendNotification);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::rebuildRows (bool keepSelection)
{
    // An empty name when keepSelection is false skips the selection search below, so the rebuild
    // selects no row.
    const auto currentName = keepSelection ? processor.getCurrentPresetName() : juce::String();
    const auto source = textOr (sourceBox.getText(), "All");
    const auto categoryText = textOr (categoryBox.getText(), presetlibrary::allSoundsCategory);
    // Under the Favourites source, the category box's text is ignored.
    const auto listCategory = source == presetlibrary::favouritesCategory ? juce::String (presetlibrary::favouritesCategory) : categoryText;
    const auto search = searchBox.getText().trim().toLowerCase();

    const int factoryCount = processor.presetLibrary.getFactoryPresetCount();

    // Rows hold combined indices: names repeat (a user preset may carry a factory sound's name),
    // and each row must load its own preset.
    rows.clear();
    for (const int index : processor.presetLibrary.getPresetIndicesForCategory (listCategory))
    {
        // Combined indices put the factory presets first: with 10 factory presets, index 12 is a
        // user preset and is skipped when the source is "Factory".
        const bool isFactory = index < factoryCount;
        if ((source == "Factory" && ! isFactory) || (source == "User" && isFactory))
            continue;

        const auto record = processor.presetLibrary.getPresetRecord (index);
        const bool isFavourite = processor.presetLibrary.isFavouritePreset (record.name, isFactory);
        // The favourite flag is checked per row as well, so only rows the library marks as
        // favourite remain.
        if (source == presetlibrary::favouritesCategory && ! isFavourite)
            continue;

        // Matches a substring of the name and category joined by a space, in lower case. A search
        // that is empty after trimming keeps every row.
        if (search.isNotEmpty() && (record.name + " " + record.category).toLowerCase().indexOf (search) < 0)
            continue;

        rows.push_back ({ index, record.name, record.category, isFactory, isFavourite });
    }

    // updateContent, selectRow and deselectAllRows can call selectedRowsChanged. The flag makes
    // that call return early, so a rebuild never loads a preset.
    suppressSelectionCallback = true;
    presetList.updateContent();

    // Selects the first row the editor recognises as the current preset; the selected < 0 test
    // stops the loop at the first match.
    int selected = -1;
    if (currentName.isNotEmpty())
        for (size_t i = 0; i < rows.size() && selected < 0; ++i)
            if (editor.isCurrentPresetEntry (rows[i].index, rows[i].name))
                selected = static_cast<int> (i);

    if (selected >= 0)
        presetList.selectRow (selected);
    else
        presetList.deselectAllRows();

    suppressSelectionCallback = false;
    presetList.repaint();
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::refreshAll()
{
    refreshCategoryBox();
    // Keeps the current preset's row selected after the categories are refilled.
    rebuildRows (true);
    repaint();
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::loadRow (int row)
{
    // Guards against a row index from a stale list.
    if (row < 0 || row >= static_cast<int> (rows.size()))
        return;

    // Loads by combined index, so rows with the same name still each load their own preset.
    processor.presetLibrary.loadPresetByIndex (rows[(size_t) row].index);
    editor.refreshPresetMenus(); // refreshes this page too
}

int QuoraneHalmoAudioProcessorEditor::PresetsPage::getNumRows()
{
    return static_cast<int> (rows.size());
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::selectedRowsChanged (int lastRowSelected)
{
    // The list passes a negative row when nothing is selected, which loads nothing.
    if (suppressSelectionCallback || lastRowSelected < 0)
        return;

    loadRow (lastRowSelected);
}

void QuoraneHalmoAudioProcessorEditor::PresetsPage::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list may ask for rows beyond the vector while it catches up with a rebuild; those paint
    // nothing.
    if (row < 0 || row >= static_cast<int> (rows.size()))
        return;

    const auto& item = rows[(size_t) row];
    const juce::Colour accent (item.isFactory ? factoryAccent : userAccent);

    // The row body is inset 8 px at each side and 3 px at top and bottom, never negative.
    const juce::Rectangle<float> body (8.0f, 3.0f, (float) juce::jmax (0, width - 16), (float) juce::jmax (0, height - 6));
    if (! selected)
    {
        // Alternating stripes: odd rows are slightly brighter.
        g.setColour (juce::Colours::white.withAlpha (row % 2 == 1 ? 0.05f : 0.03f));
        g.fillRoundedRectangle (body, 8.0f);
    }
    else
    {
        juce::ColourGradient fill (accent.withAlpha ((juce::uint8) 0x3D), body.getX(), body.getY(),
                                   juce::Colours::black.withAlpha ((juce::uint8) 0x1A), body.getRight(), body.getBottom(), false);
        fill.addColour (0.55, juce::Colour (0xAD18140Fu));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (body, 8.0f);

        g.setColour (accent.withAlpha ((juce::uint8) 0x7A));
        // The outline is half a pixel inside the body and 1 px smaller, so the line lies over the
        // fill.
        g.drawRoundedRectangle (8.5f, 3.5f, juce::jmax (0.0f, body.getWidth() - 1.0f), juce::jmax (0.0f, body.getHeight() - 1.0f), 8.0f, 1.1f);
    }

    // Columns: badge at the left, star slot at the right end, the category against the star and
    // the name between badge and category.
    const int available = juce::jmax (0, width - 36);
    // Space is handed out in order: badge up to 74, star 28, category 126, and the rest to the
    // name. At width 600: available 564, star at x 554, category 126, name 330. At width 200, the
    // category gets 62 and the name 0.
    const int badgeWidth = juce::jmin (available, 74);
    const int starWidth = juce::jmin (available - badgeWidth, 28);
    const int starX = 18 + available - starWidth;
    const int categoryWidth = juce::jmin (available - badgeWidth - starWidth, 126);
    const int nameSpace = available - badgeWidth - starWidth - categoryWidth;
    // Keeps a gap of up to 6 px between the name and the category.
    const int nameWidth = nameSpace - juce::jmin (nameSpace, 6);
    const int textY = 3;
    const int textHeight = juce::jmax (0, height - 6);

    g.setFont (juce::Font (10.2f));
    g.setColour (accent.withAlpha (selected ? 0.95f : 0.66f));
    // Text starts 18 px in, which is 10 px inside the body's left edge.
    g.drawFittedText (item.isFactory ? "FACTORY" : "USER", 18, textY, badgeWidth, textHeight, juce::Justification::centredLeft, 1);

    g.setFont (juce::Font (13.2f));
    g.setColour (juce::Colours::white.withAlpha (selected ? 0.94f : 0.78f));
    g.drawFittedText (item.name, 18 + badgeWidth, textY, nameWidth, textHeight, juce::Justification::centredLeft, 1);

    g.setFont (juce::Font (11.4f));
    g.setColour (juce::Colours::white.withAlpha (selected ? 0.68f : 0.45f));
    g.drawFittedText (item.category, starX - categoryWidth, textY, categoryWidth, textHeight, juce::Justification::centredRight, 1);

    if (item.isFavourite)
    {
        g.setFont (juce::Font (16.0f));
        g.setColour (juce::Colour (0xEBF7C167u));
        // The star glyph is drawn only for favourites; for other rows the slot stays empty.
        g.drawFittedText (juce::String::charToString ((juce::juce_wchar) 0x2605), starX, textY, starWidth, textHeight, juce::Justification::centred, 1);
    }
}
