// CLineSource on plain streams (getline) and on libedit. Ctrl-C while typing
// is a key of the editor's, not a signal: the terminal's signal characters are
// off while a line is edited, so a search can still be interrupted. The editor
// works in wide characters; we read the keys and keep the history files
// ourselves, so every byte typed comes back as it was typed, whatever the
// locale: in a UTF-8 locale a whole character is one wide character and any
// other byte 0xNN is the character U+DCNN (as Python's surrogateescape has
// it); in any other locale each byte is one character.
#include "app/cli/line_editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <vector>

namespace {

// Lines each history keeps: plenty for a session's expressions and texts.
constexpr int kHistorySize = 1000;

const char* const kHistoryFiles[] = {"expression_history", "text_history"};

// The bytes above ASCII: libedit's key map would take them for Meta keys.
constexpr int kFirstHighByte = 0x80;
constexpr int kByteValues = 0x100;

// Where a byte that is no part of a UTF-8 character lives as a wide
// character: U+DC80 to U+DCFF, surrogates, which no UTF-8 character decodes to.
constexpr wchar_t kEscapedByteBase = 0xDC00;

// The history files: our own, after a header line one entry a line, its
// backslashes written "\\", its line feeds "\n", its other control bytes
// but tab "\xNN"; every other byte (those above ASCII too) as itself.
const char kHistoryHeader[] = "#fennick history 1";
// The files libedit wrote before: its own header, then each entry vis-encoded.
const char kLibeditHistoryHeader[] = "_HiStOrY_V2_";

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The length of the whole UTF-8 character that bytes begin with; 0 when the
// bytes end before that can be told, -1 when they begin with no character
// (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
int CharacterLength(const std::string& bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first < 0x80)
    return 1;
  int length = 0;
  unsigned char low = 0x80;  // the second byte's bounds
  unsigned char high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0)
      low = 0xA0;
    if (first == 0xED)
      high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0)
      low = 0x90;
    if (first == 0xF4)
      high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size())
      return 0;
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
      return -1;
  }
  return length;
}

wchar_t DecodeCharacter(const std::string& bytes, int length) {
  static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  auto value = static_cast<unsigned>(static_cast<unsigned char>(bytes[0]) & kLeadBits[length]);
  for (int i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
  }
  return static_cast<wchar_t>(value);
}

wchar_t EscapedByte(char byte) {
  return static_cast<wchar_t>(kEscapedByteBase + static_cast<unsigned char>(byte));
}

// Takes the first character off bytes (not empty): in UTF-8 a whole
// character, or its first byte escaped when it begins none (or the bytes end
// before it does); else the byte itself.
wchar_t TakeCharacter(std::string& bytes, bool utf8) {
  if (!utf8) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    bytes.erase(0, 1);
    return static_cast<wchar_t>(byte);
  }
  const int length = CharacterLength(bytes);
  const wchar_t c = length > 0 ? DecodeCharacter(bytes, length) : EscapedByte(bytes[0]);
  bytes.erase(0, length > 0 ? static_cast<std::size_t>(length) : 1);
  return c;
}

std::wstring WideLine(std::string bytes, bool utf8) {
  std::wstring line;
  while (!bytes.empty()) line += TakeCharacter(bytes, utf8);
  return line;
}

void AppendUtf8(std::string& bytes, unsigned c) {
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The line's bytes, the inverse of WideLine: in UTF-8 each character's
// encoding or the escaped byte itself, else each character's own byte.
std::string LineBytes(const wchar_t* line, std::size_t count, bool utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned>(line[i]);
    if (!utf8 || (c >= kEscapedByteBase + kFirstHighByte && c < kEscapedByteBase + kByteValues)) {
      bytes += static_cast<char>(c & 0xFF);
    } else {
      AppendUtf8(bytes, c);
    }
  }
  return bytes;
}

std::string EscapedEntry(const std::string& entry) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string line;
  for (const char byte : entry) {
    const auto b = static_cast<unsigned char>(byte);
    if (byte == '\\') {
      line += "\\\\";
    } else if (byte == '\n') {
      line += "\\n";
    } else if ((b < 0x20 && byte != '\t') || b == 0x7F) {
      line += "\\x";
      line += kHex[b >> 4];
      line += kHex[b & 0xF];
    } else {
      line += byte;
    }
  }
  return line;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The inverse of EscapedEntry; a backslash that begins no escape is itself.
std::string UnescapedEntry(const std::string& line) {
  std::string entry;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      entry += line[i];
    } else if (line[i + 1] == '\\' || line[i + 1] == 'n') {
      entry += line[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else if (line[i + 1] == 'x' && i + 3 < line.size() && HexDigit(line[i + 2]) >= 0 &&
               HexDigit(line[i + 3]) >= 0) {
      entry += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
      i += 3;
    } else {
      entry += line[i];
    }
  }
  return entry;
}

// The entries of a file libedit wrote, oldest first, as its narrow history
// reads them: the bytes it saved.
std::vector<std::string> LibeditEntries(const std::string& path) {
  std::vector<std::string> entries;
  History* old = history_init();
  HistEvent event;
  history(old, &event, H_SETSIZE, kHistorySize);  // it keeps none without
  if (history(old, &event, H_LOAD, path.c_str()) >= 0) {
    for (int got = history(old, &event, H_LAST); got >= 0; got = history(old, &event, H_PREV)) {
      entries.emplace_back(event.str);
    }
  }
  history_end(old);
  return entries;
}

// A history file's entries, oldest first, in our format or libedit's.
std::vector<std::string> HistoryEntries(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> entries;
  std::string line;
  if (!std::getline(file, line))
    return entries;
  if (line == kLibeditHistoryHeader)
    return LibeditEntries(path);
  if (line != kHistoryHeader)
    entries.push_back(UnescapedEntry(line));
  while (std::getline(file, line)) entries.push_back(UnescapedEntry(line));
  return entries;
}

// Writes the entries to path whole or not at all (a new file renamed over
// it), readable by its owner only: a text may be private.
void WriteHistory(const std::string& path, const std::vector<std::string>& entries) {
  std::string text = std::string(kHistoryHeader) + "\n";
  for (const std::string& entry : entries) text += EscapedEntry(entry) + "\n";
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0)
    return;
  fchmod(fd, S_IRUSR | S_IWUSR);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t wrote = write(fd, text.data() + written, text.size() - written);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      break;
    written += static_cast<std::size_t>(wrote);
  }
  const bool closed = close(fd) == 0;
  const bool whole = written == text.size() && closed;
  if (!whole || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
  }
}

class CPlainLineSource : public CLineSource {
 public:
  CPlainLineSource(FILE* in, FILE* out) : m_in(in), m_out(out) {}

  LineRead Ask(const char* prompt, LineKind, std::string& line) override {
    std::fputs(prompt, m_out);
    std::fflush(m_out);
    char* buffer = nullptr;
    std::size_t capacity = 0;
    errno = 0;
    const ssize_t length = getline(&buffer, &capacity, m_in);
    if (length < 0) {
      std::free(buffer);
      return std::ferror(m_in) ? LineRead::kFailed : LineRead::kEnd;
    }
    line.assign(buffer, static_cast<std::size_t>(length));
    std::free(buffer);
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
    }
    return LineRead::kLine;
  }

 private:
  FILE* m_in;
  FILE* m_out;
};

// Makes path and its parents; true when it stands as a folder at the end.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
  mkdir(path.c_str(), 0700);
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class CEditingLineSource : public CLineSource {
 public:
  CEditingLineSource(FILE* in, FILE* out, FILE* err, const std::string& state_dir, bool keep_texts)
      : m_utf8(LocaleIsUtf8()), m_editor(el_init("fennick-cli", in, out, err)) {
    m_saved[static_cast<int>(LineKind::kExpression)] = true;
    m_saved[static_cast<int>(LineKind::kText)] = keep_texts;
    if (!state_dir.empty() && MakeFolders(state_dir)) {
      m_folder = state_dir;
    }
    for (int i = 0; i < 2; ++i) {
      m_history[i] = history_winit();
      HistEventW event;
      history_w(m_history[i], &event, H_SETSIZE, kHistorySize);
      history_w(m_history[i], &event, H_SETUNIQUE, 1);
      if (Saves(i)) {
        for (const std::string& entry : HistoryEntries(HistoryPath(i))) {
          history_w(m_history[i], &event, H_ENTER, WideLine(entry, m_utf8).c_str());
        }
      }
    }
    el_set(m_editor, EL_EDITOR, "emacs");
    el_set(m_editor, EL_SIGNAL, 1);
    el_set(m_editor, EL_CLIENTDATA, this);
    el_wset(m_editor, EL_PROMPT, &CEditingLineSource::Prompt);
    el_wset(m_editor, EL_GETCFN, &CEditingLineSource::ReadCharacter);
    for (int byte = kFirstHighByte; byte < kByteValues; ++byte) {
      const wchar_t key[] = {static_cast<wchar_t>(byte), L'\0'};
      el_wset(m_editor, EL_BIND, key, L"ed-insert", nullptr);
    }
    // While a line is edited, Ctrl-C is a key that abandons it.
    el_set(m_editor, EL_SETTY, "-d", "-isig", nullptr);
    // The wide call: the narrow one copies the name and help and never frees them.
    el_wset(m_editor, EL_ADDFN, L"fennick-abandon", L"abandon the line",
            &CEditingLineSource::Abandon);
    el_set(m_editor, EL_BIND, "^C", "fennick-abandon", nullptr);
  }

  ~CEditingLineSource() override {
    el_end(m_editor);
    for (HistoryW* h : m_history) history_wend(h);
  }
  CEditingLineSource(const CEditingLineSource&) = delete;
  CEditingLineSource& operator=(const CEditingLineSource&) = delete;

  LineRead Ask(const char* prompt, LineKind kind, std::string& line) override {
    const int which = static_cast<int>(kind);
    m_prompt.assign(prompt, prompt + std::strlen(prompt));  // the prompts are ASCII
    m_abandoned = false;
    el_wset(m_editor, EL_HIST, history_w, m_history[which]);
    int count = 0;
    errno = 0;
    const wchar_t* got = el_wgets(m_editor, &count);
    if (m_abandoned) {
      return LineRead::kAbandoned;
    }
    if (got == nullptr || count <= 0) {
      return count < 0 && errno != 0 ? LineRead::kFailed : LineRead::kEnd;
    }
    std::wstring typed(got, static_cast<std::size_t>(count));
    if (!typed.empty() && typed.back() == L'\n') {
      typed.pop_back();
    }
    line = LineBytes(typed.data(), typed.size(), m_utf8);
    if (!typed.empty()) {
      // The wide line itself, so that a line recalled is the line typed.
      HistEventW event;
      history_w(m_history[which], &event, H_ENTER, typed.c_str());
      if (Saves(which)) {
        SaveHistory(which);
      }
    }
    return LineRead::kLine;
  }

 private:
  static CEditingLineSource* Self(EditLine* editor) {
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return static_cast<CEditingLineSource*>(self);
  }
  static wchar_t* Prompt(EditLine* editor) {
    return const_cast<wchar_t*>(Self(editor)->m_prompt.c_str());
  }
  static unsigned char Abandon(EditLine* editor, int) {
    Self(editor)->m_abandoned = true;
    return CC_EOF;
  }

  // The editor's reader: the next character from the bytes typed, read one
  // at a time, so that no byte is lost to the locale's decoding.
  static int ReadCharacter(EditLine* editor, wchar_t* c) { return Self(editor)->NextCharacter(c); }

  int NextCharacter(wchar_t* c) {
    for (;;) {
      if (!m_unread.empty() && (m_input_ended || !m_utf8 || CharacterLength(m_unread) != 0)) {
        *c = TakeCharacter(m_unread, m_utf8);
        return 1;
      }
      if (m_input_ended) {
        m_input_ended = false;  // told once; a terminal may give more later
        return 0;
      }
      FILE* in = nullptr;
      const int fd =
          el_get(m_editor, EL_GETFP, 0, &in) == 0 && in != nullptr ? fileno(in) : STDIN_FILENO;
      char byte = 0;
      const ssize_t got = read(fd, &byte, 1);
      if (got == 1) {
        m_unread += byte;
      } else if (got == 0) {
        m_input_ended = true;
      } else if (errno != EINTR) {
        return -1;
      }
    }
  }

  void SaveHistory(int which) {
    std::vector<std::string> entries;
    HistEventW event;
    for (int got = history_w(m_history[which], &event, H_LAST); got >= 0;
         got = history_w(m_history[which], &event, H_PREV)) {
      entries.push_back(LineBytes(event.str, std::wcslen(event.str), m_utf8));
    }
    WriteHistory(HistoryPath(which), entries);
  }

  std::string HistoryPath(int which) const { return m_folder + "/" + kHistoryFiles[which]; }
  bool Saves(int which) const { return !m_folder.empty() && m_saved[which]; }

  bool m_utf8;  // the locale's characters are UTF-8; else each byte is one
  EditLine* m_editor;
  HistoryW* m_history[2] = {nullptr, nullptr};
  bool m_saved[2] = {false, false};  // which histories go to (and come from) their files
  std::string m_folder;
  std::wstring m_prompt;
  bool m_abandoned = false;
  std::string m_unread;  // bytes read that begin a character not yet whole
  bool m_input_ended = false;
};

}  // namespace

std::unique_ptr<CLineSource> PlainLineSource(FILE* in, FILE* out) {
  return std::make_unique<CPlainLineSource>(in, out);
}

std::unique_ptr<CLineSource> EditingLineSource(FILE* in, FILE* out, FILE* err,
                                               const std::string& state_dir, bool keep_texts) {
  // The terminal's own character set, so that the editor takes its multibyte
  // characters (UTF-8 ones for --utf8) rather than dropping them as the C
  // locale does. Only the editor reads the locale: the engine's classes do not.
  std::setlocale(LC_CTYPE, "");
  return std::make_unique<CEditingLineSource>(in, out, err, state_dir, keep_texts);
}

bool KeepTexts() {
  const char* keep = std::getenv("FENNICK_KEEP_TEXTS");
  return keep != nullptr && keep[0] != '\0' && std::strcmp(keep, "0") != 0;
}

std::string HistoryFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    return std::string(state) + "/fennick";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.local/state/fennick";
  }
  return "";
}
