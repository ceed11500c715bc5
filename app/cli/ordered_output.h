// The output of texts searched in parallel, in the order of their slots: the
// first unfinished slot writes straight to the streams, the others hold
// their lines until their turn, and wait when they hold too many.
#ifndef FENNICK_APP_CLI_ORDERED_OUTPUT_H
#define FENNICK_APP_CLI_ORDERED_OUTPUT_H

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class COrderedOutput {
 public:
  COrderedOutput(FILE* out, FILE* err, std::size_t slots);

  // One line (without its line feed) of slot's standard output or error.
  void Out(std::size_t slot, const std::string& line);
  void Err(std::size_t slot, const std::string& line);
  // Bytes of slot's standard output as they are, no line feed added.
  void OutBytes(std::size_t slot, const std::string& bytes);
  // Before slot waits for input: what it has written reaches the reader.
  void Flush(std::size_t slot);
  // The slot has written all it will; the next slots' lines follow.
  void Finish(std::size_t slot);

  // Every run stops early: -q has its answer, or the output failed.
  void StopAll() { m_stopped = true; }
  bool Stopped() const { return m_stopped; }
  // The errno of the first failed write to standard output, or 0.
  int OutError() const { return m_out_error; }

 private:
  struct Held {
    std::string out;
    std::string err;
    bool finished = false;
  };
  void Write(std::size_t slot, const std::string& line, bool to_err, bool ended = true);
  void WriteHeld(Held& held);
  void WriteOut(const std::string& text);

  FILE* m_out;
  FILE* m_err;
  std::mutex m_mutex;
  std::condition_variable m_turn;
  std::vector<Held> m_held;
  std::size_t m_head = 0;  // the first unfinished slot, which writes straight out
  std::atomic<bool> m_stopped{false};
  int m_out_error = 0;
};

#endif
