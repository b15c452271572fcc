#include "editor/pages/MatrixPage.h"

// Two cards side by side, 18 px from the page's edges and 10 px apart; each holds six route rows.
// Every width and height is held at 0 or more, so a page too small for its contents gives empty
// controls rather than negative ones.
void QuoraneHalmoAudioProcessorEditor::MatrixPage::resized()
{
    const auto areaWidth = juce::jmax (0, getWidth() - 36);
    const auto areaHeight = juce::jmax (0, getHeight() - 36);
    const auto leftWidth = juce::jlimit (0, areaWidth, (areaWidth - 10) / 2);
    const auto gap = juce::jmin (areaWidth - leftWidth, 10);

    leftCard = { 18, 18, leftWidth, areaHeight };
    rightCard = { 18 + leftWidth + gap, 18, areaWidth - leftWidth - gap, areaHeight };

    layoutRouteRows (leftCard, 0);
    layoutRouteRows (rightCard, numMatrixRoutes / 2);
}

// Inside the card's 26 px margins: a 48 px slot column, the source and target boxes sharing what
// the slot and the 78 px depth column leave (12 px apart, 10 px from either), and the depth column
// at the right.
QuoraneHalmoAudioProcessorEditor::MatrixPage::RouteColumns QuoraneHalmoAudioProcessorEditor::MatrixPage::routeColumns (juce::Rectangle<int> card)
{
    const auto contentWidth = juce::jmax (0, card.getWidth() - 52);
    const auto contentLeft = card.getX() + 26;
    const auto slot = juce::jmin (contentWidth, 48);
    const auto slotGap = juce::jmin (contentWidth - slot, 10);
    const auto boxesAndDepth = contentWidth - slot - slotGap;
    const auto depth = juce::jmin (boxesAndDepth, 78);
    const auto depthGap = juce::jmin (boxesAndDepth - depth, 10);
    const auto boxes = boxesAndDepth - depth - depthGap;
    const auto sourceWidth = juce::jlimit (0, boxes, (boxes - 12) / 2);
    const auto boxGap = juce::jmin (boxes - sourceWidth, 12);
    const auto sourceX = contentLeft + slot + slotGap;

    return { contentLeft, slot,
             sourceX, sourceWidth,
             sourceX + sourceWidth + boxGap, boxes - sourceWidth - boxGap,
             contentLeft + contentWidth - depth, depth };
}

// Under the card's title band and column headers, six rows of equal height 6 px apart, their
// controls in the card's columns: the route button in the slot, the two boxes, and the amount
// knob centred in the depth column.
void QuoraneHalmoAudioProcessorEditor::MatrixPage::layoutRouteRows (juce::Rectangle<int> card, int firstRoute)
{
    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();

    const auto innerWidth = juce::jmax (0, w - 28);
    const auto innerHeight = juce::jmax (0, h - 24);
    const auto band = juce::jmin (innerHeight, 52);
    auto rest = innerHeight - band;
    auto rowTop = y + 12 + band;
    const auto rowHeight = juce::jmax (0, rest - 30) / 6;

    const auto columns = routeColumns (card);
    const auto knobX = columns.depthX + (columns.depthWidth - 74) / 2;

    for (int k = 0; k < numMatrixRoutes / 2; ++k)
    {
        auto& row = *rows[static_cast<size_t> (firstRoute + k)];
        const auto height = juce::jmin (rest, rowHeight);
        rest -= height;
        const auto contentHeight = juce::jmax (0, height - 16);

        row.rowBounds = { x + 14, rowTop, innerWidth, height };
        row.routeButton.setBounds (columns.slotX + 1, rowTop + 8, juce::jmax (0, columns.slotWidth - 2), juce::jmin (24, contentHeight));
        row.sourceBox.setBounds (columns.sourceX, rowTop + 26, columns.sourceWidth, 28);
        row.targetBox.setBounds (columns.targetX, rowTop + 26, columns.targetWidth, 28);
        row.amountKnob.setBounds (knobX, rowTop + 8 + (contentHeight - 58) / 2, 74, 58);

        if (k < numMatrixRoutes / 2 - 1)
        {
            const auto rowGap = juce::jmin (rest, 6);
            rest -= rowGap;
            rowTop += height + rowGap;
        }
    }
}
