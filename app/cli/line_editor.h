// The interactive workbench's line input: libedit's line editing and history
// on a terminal, plain lines otherwise. Each prompt has a history of its own;
// the expressions are kept between sessions in $XDG_STATE_HOME/fennick
// (~/.local/state/fennick), the texts only when asked, since a text may be private.
#ifndef FENNICK_APP_CLI_LINE_EDITOR_H
#define FENNICK_APP_CLI_LINE_EDITOR_H

#include <cstdio>
#include <memory>
#include <string>

enum class LineRead {
  kLine,       // a line, without its line feed
  kEnd,        // end of input (Ctrl-D on an empty line)
  kAbandoned,  // Ctrl-C: the line being typed is dropped
  kFailed,     // the input could not be read
};

// Which of the workbench's questions a line answers: each has its history.
enum class LineKind { kExpression = 0, kText = 1 };

class CLineSource {
 public:
  virtual ~CLineSource() = default;
  // Shows prompt and reads one line.
  virtual LineRead Ask(const char* prompt, LineKind kind, std::string& line) = 0;
};

// Plain lines from in, the prompt written to out; no history.
std::unique_ptr<CLineSource> PlainLineSource(FILE* in, FILE* out);

// The line editor on the terminal in/out; history files in state_dir (made
// when missing; empty: no history kept), the texts' file only with keep_texts.
std::unique_ptr<CLineSource> EditingLineSource(FILE* in, FILE* out, FILE* err,
                                               const std::string& state_dir, bool keep_texts);

// Whether the user asked for the texts' history to be kept: FENNICK_KEEP_TEXTS
// set to anything but empty or 0.
bool KeepTexts();

// $XDG_STATE_HOME/fennick, or ~/.local/state/fennick; empty when neither is known.
std::string HistoryFolder();

#endif
