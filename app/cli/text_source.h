// Where the text of a run comes from: a TEXT operand, a file (mapped whole
// where it can be) or a descriptor read as its bytes arrive. Each offers a
// window over the text that grows at its end and can forget its start.
#ifndef FENNICK_APP_CLI_TEXT_SOURCE_H
#define FENNICK_APP_CLI_TEXT_SOURCE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The window holds bytes [Base(), Base() + Size()) of the text, with a NUL
// just past them (the engine reads texts up to one). The bytes may be changed
// in place for a while (a line's end turned into a NUL) and put back.
// The text never holds a NUL byte: a source that meets one fails.
class CTextSource {
 public:
  // The engine's lengths and offsets are 32-bit: no window grows past this.
  static constexpr int64_t kMaxWindow = INT32_MAX;

  static std::unique_ptr<CTextSource> OfString(std::string text);
  // name is how messages call the text: "standard input", or 'FILE'.
  static std::unique_ptr<CTextSource> OfDescriptor(int fd, std::string name);
  // Null with error set when the file cannot be opened.
  static std::unique_ptr<CTextSource> OfFile(const std::string& path, std::string& error);

  virtual ~CTextSource() = default;

  char* Data() { return m_data; }
  const char* Data() const { return m_data; }
  int64_t Size() const { return m_size; }
  int64_t Base() const { return m_base; }
  bool Ended() const { return m_ended; }
  const std::string& Error() const { return m_error; }
  const std::string& Name() const { return m_name; }

  // Adds what arrives next to the window's end; false once the text has
  // ended (Ended) or on a failure (Error not empty).
  virtual bool More() = 0;
  // Forgets the window's first count bytes (at most Size()).
  virtual void Drop(int64_t count) = 0;
  // Reads the rest of the text into the window; false on a failure.
  bool ReadWhole();

  // Called before a read that may wait for its bytes, so that what the run
  // has printed so far reaches a reader who waits for it.
  void SetBeforeWait(std::function<void()> before_wait) { m_before_wait = std::move(before_wait); }

 protected:
  char* m_data = nullptr;
  int64_t m_size = 0;
  int64_t m_base = 0;
  bool m_ended = false;
  std::string m_error;
  std::string m_name;
  std::function<void()> m_before_wait;
};

#endif
