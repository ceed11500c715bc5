// Escaping, marking, cutting and quoting of texts for fennick-cli's output.
#include "app/cli/text_display.h"

#include <algorithm>
#include <cstdio>

namespace {

// Bytes of context shown either side of a caret: enough to recognise the
// place, short enough that the two lines fit a terminal's width.
constexpr int kContextBytes = 30;

// Six colours in turn for the groups, as SGR codes in reverse video.
const char* const kGroupColours[] = {"\x1b[7;31m", "\x1b[7;32m", "\x1b[7;33m",
                                     "\x1b[7;34m", "\x1b[7;35m", "\x1b[7;36m"};
constexpr int kGroupColourCount = 6;
const char kMatchColour[] = "\x1b[7m";
const char kColourOff[] = "\x1b[0m";

bool IsSet(const re_span& span) { return span.start >= 0 && span.end >= span.start; }

// The length of the valid multibyte UTF-8 character at p, or 0.
int Utf8CharacterAt(const std::string& text, int p) {
  const auto byte = [&](int i) {
    return i < static_cast<int>(text.size())
               ? static_cast<unsigned char>(text[static_cast<std::size_t>(i)])
               : 0;
  };
  const unsigned char lead = byte(p);
  const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  // The second byte's range excludes overlong forms, surrogates and code
  // points past U+10FFFF; the others are plain continuations.
  const unsigned char second = byte(p + 1);
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (length == 0 || second < low || second > high) {
    return 0;
  }
  for (int i = 2; i < length; ++i) {
    if ((byte(p + i) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

// Appends the character at p as shown, a valid UTF-8 one whole when utf8 is
// set; returns how many bytes it took.
int AppendShown(const std::string& text, int p, bool brackets, bool utf8, std::string& out) {
  const int length = utf8 ? Utf8CharacterAt(text, p) : 0;
  if (length > 0) {
    out.append(text, static_cast<std::size_t>(p), static_cast<std::size_t>(length));
    return length;
  }
  out += DisplayByte(static_cast<unsigned char>(text[static_cast<std::size_t>(p)]), brackets);
  return 1;
}

// The style of the byte at p inside a match: the innermost group holding it
// (the one that starts latest, the higher number on a tie), else 0.
int StyleAt(const std::vector<re_span>& spans, int p) {
  int style = 0;
  int latest = -1;
  for (std::size_t n = 1; n < spans.size(); ++n) {
    const re_span& span = spans[n];
    if (IsSet(span) && span.start <= p && p < span.end && span.start >= latest) {
      style = static_cast<int>(n);
      latest = span.start;
    }
  }
  return style;
}

const char* StyleCode(int style) {
  return style == 0 ? kMatchColour : kGroupColours[(style - 1) % kGroupColourCount];
}

void AppendColoured(const std::string& text, const std::vector<re_span>& spans, bool utf8,
                    std::string& out) {
  int current = -1;
  for (int p = spans[0].start; p < spans[0].end;) {
    const int style = StyleAt(spans, p);
    if (style != current) {
      out += kColourOff;
      out += StyleCode(style);
      current = style;
    }
    p += AppendShown(text, p, false, utf8, out);
  }
  out += kColourOff;
}

// The marks that stand at position p of a match, closing ones first: groups
// that end there (innermost first), then those that begin there (outermost
// first), an empty group as "()".
std::string MarksAt(const std::vector<re_span>& spans, int p) {
  struct Mark {
    int other_end;
    int n;
  };
  std::vector<Mark> closing;
  std::vector<Mark> opening;
  int empty = 0;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    const re_span& span = spans[i];
    if (!IsSet(span))
      continue;
    if (span.start == span.end) {
      empty += span.start == p ? 1 : 0;
    } else if (span.end == p) {
      closing.push_back({span.start, static_cast<int>(i)});
    } else if (span.start == p) {
      opening.push_back({span.end, static_cast<int>(i)});
    }
  }
  std::sort(closing.begin(), closing.end(), [](const Mark& a, const Mark& b) {
    return a.other_end != b.other_end ? a.other_end > b.other_end : a.n > b.n;
  });
  std::sort(opening.begin(), opening.end(), [](const Mark& a, const Mark& b) {
    return a.other_end != b.other_end ? a.other_end > b.other_end : a.n < b.n;
  });
  std::string marks(closing.size(), ')');
  marks += std::string(opening.size(), '(');
  for (int i = 0; i < empty; ++i) marks += "()";
  return marks;
}

void AppendBracketed(const std::string& text, const std::vector<re_span>& spans, bool utf8,
                     std::string& out) {
  out += '[';
  for (int p = spans[0].start;;) {
    out += MarksAt(spans, p);
    if (p >= spans[0].end)
      break;
    p += AppendShown(text, p, true, utf8, out);
  }
  out += ']';
}

}  // namespace

std::string DisplayByte(unsigned char c, bool brackets) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '[':
    case ']':
    case '(':
    case ')':
      return brackets ? std::string("\\") + static_cast<char>(c)
                      : std::string(1, static_cast<char>(c));
    default:
      break;
  }
  if (c >= 0x20 && c <= 0x7E) {
    return std::string(1, static_cast<char>(c));
  }
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", c);
  return escape;
}

std::string MarkedText(const std::string& text, const std::vector<std::vector<re_span>>& matches,
                       bool colour, bool utf8) {
  std::string out;
  int p = 0;
  for (const std::vector<re_span>& spans : matches) {
    while (p < spans[0].start) {
      p += AppendShown(text, p, !colour, utf8, out);
    }
    if (colour) {
      AppendColoured(text, spans, utf8, out);
    } else {
      AppendBracketed(text, spans, utf8, out);
    }
    p = spans[0].end;
  }
  while (p < static_cast<int>(text.size())) {
    p += AppendShown(text, p, !colour, utf8, out);
  }
  return out;
}

std::vector<std::string> CaretLines(const std::string& text, int offset,
                                    const std::string& indent) {
  const int length = static_cast<int>(text.size());
  const int from = std::max(0, offset - kContextBytes);
  const int to = std::min(length, offset + kContextBytes);
  std::string shown = indent;
  std::string caret = indent;
  if (from > 0) {
    shown += "...";
    caret += "   ";
  }
  for (int p = from; p < to; ++p) {
    const std::string byte =
        DisplayByte(static_cast<unsigned char>(text[static_cast<std::size_t>(p)]), false);
    if (p < offset) {
      caret += std::string(byte.size(), ' ');
    }
    shown += byte;
  }
  if (to < length) {
    shown += "...";
  }
  caret += '^';
  return {shown, caret};
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the
// byte there starts none: no overlong forms, no surrogates, nothing past
// U+10FFFF (the ranges of the Unicode standard's table of well-formed bytes).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  const unsigned char lead = byte(0);
  const auto follows = [&](std::size_t i, unsigned char low, unsigned char high) {
    return byte(i) >= low && byte(i) <= high;
  };
  if (lead >= 0xC2 && lead <= 0xDF) {
    return follows(1, 0x80, 0xBF) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c >= 0x20 && c <= 0x7E) {
          out += static_cast<char>(c);
        } else if (const std::size_t length = c >= 0x80 ? Utf8SequenceAt(text, at) : 0) {
          out.append(text, at, length);
          at += length - 1;
        } else {
          // A control byte as its code point; a byte that starts no UTF-8
          // sequence as the lone surrogate U+DC00 + byte, which no UTF-8
          // text can hold.
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c < 0x80 ? c : 0xDC00 + c);
          out += escape;
        }
    }
  }
  out += '"';
  return out;
}
