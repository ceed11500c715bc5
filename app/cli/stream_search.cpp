// The reach of a program, the frontier of settled starts, and the three
// stream loops over the prepared matcher (re_find: re_search's results).
#include "app/cli/stream_search.h"

#include <algorithm>
#include <cstring>

#include "engine/program.h"

namespace {

// Bytes kept before the next search's start: the engine looks back at most
// one character from an offset (\<), and a character is at most four bytes.
constexpr int64_t kLookBehind = 8;

// Each node consumes at most this many bytes of a character.
constexpr int64_t kMaxCharacterBytes = 4;

// A UTF-8 stray byte is told by the bytes up to three either side of it.
constexpr int64_t kStrayByteReach = 3;

void ConsumeAll(CStreamReach& reach) {
  for (int c = 1; c < 256; ++c) reach.m_consumes[c] = true;
}

std::size_t OperandLength(const unsigned char* operand, int position) {
  const std::size_t room = static_cast<std::size_t>(RE_MAX_CODE - position - RE_NODE_HEADER);
  const void* nul = std::memchr(operand, 0, room);
  return nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - operand) : room;
}

// Adds one node's bytes and width; false for a node it does not know.
bool AddNode(const unsigned char* node, int position, CStreamReach& reach, int64_t& width,
             bool& repeats, int& operand_bytes) {
  const unsigned char* operand = re_operand(node);
  const int opcode = re_opcode_of(node);
  operand_bytes = 0;
  switch (opcode) {
    case LITERAL: {
      const std::size_t length = OperandLength(operand, position);
      for (std::size_t i = 0; i < length; ++i) reach.m_consumes[operand[i]] = true;
      width += static_cast<int64_t>(length);
      operand_bytes = static_cast<int>(length) + 1;
      return true;
    }
    case IN_SET:
    case NOT_IN_SET: {
      const std::size_t length = OperandLength(operand, position);
      bool members[256] = {};
      for (std::size_t i = 0; i < length; ++i) members[operand[i]] = true;
      for (int c = 1; c < 256; ++c) {
        reach.m_consumes[c] = reach.m_consumes[c] || members[c] == (opcode == IN_SET);
      }
      width += kMaxCharacterBytes;
      operand_bytes = static_cast<int>(length) + 1;
      return true;
    }
    case ANY:
      ConsumeAll(reach);
      width += kMaxCharacterBytes;
      return true;
    case CLASS:
      for (int c = 1; c < 256; ++c) {
        reach.m_consumes[c] =
            reach.m_consumes[c] || re_class_accepts(static_cast<signed char>(operand[0]),
                                                    static_cast<unsigned char>(c));
      }
      width += kMaxCharacterBytes;
      operand_bytes = 1;
      return true;
    case STAR:
    case PLUS:
    case LOOP_BACK:
      repeats = true;
      return true;
    case LINE_START:
    case LINE_END:
      reach.m_line_anchors = true;
      return true;
    case STRAY_BYTE:
      for (int c = 0x80; c < 256; ++c) reach.m_consumes[c] = true;
      width += 1;
      reach.m_look_ahead = kStrayByteReach;
      return true;
    case GROUP_OPEN:
    case GROUP_CLOSE:
      operand_bytes = 1;
      return true;
    case MLINE_START:  // a line's start and end: what a line alone shows too
    case MLINE_END:
    case END:
    case ALT:
    case EMPTY:
    case WORD_START:
    case WORD_END:
      return true;
    default:
      return (opcode > GROUP_OPEN && opcode <= GROUP_OPEN_9) ||
             (opcode > GROUP_CLOSE && opcode <= GROUP_CLOSE_9);
  }
}

// Which starts are settled: those before the last byte no node consumes, or
// those whose longest attempt ends inside the window, or all once the text
// has ended. Bytes are looked at once each, newest first.
class CFrontier {
 public:
  explicit CFrontier(const CStreamReach& reach) : m_reach(reach) {}

  // Starts before the returned text offset are settled.
  int64_t SettledBefore(const CTextSource& source) {
    const int64_t end = source.Base() + source.Size();
    if (source.Ended()) {
      return end + 1;
    }
    // A node may read past the bytes it consumed: a barrier needs as many after it.
    const int64_t seen = end - m_reach.m_look_ahead;
    const int64_t from = std::max(m_scanned_to, source.Base());
    for (int64_t at = seen - 1; at >= from; --at) {
      if (!m_reach.m_consumes[static_cast<unsigned char>(source.Data()[at - source.Base()])]) {
        m_last_barrier = at;
        break;
      }
    }
    m_scanned_to = std::max(m_scanned_to, seen);
    const int64_t by_length = m_reach.m_max_length < 0 ? 0 : seen - m_reach.m_max_length;
    return std::max(m_last_barrier + 1, by_length);
  }

 private:
  const CStreamReach& m_reach;
  int64_t m_last_barrier = -1;
  int64_t m_scanned_to = 0;
};

// Forgets what lies before the next search's start, but for the look-behind.
void KeepFrom(CTextSource& source, int64_t offset, const SettledVisitor& settled = nullptr) {
  const int64_t drop = std::min(offset - kLookBehind - source.Base(), source.Size());
  if (drop > 0) {
    if (settled) {
      settled(source.Data(), source.Base(), source.Base() + drop);
    }
    source.Drop(drop);
  }
}

// Waits for more of the text; false when the run must end on a failure.
bool Grow(CTextSource& source, CStreamResult& result) {
  if (!source.More() && !source.Error().empty()) {
    result.m_source_failed = true;
    return false;
  }
  return true;
}

// Whether the text, as far as the window shows its end, is empty or ends
// with a line feed: then no line starts at its end.
bool EndsLines(const CTextSource& source) {
  return source.Size() == 0 ? source.Base() == 0 : source.Data()[source.Size() - 1] == '\n';
}

}  // namespace

CStreamReach StreamReachOf(const re_program& program) {
  CStreamReach reach;
  int64_t width = 0;
  bool repeats = false;
  int position = 1;
  while (position + RE_NODE_HEADER <= RE_MAX_CODE) {
    const unsigned char* node = program.code + position;
    int operand_bytes = 0;
    if (!AddNode(node, position, reach, width, repeats, operand_bytes)) {
      ConsumeAll(reach);
      reach.m_line_anchors = true;
      repeats = true;
      break;
    }
    if (re_opcode_of(node) == END) {
      break;
    }
    position += RE_NODE_HEADER + operand_bytes;
  }
  // Without repetition every node runs at most once in an attempt.
  reach.m_max_length = repeats ? -1 : width;
  return reach;
}

CStreamResult ForEachStreamMatch(const CCompiledExpression& program, CTextSource& source,
                                 bool every, bool lines, const MatchVisitor& found,
                                 const SettledVisitor& settled_visitor) {
  const CStreamReach reach = StreamReachOf(*program.Get());
  CFrontier frontier(reach);
  CStreamResult result;
  std::vector<re_span> spans(static_cast<std::size_t>(program.SpanCount()));
  int64_t offset = 0;  // the text offset of the next search
  // What lies before the next search is settled: told, then more is read.
  const auto grow = [&] {
    if (settled_visitor) {
      settled_visitor(source.Data(), source.Base(),
                      std::min(offset, source.Base() + source.Size()));
    }
    return Grow(source, result);
  };
  for (;;) {
    const int64_t settled = frontier.SettledBefore(source);
    const int64_t base = source.Base();
    const int64_t end = base + source.Size();
    if (settled <= offset || offset > end) {
      if (source.Ended()) {
        return result;
      }
      if (!grow()) {
        return result;
      }
      continue;
    }
    spans.assign(spans.size(), re_span{-1, -1});
    const int code = program.Find(source.Data(), static_cast<int32_t>(source.Size()),
                                  static_cast<int32_t>(offset - base), static_cast<int>(spans.size()),
                                  spans.data(), nullptr);
    if (code < 0) {
      result.m_code = code;
      return result;
    }
    const int64_t start = code > 0 ? base + spans[0].start : end + 1;
    const bool past_lines = lines && source.Ended() && start == end && EndsLines(source);
    if (code == 0 || start >= settled || past_lines) {
      if (source.Ended()) {
        return result;
      }
      // Every start before settled failed for good.
      offset = std::max(offset, settled);
      KeepFrom(source, offset, settled_visitor);
      if (!grow()) {
        return result;
      }
      continue;
    }
    ++result.m_matches;
    if (!found(source.Data(), base, spans) || !every) {
      return result;
    }
    const int64_t match_end = base + spans[0].end;
    if (match_end > start) {
      offset = match_end;
    } else {
      // One character on: with UTF-8 the window must hold the whole of it.
      while ((program.Options() & RE_OPT_UTF8) != 0 && !source.Ended() &&
             match_end + kMaxCharacterBytes > source.Base() + source.Size()) {
        if (!grow()) {
          return result;
        }
      }
      offset = source.Base() + StepPastEmpty(program, source.Data(), source.Size(),
                                             match_end - source.Base());
    }
    KeepFrom(source, offset, settled_visitor);
  }
}

CStreamResult ForEachLine(CTextSource& source, const LineVisitor& visit) {
  CStreamResult result;
  int64_t number = 1;
  int64_t start = 0;  // the window offset of the next line
  for (;;) {
    char* data = source.Data();
    const int64_t size = source.Size();
    char* feed = start < size ? static_cast<char*>(std::memchr(data + start, '\n',
                                                               static_cast<std::size_t>(size - start)))
                              : nullptr;
    if (feed != nullptr) {
      *feed = '\0';
      const bool go_on = visit(data + start, feed - (data + start), number++);
      *feed = '\n';
      if (!go_on) {
        return result;
      }
      // The line is done with: a mapped file's pages behind it can go.
      source.Drop(feed + 1 - data);
      start = 0;
      continue;
    }
    if (source.Ended()) {
      if (start < size) {
        visit(data + start, size - start, number);
      }
      return result;
    }
    source.Drop(start);
    start = 0;
    if (!Grow(source, result)) {
      return result;
    }
  }
}

CStreamResult ForEachMatchedLine(const CCompiledExpression& program, CTextSource& source,
                                 bool unmatched, bool numbered, const MatchedLineVisitor& visit) {
  CStreamResult result;
  std::vector<re_span> spans(static_cast<std::size_t>(program.SpanCount()));
  int64_t number = 1;
  int64_t line = 0;  // the text offset of the next line
  // Hands over (or counts) the unmatched lines in [line, to).
  const auto pass_lines = [&](int64_t to) {
    const char* data = source.Data() - source.Base();
    if (line >= to) {
      return true;
    }
    if (!unmatched) {
      number += numbered ? std::count(data + line, data + to, '\n') : 0;
      line = to;
      return true;
    }
    while (line < to) {
      const void* feed = std::memchr(data + line, '\n', static_cast<std::size_t>(to - line));
      const int64_t line_end = feed ? static_cast<const char*>(feed) - data : to;
      if (unmatched && !visit(data + line, line_end - line, numbered ? number : 0, false)) {
        return false;
      }
      ++number;
      line = line_end + 1;
    }
    return true;
  };
  int64_t complete = -1;  // the complete lines end here; -1: to be found again
  for (;;) {
    const int64_t base = source.Base();
    const int64_t end = base + source.Size();
    const char* data = source.Data();
    if (complete < 0) {
      // The complete lines of the window end at its last line feed.
      const void* last_feed =
          line < end ? memrchr(data + (line - base), '\n', static_cast<std::size_t>(end - line))
                     : nullptr;
      complete = source.Ended() ? end
                 : last_feed    ? static_cast<const char*>(last_feed) - data + base + 1
                                : line;
    }
    if (complete <= line && !source.Ended()) {
      complete = -1;
      if (!Grow(source, result)) {
        return result;
      }
      continue;
    }
    spans.assign(spans.size(), re_span{-1, -1});
    const int code =
        line <= end ? program.Find(data, static_cast<int32_t>(source.Size()),
                                   static_cast<int32_t>(line - base), static_cast<int>(spans.size()),
                                   spans.data(), nullptr)
                    : 0;
    if (code < 0) {
      result.m_code = code;
      return result;
    }
    const int64_t start = code > 0 ? base + spans[0].start : complete;
    const bool past_lines = start == end && source.Ended() && EndsLines(source);
    // Once the text has ended, a match at its very end is in its last line.
    const bool beyond = code == 0 || (source.Ended() ? start > complete : start >= complete);
    if (beyond || past_lines) {
      if (!pass_lines(complete) || source.Ended()) {
        return result;
      }
      KeepFrom(source, line);
      complete = -1;
      if (!Grow(source, result)) {
        return result;
      }
      continue;
    }
    // The match's line: from the line feed before it to the one after it.
    const char* at = data + (start - base);
    const char* first = data + (line - base);
    const void* feed_before = memrchr(first, '\n', static_cast<std::size_t>(at - first));
    const int64_t line_start =
        feed_before ? static_cast<const char*>(feed_before) - data + base + 1 : line;
    const void* feed_after = std::memchr(at, '\n', static_cast<std::size_t>(end - start));
    const int64_t line_end = feed_after ? static_cast<const char*>(feed_after) - data + base : end;
    if (!pass_lines(line_start)) {
      return result;
    }
    ++result.m_matches;
    if (!visit(data + (line_start - base), line_end - line_start, numbered ? number : 0, true)) {
      return result;
    }
    ++number;
    line = line_end + 1;
    KeepFrom(source, line);
  }
}
