#include "presets/FavouritesFile.h"

namespace
{
// The white space keys lose at their ends: ASCII only. The C library's idea of white space follows
// the locale (U+3000 and U+00A0 count in some and not in others), and hosts set different ones;
// a key must come out the same on every host, or one host would miss and rewrite another's line.
constexpr const char* asciiWhiteSpace = " \t\v\f\r\n";

// A code point that a line of clean UTF-8 can hold.
bool isLineCodePoint (juce::juce_wchar c)
{
    return c > 0 && c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff);
}

// The one rule that makes a favourite key, both of a preset's name and of a line read from the
// file: no line breaks, only code points UTF-8 carries, no white space at either end. A key is
// then exactly what its line reads back as: a name that ends in a space keeps its star when the
// file is read again, a toggle finds (and never duplicates) its line, and a key never writes a
// line that would not read back cleanly. Every clean line of a file written before reads as it
// always did.
juce::String favouriteKeyOf (const juce::String& text)
{
    juce::String kept;
    kept.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); isLineCodePoint (c) && c != '\r' && c != '\n')
            kept += c;
    return kept.trimCharactersAtStart (asciiWhiteSpace).trimCharactersAtEnd (asciiWhiteSpace);
}

// Whether the bytes are UTF-8 as the standard defines it and hold no NUL: no overlong forms, no
// surrogates, nothing past U+10FFFF, no sequence cut short.
bool isCleanUtf8 (const juce::uint8* bytes, size_t size)
{
    static constexpr juce::juce_wchar smallestOfLength[] { 0, 0x80, 0x800, 0x10000 };

    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        const size_t extra = lead >= 0xf8 ? 4 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
        if (lead >= 0x80 && (extra == 0 || extra == 4 || size - i <= extra))
            return false;

        auto c = static_cast<juce::juce_wchar> (lead & (0x7f >> extra));
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (bytes[i + k] & 0x3f);
        }

        if (c < smallestOfLength[extra] || ! isLineCodePoint (c))
            return false;
        i += extra + 1;
    }
    return true;
}

// A file saved as UTF-16 (a text editor may do that), as UTF-8; nothing unless every code unit is
// clean text: whole units, no NUL, each surrogate in its pair.
std::optional<juce::MemoryBlock> utf8OfUtf16 (const juce::uint8* bytes, size_t size, bool bigEndian)
{
    if (size % 2 != 0)
        return std::nullopt;

    const size_t units = size / 2;
    const auto unitAt = [bytes, bigEndian] (size_t i)
    {
        const auto high = bytes[2 * i + (bigEndian ? 0 : 1)], low = bytes[2 * i + (bigEndian ? 1 : 0)];
        return static_cast<juce::juce_wchar> ((high << 8) | low);
    };
    const auto isLowSurrogate = [] (juce::juce_wchar unit) { return unit >= 0xdc00 && unit <= 0xdfff; };

    std::vector<juce::juce_wchar> codePoints;
    codePoints.reserve (units + 1);
    for (size_t i = 0; i < units; ++i)
    {
        auto c = unitAt (i);
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < units && isLowSurrogate (unitAt (i + 1)))
            c = 0x10000 + ((c - 0xd800) << 10) + (unitAt (++i) - 0xdc00);
        if (! isLineCodePoint (c))
            return std::nullopt;
        codePoints.push_back (c);
    }
    codePoints.push_back (0);

    const juce::String text (juce::CharPointer_UTF32 (codePoints.data()));
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Any of CR, LF or CR LF ends a line; a clean line gives its key (none for white space only),
// any other line is kept as it is.
FavouritesFileLines linesOfUtf8 (const juce::uint8* bytes, size_t size)
{
    FavouritesFileLines lines;
    for (size_t start = 0; start < size;)
    {
        size_t end = start;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;

        if (isCleanUtf8 (bytes + start, end - start))
        {
            if (const auto key = favouriteKeyOf (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + start), static_cast<int> (end - start)));
                key.isNotEmpty())
                lines.keys.add (key);
        }
        else
        {
            lines.unreadableLines.emplace_back (bytes + start, end - start);
        }

        const bool crLf = end + 1 < size && bytes[end] == '\r' && bytes[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
    return lines;
}
} // namespace

juce::String makeFavouriteKey (const juce::String& name, bool isFactory)
{
    return favouriteKeyOf (juce::String (isFactory ? "F:" : "U:") + name);
}

std::optional<FavouritesFileLines> parseFavouritesFile (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const juce::uint8*> (file.getData());
    auto size = file.getSize();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
    {
        const auto utf8 = utf8OfUtf16 (bytes + 2, size - 2, juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes));
        if (! utf8)
            return std::nullopt;
        return linesOfUtf8 (static_cast<const juce::uint8*> (utf8->getData()), utf8->getSize());
    }

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }
    return linesOfUtf8 (bytes, size);
}

juce::String makeFavouritesText (const juce::StringArray& keys)
{
    return keys.joinIntoString ("\r\n");
}

juce::MemoryBlock makeFavouritesFile (const juce::StringArray& keys, const std::vector<juce::MemoryBlock>& unreadableLines)
{
    juce::MemoryOutputStream file;
    const auto text = makeFavouritesText (keys);
    file.write (text.toRawUTF8(), text.getNumBytesAsUTF8());

    bool first = keys.isEmpty();
    for (const auto& line : unreadableLines)
    {
        if (! first)
            file.write ("\r\n", 2);
        file.write (line.getData(), line.getSize());
        first = false;
    }
    return file.getMemoryBlock();
}
