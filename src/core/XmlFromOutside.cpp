#include "core/XmlFromOutside.h"

#include <algorithm>
#include <cstring>

bool isCompleteUtf8 (const char* text, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && text[i] != 0)
    {
        const auto lead = static_cast<unsigned char> (text[i++]);
        const int continuations = lead < 0x80 ? 0 : lead < 0xc0 ? -1 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : lead < 0xf8 ? 3 : -1;
        if (continuations < 0)
            return false;

        for (int k = 0; k < continuations; ++k, ++i)
            if (i >= size || (static_cast<unsigned char> (text[i]) & 0xc0) != 0x80)
                return false;
    }
    return true;
}

bool holdsXmlDeclarations (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

int deepestElementNesting (const juce::String& text)
{
    // Markup is ASCII, so the UTF-8 bytes are scanned as they are.
    const char* const bytes = text.toRawUTF8();
    const std::size_t size = std::strlen (bytes);

    const auto startsWith = [&] (std::size_t at, const char* prefix)
    { return std::strncmp (bytes + at, prefix, std::strlen (prefix)) == 0; };

    // The position just after the next occurrence of `end` from `from`, or the end of the text.
    const auto pastNext = [&] (std::size_t from, const char* end)
    {
        const char* const found = std::strstr (bytes + from, end);
        return found == nullptr ? size : static_cast<std::size_t> (found - bytes) + std::strlen (end);
    };

    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;
    while (i < size)
    {
        if (bytes[i] != '<')
            ++i;
        else if (startsWith (i, "<!--"))
            i = pastNext (i + 4, "-->");
        else if (startsWith (i, "<![CDATA["))
            i = pastNext (i + 9, "]]>");
        else if (startsWith (i, "<?"))
            i = pastNext (i + 2, "?>");
        else if (startsWith (i, "</"))
        {
            // The parser closes the open element whatever name the end tag gives, and reads
            // nothing after the outermost element closes, so the count never goes below zero.
            depth = std::max (0, depth - 1);
            i = pastNext (i + 2, ">");
        }
        else
        {
            // A start tag, or something the parser will refuse, which counts as one all the same.
            deepest = std::max (deepest, ++depth);

            char quote = 0;
            for (++i; i < size; ++i)
            {
                const char c = bytes[i];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (bytes[i - 1] == '/')
                        --depth;
                    ++i;
                    break;
                }
            }
        }
    }
    return deepest;
}
