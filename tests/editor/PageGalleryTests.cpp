#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace pagegallerytests
{
namespace
{
using editortest::Editor;

constexpr const char* viewNames[Editor::numTabs] = { "main", "exciter", "body", "string", "motion", "fx", "matrix", "presets" };
} // namespace

// The window is opened 50 times and shown on every view in turn, with the message loop running so
// each view's timer acts while it shows; closing it must leave nothing behind that a later window
// or the message loop trips over. The last window leaves one picture per view in the build folder
// for people to look at.
TEST (PageGallery, OpensOnEveryViewFiftyTimesAndPicturesEach)
{
    QuoraneHalmoAudioProcessor processor;
    constexpr int rounds = 50;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        // Each window opens on the view the one before it showed last.
        EXPECT_EQ (editor->pageIndex, round == 0 ? 0 : Editor::numTabs - 1);

        const bool onScreen = editortest::showOnDesktop (*editor);
        const bool lastRound = round == rounds - 1;

        for (int view = 0; view < Editor::numTabs; ++view)
        {
            SCOPED_TRACE (viewNames[view]);
            editor->tabButtons[static_cast<size_t> (view)].onClick();
            ASSERT_EQ (editor->pageIndex, view);

            if (view > 0)
            {
                auto* page = editor->pageComponents()[static_cast<size_t> (view - 1)];
                EXPECT_TRUE (page->isVisible());
                EXPECT_EQ (page->isShowing(), onScreen);
            }

            // Long enough in the last round for the slowest page timer (125 ms) to have ticked.
            editortest::runMessageLoop (lastRound ? 160 : 4);

            if (lastRound)
                editortest::writeScreenshot (editortest::snapshot (*editor),
                                             "gallery-" + juce::String (view) + "-" + viewNames[view] + ".png");
        }

        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        editortest::runMessageLoop (2);
    }
}
} // namespace pagegallerytests
} // namespace
