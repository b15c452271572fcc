#include "core/XmlFromOutside.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace xmlfromoutsidetests
{
int parsedDepth (const juce::XmlElement& element)
{
    int deepestChild = 0;
    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepestChild = std::max (deepestChild, parsedDepth (*child));
    return 1 + deepestChild;
}

TEST (XmlFromOutside, CompleteUtf8)
{
    const struct
    {
        std::string bytes;
        bool complete;
    } cases[] = {
        { "", true },
        { "plain text", true },
        { "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
        { std::string ("stops at zero\0\xff", 15), true },
        { "Caf\xe9 Noir", false },           // a single-byte encoding
        { "text\xf0", false },               // a sequence cut off by the end
        { "\xe2\x82 x", false },             // one continuation short
        { "\x80", false },                   // a continuation with no lead
        { "\xf8\x88\x80\x80\x80", false },   // a five-byte lead
        { std::string ("\xc3\0\xa9", 3), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.bytes));
        EXPECT_EQ (isCompleteUtf8 (c.bytes.data(), c.bytes.size()), c.complete);
    }

    // The size bounds the text as the terminator does.
    EXPECT_FALSE (isCompleteUtf8 ("\xc3\xa9", 1));
    EXPECT_TRUE (isCompleteUtf8 ("\xc3\xa9", 2));
}

TEST (XmlFromOutside, NestingCountsAsTheParserDescends)
{
    const struct
    {
        const char* text;
        int depth;
    } cases[] = {
        { "<a/>", 1 },
        { "<a><b/><c></c></a>", 2 },
        { "<?xml version=\"1.0\"?>\n<a><b><c x=\"1\"/></b><d><e><f/></e></d></a>", 4 },
        { "<a><!-- <b><c><d> --></a>", 1 },
        { "<a><![CDATA[<b><c>]]><b/></a>", 2 },
        { "<a><?pi <b><c>?></a>", 1 },
        { "<a x=\"/>\" y='</a>'><b z=\">\"/></a>", 2 },
        { "<a>text &lt;b&gt; more<b>x</b></a>", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (deepestElementNesting (c.text), c.depth);

        // The same depth as the parser builds.
        const auto parsed = juce::parseXML (c.text);
        ASSERT_NE (parsed, nullptr);
        EXPECT_EQ (parsedDepth (*parsed), c.depth);
    }

    // What the parser refuses still counts, and stray end tags cannot hide start tags behind them.
    EXPECT_EQ (deepestElementNesting ("<a><b><c"), 3);
    EXPECT_EQ (deepestElementNesting ("</a></a></a><a><a><a>"), 3);
    EXPECT_EQ (deepestElementNesting ("<a><!-- unterminated <b><c>"), 1);
}

TEST (XmlFromOutside, DeclarationsAreFound)
{
    EXPECT_TRUE (holdsXmlDeclarations ("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"));
    EXPECT_TRUE (holdsXmlDeclarations ("<a/><!entity e \"x\">"));
    EXPECT_FALSE (holdsXmlDeclarations ("<?xml version=\"1.0\"?><a><!-- DOCTYPE --></a>"));
}
} // namespace xmlfromoutsidetests
} // namespace
