// Searching a text as it arrives, with the same results as searching it
// whole. A start's result is settled once the window holds every byte its
// attempt could look at: when the window reaches past a byte that no node of
// the program can consume (no match can hold it, so no attempt passes it), or
// past the longest match of a program without repetition, or when the text
// has ended. Until then the window grows; what lies before the next search's
// start is forgotten but for a few bytes that \< and the like look back at.
#ifndef FENNICK_APP_CLI_STREAM_SEARCH_H
#define FENNICK_APP_CLI_STREAM_SEARCH_H

#include <cstdint>
#include <functional>
#include <vector>

#include "app/cli/search_report.h"
#include "app/cli/text_source.h"

// What a program's matches can reach, read from its code.
struct CStreamReach {
  bool m_consumes[256] = {};    // bytes that some node can consume
  int64_t m_max_length = -1;    // the longest match in bytes; -1 when unbounded
  bool m_line_anchors = false;  // ^ or $, which see the text's ends rather than a line's
  int64_t m_look_ahead = 0;     // bytes a node may read past the last one it consumed
  // No match holds a line feed and none depends on where the text starts or
  // ends, so a match in the whole text is a match in its line, and the reverse.
  bool LineBound() const {
    return !m_consumes[static_cast<unsigned char>('\n')] && !m_line_anchors;
  }
};

// A node the walk does not know makes it assume the worst: every byte
// consumed, no bound, anchors.
CStreamReach StreamReachOf(const re_program& program);

struct CStreamResult {
  int m_code = 0;              // negative: the search's code that ended the run
  int64_t m_matches = 0;       // matches (or matched lines) handed over
  bool m_source_failed = false;  // the source's Error() says why
};

// A match: the window's bytes, the text offset of the window's first byte,
// and the spans counting from the window's start. Return false to stop.
using MatchVisitor =
    std::function<bool(const char* window, int64_t base, const std::vector<re_span>& spans)>;

// The text before offset `to` holds no match but those handed over: the
// window, its text offset, and `to`. Told before the window forgets any of
// those bytes and before each wait for more of the text.
using SettledVisitor = std::function<void(const char* window, int64_t base, int64_t to)>;

// The first match, or with every set each match, left to right as --all
// finds them in the whole text. With lines, the text is taken as its lines
// (for a LineBound program): a match at the very end of a text that is empty
// or ends with a line feed does not count, as no line starts there.
CStreamResult ForEachStreamMatch(const CCompiledExpression& program, CTextSource& source,
                                 bool every, bool lines, const MatchVisitor& found,
                                 const SettledVisitor& settled = nullptr);

// A line: its bytes (a NUL just past them while the visitor runs), its
// length and its number from 1. Return false to stop.
using LineVisitor = std::function<bool(char* line, int64_t length, int64_t number)>;

// Every line of the text (split at line feeds; a final line feed ends the
// last line), each whole in memory once it is complete.
CStreamResult ForEachLine(CTextSource& source, const LineVisitor& visit);

// The lines that hold a match of a LineBound program, each as --lines finds
// it, from one search over many lines. unmatched: every other line is handed
// over too, with matched false; numbered: the line numbers are kept (else
// they read 0).
using MatchedLineVisitor =
    std::function<bool(const char* line, int64_t length, int64_t number, bool matched)>;
CStreamResult ForEachMatchedLine(const CCompiledExpression& program, CTextSource& source,
                                 bool unmatched, bool numbered, const MatchedLineVisitor& visit);

#endif
