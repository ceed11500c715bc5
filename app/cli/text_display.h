// How fennick-cli shows texts that may hold any byte: escaped for a terminal,
// with matches marked by colour or by brackets, cut around an offset with a
// caret under it, and as JSON strings.
#ifndef FENNICK_APP_CLI_TEXT_DISPLAY_H
#define FENNICK_APP_CLI_TEXT_DISPLAY_H

#include <string>
#include <vector>

#include "engine/engine.h"

// One byte as shown: printable ASCII as itself (a backslash doubled), line
// feed, tab and carriage return as \n \t \r, any other byte as \xNN. With
// brackets, the text's own [ ] ( ) are written \[ \] \( \) as well, so that
// the marks stay apart from the text.
std::string DisplayByte(unsigned char c, bool brackets);

// The text with each match marked: with colour, the whole match in reverse
// video and each group in reverse video of a colour of its own (six in turn);
// without, [ ] around a match and ( ) around each group. Each match is its
// spans, entry 0 the whole match; matches are in order and do not overlap.
// With utf8, each valid multibyte UTF-8 character is shown as itself (the
// spans of a UTF-8 search never split one).
std::string MarkedText(const std::string& text, const std::vector<std::vector<re_span>>& matches,
                       bool colour, bool utf8 = false);

// Two lines: the text around offset (at most kContextBytes either side, "..."
// where it is cut) and a caret under the byte at offset, or just past the
// end when offset is the text's length. Each line starts with indent.
std::vector<std::string> CaretLines(const std::string& text, int offset, const std::string& indent);

// text as a JSON string with its quotes: well-formed UTF-8 as itself, control
// bytes as \u00NN, and a byte 0x80-0xFF outside a well-formed sequence as the
// lone surrogate \udcNN (a reader's "surrogateescape" gives the byte back).
std::string JsonString(const std::string& text);

#endif
