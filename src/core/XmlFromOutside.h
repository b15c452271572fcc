#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Checks for XML text that comes from outside the plug-in (a host's saved state, a preset file),
// made before JUCE's parser sees it: that parser trusts its input in ways such text must not be
// trusted with.

// True when every byte of the text, up to its first zero byte or its size, belongs to a complete
// UTF-8 sequence: a lead byte of one to four bytes followed by as many continuation bytes as it
// announces. JUCE's text readers step over a multi-byte sequence by its lead byte alone, so a lead
// byte whose sequence the terminator cuts short steps past the end of the string's storage. In
// text that passes, no sequence runs over the first zero byte, so every reader stops there.
bool isCompleteUtf8 (const char* text, std::size_t size);

// A document type or entity declaration. Neither belongs in anything the plug-in writes, and the
// parser expands declared entities into the text it goes on to read.
bool holdsXmlDeclarations (const juce::String& text);

// How deeply the text's elements nest, counting start tags against end tags and stepping over
// comments, CDATA sections, processing instructions and quoted attribute values as the parser
// does. The parser descends into nested elements by recursion, one level of the call stack per
// level of nesting, so deep enough nesting exhausts the stack.
int deepestElementNesting (const juce::String& text);
