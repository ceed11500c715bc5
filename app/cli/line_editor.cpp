// CLineSource on plain streams (getline) and on libedit. Ctrl-C while typing
// is a key of the editor's, not a signal: the terminal's signal characters are
// off while a line is edited, so a search can still be interrupted. The editor
// works in wide characters in the environment's locale: a UTF-8 locale's
// characters come back as their UTF-8 bytes, and in any other locale each
// byte typed is one character, so every byte comes back as it was typed.
#include "app/cli/line_editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Lines each history keeps: plenty for a session's expressions and texts.
constexpr int kHistorySize = 1000;

const char* const kHistoryFiles[] = {"expression_history", "text_history"};

// The bytes above ASCII, which a locale of single bytes makes characters of
// their own (libedit would take them for Meta keys).
constexpr int kFirstHighByte = 0x80;
constexpr int kByteValues = 0x100;

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The editor's reader outside UTF-8: one byte is one character, whatever it is.
int ReadByte(EditLine* editor, wchar_t* c) {
  int fd = STDIN_FILENO;
  FILE* in = nullptr;
  if (el_get(editor, EL_GETFP, 0, &in) == 0 && in != nullptr) {
    fd = fileno(in);
  }
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = read(fd, &byte, 1);
    if (got == 1) {
      *c = static_cast<wchar_t>(byte);
      return 1;
    }
    if (got == 0) {
      return 0;
    }
    if (errno != EINTR) {
      return -1;
    }
  }
}

// The line's bytes: in UTF-8 each character's encoding, else each character's
// own byte.
std::string LineBytes(const wchar_t* line, int count, bool utf8) {
  std::string bytes;
  std::mbstate_t state{};
  for (int i = 0; i < count; ++i) {
    if (!utf8) {
      bytes += static_cast<char>(static_cast<unsigned char>(line[i]));
      continue;
    }
    char encoded[MB_LEN_MAX];
    const std::size_t length = std::wcrtomb(encoded, line[i], &state);
    if (length != static_cast<std::size_t>(-1)) {
      bytes.append(encoded, length);
    }
  }
  return bytes;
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
        history_w(m_history[i], &event, H_LOAD, HistoryPath(i).c_str());
      }
    }
    el_set(m_editor, EL_EDITOR, "emacs");
    el_set(m_editor, EL_SIGNAL, 1);
    el_set(m_editor, EL_CLIENTDATA, this);
    el_wset(m_editor, EL_PROMPT, &CEditingLineSource::Prompt);
    if (!m_utf8) {
      el_wset(m_editor, EL_GETCFN, &ReadByte);
      for (int byte = kFirstHighByte; byte < kByteValues; ++byte) {
        const wchar_t key[] = {static_cast<wchar_t>(byte), L'\0'};
        el_wset(m_editor, EL_BIND, key, L"ed-insert", nullptr);
      }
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
    line = LineBytes(typed.data(), static_cast<int>(typed.size()), m_utf8);
    if (!typed.empty()) {
      // The wide line itself, so that a line recalled is the line typed.
      HistEventW event;
      history_w(m_history[which], &event, H_ENTER, typed.c_str());
      if (Saves(which)) {
        history_w(m_history[which], &event, H_SAVE, HistoryPath(which).c_str());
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

  std::string HistoryPath(int which) const { return m_folder + "/" + kHistoryFiles[which]; }
  bool Saves(int which) const { return !m_folder.empty() && m_saved[which]; }

  bool m_utf8;  // the locale's characters are UTF-8; else each byte is one
  EditLine* m_editor;
  HistoryW* m_history[2] = {nullptr, nullptr};
  bool m_saved[2] = {false, false};  // which histories go to (and come from) their files
  std::string m_folder;
  std::wstring m_prompt;
  bool m_abandoned = false;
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
