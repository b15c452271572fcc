#include "editor/PluginEditor.h"

#include "editor/AboutOverlay.h"
#include "editor/MacroOrb.h"
#include "editor/MainViewControls.h"
#include "editor/SmallMacroKnob.h"
#include "editor/ViewNavigation.h"
#include "editor/VisionCore.h"

juce::AffineTransform QuoraneHalmoAudioProcessorEditor::designTransformFor (int width, int height)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto scale = juce::jmin (w / static_cast<float> (designWidth), h / static_cast<float> (designHeight));

    return juce::AffineTransform::scale (scale).translated (w / 2.0f - static_cast<float> (designWidth) * scale / 2.0f,
                                                            h / 2.0f - static_cast<float> (designHeight) * scale / 2.0f);
}

juce::AffineTransform QuoraneHalmoAudioProcessorEditor::getDesignTransform() const
{
    return designTransformFor (getWidth(), getHeight());
}

juce::AffineTransform QuoraneHalmoAudioProcessorEditor::pageTransformFor (int width, int height)
{
    return juce::AffineTransform::scale (navigation::pageScale)
        .translated (navigation::pageX, navigation::pageY)
        .followedBy (designTransformFor (width, height));
}

void QuoraneHalmoAudioProcessorEditor::layOutTabs()
{
    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        const auto b = navigation::tabBounds (static_cast<int> (i), pageIndex == 0);
        tabButtons[i].setBounds (b.x, b.y, b.width, b.height);
    }
}

// Every child but the About overlay gets integer bounds in the 1180 x 720 design space and then the
// design transform (a page's first fits it beneath the tab strip). The lower part of the main view
// hangs from one base line at y 390: the big knobs stand 12 to 40 px below it, the title block
// starts at 572 and the preset row's centre line is 668, where the 30 px buttons and the 20 px
// combo boxes share their bottom edge. The tabs' places depend on the view (layOutTabs).
void QuoraneHalmoAudioProcessorEditor::resized()
{
    layOutTabs();

    aboutButton.setBounds (1074, 9, 76, 25);
    modeLabel.setBounds (742, 8, 330, 22);
    modeButtons[0].setBounds (742, 32, 54, 27);
    modeButtons[1].setBounds (800, 32, 78, 27);
    modeButtons[2].setBounds (882, 32, 94, 27);
    modeButtons[3].setBounds (980, 32, 92, 27);

    visionCore->setBounds (450, 30, 280, 320);
    exciterOrb->setBounds (18, 55, 450, 390);
    stringOrb->setBounds (712, 55, 450, 390);

    for (size_t i = 0; i < macroKnobs.size(); ++i)
        macroKnobs[i]->setBounds (mainview::macroKnobRows[i].bounds.toRectangle());

    inspireButton.setBounds (42, 568, 184, 25);
    evolveButton.setBounds (42, 601, 184, 25);

    for (size_t i = 0; i < effectToggles.size(); ++i)
        effectToggles[i].setBounds (mainview::effectToggleRows[i].bounds.toRectangle());

    titleLabel.setBounds (244, 572, 692, 44);
    subtitleLabel.setBounds (244, 616, 692, 18);

    previousButton.setBounds (185, 653, 30, 30);
    nextButton.setBounds (225, 653, 30, 30);
    categoryBox.setBounds (268, 663, 108, 20);
    presetBox.setBounds (386, 663, 200, 20);
    favouriteButton.setBounds (595, 653, 26, 30);
    saveButton.setBounds (629, 653, 48, 30);
    loadButton.setBounds (685, 653, 48, 30);
    outputSlider.setBounds (784, 642, 52, 52);

    for (auto* page : pageComponents())
        page->setBounds (0, 0, designWidth, designHeight);

    const auto transform = getDesignTransform();

    for (auto& tab : tabButtons)
        tab.setTransform (transform);

    const auto pageTransform = pageTransformFor (getWidth(), getHeight());

    for (auto* page : pageComponents())
        page->setTransform (pageTransform);

    for (auto* control : mainViewControls())
        control->setTransform (transform);

    // The overlay covers the window in window pixels and scales its own card.
    if (aboutOverlay != nullptr)
        aboutOverlay->setBounds (getLocalBounds());
}
