// COrderedOutput: one lock around the streams and the held lines.
#include "app/cli/ordered_output.h"

#include <cerrno>

namespace {

// A slot that is not yet first holds at most this much before it waits, so
// that memory stays bounded whatever the later texts print.
constexpr std::size_t kMaxHeldBytes = 8 * 1024 * 1024;

}  // namespace

COrderedOutput::COrderedOutput(FILE* out, FILE* err, std::size_t slots)
    : m_out(out), m_err(err), m_held(slots) {}

void COrderedOutput::Out(std::size_t slot, const std::string& line) { Write(slot, line, false); }

void COrderedOutput::Err(std::size_t slot, const std::string& line) { Write(slot, line, true); }

void COrderedOutput::OutBytes(std::size_t slot, const std::string& bytes) {
  Write(slot, bytes, false, false);
}

void COrderedOutput::WriteOut(const std::string& text) {
  if (m_out_error == 0 && std::fwrite(text.data(), 1, text.size(), m_out) != text.size()) {
    m_out_error = errno != 0 ? errno : EIO;
    m_stopped = true;
  }
}

void COrderedOutput::WriteHeld(Held& held) {
  if (!held.err.empty()) {
    // What a text says on standard error comes after what it printed before.
    std::fflush(m_out);
    std::fputs(held.err.c_str(), m_err);
  }
  WriteOut(held.out);
  held.out.clear();
  held.out.shrink_to_fit();
  held.err.clear();
}

// ended: the line gets its line feed.
void COrderedOutput::Write(std::size_t slot, const std::string& line, bool to_err, bool ended) {
  std::unique_lock<std::mutex> lock(m_mutex);
  Held& held = m_held[slot];
  if (slot != m_head && held.out.size() + held.err.size() >= kMaxHeldBytes) {
    m_turn.wait(lock, [&] { return slot == m_head; });
  }
  if (slot != m_head) {
    std::string& into = to_err ? held.err : held.out;
    into.append(line);
    if (ended) {
      into.push_back('\n');
    }
    return;
  }
  WriteHeld(held);
  if (to_err) {
    std::fflush(m_out);
    std::fprintf(m_err, "%s\n", line.c_str());
  } else if (ended) {
    WriteOut(line + '\n');
  } else {
    WriteOut(line);
  }
}

void COrderedOutput::Flush(std::size_t slot) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (slot == m_head && std::fflush(m_out) != 0 && m_out_error == 0) {
    m_out_error = errno != 0 ? errno : EIO;
    m_stopped = true;
  }
}

void COrderedOutput::Finish(std::size_t slot) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_held[slot].finished = true;
  while (m_head < m_held.size() && m_held[m_head].finished) {
    WriteHeld(m_held[m_head]);
    ++m_head;
  }
  if (m_head < m_held.size()) {
    WriteHeld(m_held[m_head]);
  }
  m_turn.notify_all();
}
