// CLineSource on plain streams (getline) and on libedit. Ctrl-C while typing
// is a key of the editor's, not a signal: the terminal's signal characters are
// off while a line is edited, so a search can still be interrupted.
#include "app/cli/line_editor.h"

#include <histedit.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

// Lines each history keeps: plenty for a session's expressions and texts.
constexpr int kHistorySize = 1000;

const char* const kHistoryFiles[] = {"expression_history", "text_history"};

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
      : m_editor(el_init("fennick-cli", in, out, err)) {
    m_saved[static_cast<int>(LineKind::kExpression)] = true;
    m_saved[static_cast<int>(LineKind::kText)] = keep_texts;
    if (!state_dir.empty() && MakeFolders(state_dir)) {
      m_folder = state_dir;
    }
    for (int i = 0; i < 2; ++i) {
      m_history[i] = history_init();
      HistEvent event;
      history(m_history[i], &event, H_SETSIZE, kHistorySize);
      history(m_history[i], &event, H_SETUNIQUE, 1);
      if (Saves(i)) {
        history(m_history[i], &event, H_LOAD, HistoryPath(i).c_str());
      }
    }
    el_set(m_editor, EL_EDITOR, "emacs");
    el_set(m_editor, EL_SIGNAL, 1);
    el_set(m_editor, EL_CLIENTDATA, this);
    el_set(m_editor, EL_PROMPT, &CEditingLineSource::Prompt);
    // While a line is edited, Ctrl-C is a key that abandons it.
    el_set(m_editor, EL_SETTY, "-d", "-isig", nullptr);
    // The wide call: the narrow one copies the name and help and never frees them.
    el_wset(m_editor, EL_ADDFN, L"fennick-abandon", L"abandon the line",
            &CEditingLineSource::Abandon);
    el_set(m_editor, EL_BIND, "^C", "fennick-abandon", nullptr);
  }

  ~CEditingLineSource() override {
    el_end(m_editor);
    for (History* h : m_history) history_end(h);
  }
  CEditingLineSource(const CEditingLineSource&) = delete;
  CEditingLineSource& operator=(const CEditingLineSource&) = delete;

  LineRead Ask(const char* prompt, LineKind kind, std::string& line) override {
    const int which = static_cast<int>(kind);
    m_prompt = prompt;
    m_abandoned = false;
    el_set(m_editor, EL_HIST, history, m_history[which]);
    int count = 0;
    errno = 0;
    const char* got = el_gets(m_editor, &count);
    if (m_abandoned) {
      return LineRead::kAbandoned;
    }
    if (got == nullptr || count <= 0) {
      return count < 0 && errno != 0 ? LineRead::kFailed : LineRead::kEnd;
    }
    line.assign(got, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
    }
    if (!line.empty()) {
      HistEvent event;
      history(m_history[which], &event, H_ENTER, line.c_str());
      if (Saves(which)) {
        history(m_history[which], &event, H_SAVE, HistoryPath(which).c_str());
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
  static char* Prompt(EditLine* editor) { return const_cast<char*>(Self(editor)->m_prompt); }
  static unsigned char Abandon(EditLine* editor, int) {
    Self(editor)->m_abandoned = true;
    return CC_EOF;
  }

  std::string HistoryPath(int which) const { return m_folder + "/" + kHistoryFiles[which]; }
  bool Saves(int which) const { return !m_folder.empty() && m_saved[which]; }

  EditLine* m_editor;
  History* m_history[2] = {nullptr, nullptr};
  bool m_saved[2] = {false, false};  // which histories go to (and come from) their files
  std::string m_folder;
  const char* m_prompt = "";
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
