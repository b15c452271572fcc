#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace editorpainttests
{
namespace
{
using editortest::brightestPixel;
using editortest::brightness;
using editortest::pixel;
using editortest::snapshot;
using editortest::warmth;
using editortest::writeScreenshot;
using EditorPaint = editortest::EditorFixture;

// Within a couple of steps of the window background's dark brown.
bool isBackground (juce::Colour c)
{
    return std::abs (c.getRed() - 0x14) <= 2 && std::abs (c.getGreen() - 0x0F) <= 2 && std::abs (c.getBlue() - 0x0C) <= 2;
}

// Landmarks in design coordinates.
const juce::Point<float> outlineLeftEdge (63.0f, 250.0f);    // the outline round the EXCITER orb, at its leftmost point
const juce::Point<float> outsideOutline (40.0f, 250.0f);
const juce::Point<float> insideOutline (100.0f, 250.0f);
const juce::Point<float> chorusDot (954.0f + 184.0f - 16.8f, 568.0f + 12.5f);
const juce::Point<float> ensembleDot (954.0f + 184.0f - 16.8f, 601.0f + 12.5f);
const juce::Point<float> levelBarStart (870.0f, 664.0f);     // 19 px into the bar's 78 px track
const juce::Point<float> levelBarEnd (925.0f, 664.0f);       // 74 px in

juce::Colour at (const juce::Image& image, const juce::AffineTransform& transform, juce::Point<float> designPoint)
{
    const auto p = designPoint.transformedBy (transform);
    return pixel (image, p.x, p.y);
}
} // namespace

TEST_F (EditorPaint, MainViewAtTheDesignSize)
{
    const auto image = snapshot (*editor);
    writeScreenshot (image, "editor-main.png");

    EXPECT_TRUE (isBackground (pixel (image, 3.0f, 3.0f))) << pixel (image, 3.0f, 3.0f).toDisplayString (false);
    EXPECT_TRUE (isBackground (pixel (image, 3.0f, 716.0f))) << pixel (image, 3.0f, 716.0f).toDisplayString (false);
    EXPECT_TRUE (isBackground (pixel (image, 1176.0f, 600.0f))) << pixel (image, 1176.0f, 600.0f).toDisplayString (false);

    // The outline's strokes are lighter than the window outside it; inside, the fill is teal.
    EXPECT_TRUE (isBackground (pixel (image, outsideOutline.x, outsideOutline.y)));
    EXPECT_GT (brightness (pixel (image, outlineLeftEdge.x, outlineLeftEdge.y)), brightness (pixel (image, outsideOutline.x, outsideOutline.y)) + 40);
    const auto inside = pixel (image, insideOutline.x, insideOutline.y);
    EXPECT_GT (inside.getGreen(), inside.getRed() + 8) << inside.toDisplayString (false);

    // The rule across the lower block at y 608.
    EXPECT_GT (brightness (pixel (image, 240.0f, 608.0f)), brightness (pixel (image, 240.0f, 604.0f)) + 15);

    // Captions: the title, the preset bar's CATEGORY and PRESET, and OUTPUT over the level bar.
    for (const auto& area : { juce::Rectangle<int> (244, 572, 692, 44), juce::Rectangle<int> (268, 653, 108, 11),
                              juce::Rectangle<int> (386, 653, 200, 11), juce::Rectangle<int> (846, 635, 70, 14) })
        EXPECT_GT (brightness (brightestPixel (image, area)), 300) << area.toString();

    // CHORUS is on by default (orange lamp), ENSEMBLE off (teal lamp).
    EXPECT_GT (warmth (pixel (image, chorusDot.x, chorusDot.y)), 100);
    const auto ensembleLamp = pixel (image, ensembleDot.x, ensembleDot.y);
    EXPECT_GT (ensembleLamp.getBlue(), ensembleLamp.getRed() + 20);

    // The output level at its default, 0 dB: the bar is filled about three quarters of its track.
    EXPECT_GT (warmth (pixel (image, levelBarStart.x, levelBarStart.y)), 100);
    EXPECT_LT (brightness (pixel (image, levelBarEnd.x, levelBarEnd.y)), 60);
}

TEST_F (EditorPaint, ScalesTheMainViewAndFillsAWindowOfAnotherAspect)
{
    struct Case
    {
        int width, height;
        const char* fileName;
    };

    for (const auto& c : { Case { 885, 540, "editor-885x540.png" }, Case { 1180, 800, "editor-1180x800.png" },
                           Case { 2360, 1440, "editor-2360x1440.png" } })
    {
        SCOPED_TRACE (c.fileName);
        editor->setSize (c.width, c.height);
        const auto image = snapshot (*editor);
        writeScreenshot (image, c.fileName);

        const auto transform = editor->getDesignTransform();
        EXPECT_TRUE (isBackground (pixel (image, 2.0f, 2.0f)));
        EXPECT_TRUE (isBackground (pixel (image, 2.0f, static_cast<float> (c.height) - 3.0f)));
        EXPECT_GT (brightness (at (image, transform, outlineLeftEdge)), brightness (at (image, transform, outsideOutline)) + 40);
        EXPECT_GT (warmth (at (image, transform, chorusDot)), 100);
        EXPECT_GT (warmth (at (image, transform, levelBarStart)), 100);
    }
}

TEST_F (EditorPaint, OutputDialFollowsTheOutputParameter)
{
    auto* output = processor.parameters.getParameter ("output");

    output->setValueNotifyingHost (0.0f);
    const auto silent = snapshot (*editor);
    EXPECT_LT (brightness (pixel (silent, levelBarStart.x, levelBarStart.y)), 60);

    output->setValueNotifyingHost (1.0f);
    const auto loudest = snapshot (*editor);
    EXPECT_GT (warmth (pixel (loudest, levelBarEnd.x, levelBarEnd.y)), 100);

    // The pointer: lower left (132 degrees) at 0, lower right (48 degrees) at 1, on a radius of
    // about half the dial's.
    const juce::Point<float> centre (810.0f, 668.0f);
    const auto onPointer = [&centre] (float degrees)
    {
        const auto radians = juce::degreesToRadians (degrees);
        return centre + juce::Point<float> (std::cos (radians), std::sin (radians)) * 11.0f;
    };

    for (const auto& [image, degrees, otherDegrees] : { std::tuple { silent, 132.0f, 48.0f }, std::tuple { loudest, 48.0f, 132.0f } })
    {
        const auto tip = onPointer (degrees), elsewhere = onPointer (otherDegrees);
        EXPECT_GT (brightness (pixel (image, tip.x, tip.y)), 400) << degrees;
        EXPECT_LT (brightness (pixel (image, elsewhere.x, elsewhere.y)), 200) << degrees;
    }
}

TEST_F (EditorPaint, AwayFromTheMainViewOnlyTheBackgroundIsPainted)
{
    editor->pageIndex = 3;
    const auto image = snapshot (*editor);

    for (const auto& p : { outlineLeftEdge, insideOutline, levelBarStart, juce::Point<float> (240.0f, 608.0f) })
        EXPECT_TRUE (isBackground (pixel (image, p.x, p.y))) << p.toString();
}
} // namespace editorpainttests
} // namespace
