// Drives a real Fennick.exe from another process: starts it, finds its
// dialogs, types into its fields, presses its buttons, reads its results box
// and waits for its exit code. For the Wine tests of the Windows program.
#ifndef FENNICK_TESTS_WIN_FENNICK_PROCESS_H
#define FENNICK_TESTS_WIN_FENNICK_PROCESS_H

#include <windows.h>

#include <string>
#include <vector>

// How long a window or the process may take to appear or end. Generous: the
// first start of a process in a fresh Wine prefix is slow, CI machines too.
constexpr DWORD kWaitLimitMs = 20000;

// Polling interval while waiting for a window, a text or an exit.
constexpr DWORD kPollMs = 10;

// Polls condition until it holds or kWaitLimitMs have passed.
template <class Condition>
bool WaitUntil(Condition condition) {
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (condition()) {
      return true;
    }
    ::Sleep(kPollMs);
  }
  return condition();
}

// The folder of this executable, where Fennick.exe and the hook DLL lie.
std::string ExecutableFolder();

// ANSI text, as the program sees it, to and from the wide form that crosses
// processes intact.
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

std::string WindowText(HWND window);
void SetWindowTextTo(HWND window, const std::string& text);

// The lines of a combo box's list, read with wide-character messages.
std::vector<std::string> ComboLines(HWND combo);

// A top-level dialog (class #32770) of process pid with this caption, or null
// once kWaitLimitMs have passed.
HWND WaitForDialog(DWORD pid, const std::string& caption);
// Waits until window no longer exists; false if it outlives kWaitLimitMs.
bool WaitUntilGone(HWND window);

class CFennickProcess {
 public:
  // Starts Fennick.exe with the given command-line tail and, when showState
  // is not negative, STARTF_USESHOWWINDOW with that state; then waits for the
  // main dialog.
  explicit CFennickProcess(const std::string& commandTail = "", int showState = -1);
  ~CFennickProcess();
  CFennickProcess(const CFennickProcess&) = delete;
  CFennickProcess& operator=(const CFennickProcess&) = delete;

  DWORD Pid() const { return m_info.dwProcessId; }
  DWORD Tid() const { return m_info.dwThreadId; }
  HWND Main() const { return m_main; }
  HWND Item(int id) const { return ::GetDlgItem(m_main, id); }

  void SetField(int id, const std::string& text) { SetWindowTextTo(Item(id), text); }
  std::string Field(int id) const { return WindowText(Item(id)); }
  // Presses a push button and returns once its command has been handled.
  void Press(int id) const;
  // Presses a push button without waiting: for commands that open a modal box.
  void PressLater(int id) const;
  // Sets both fields, presses "&Try it!" and returns the results box's lines.
  std::vector<std::string> TryIt(const std::string& expression, const std::string& subject);
  std::vector<std::string> ResultLines() const;
  int SelectedLine() const;

  // The process's exit code once it has ended, or -1 if it does not end in
  // time (the process is then killed).
  int WaitForExit();

 private:
  PROCESS_INFORMATION m_info{};
  HWND m_main = nullptr;
};

// Keystrokes through the real input path (SendInput) to the foreground
// window; the window must belong to a process that is waiting for input.
void BringToFront(HWND window);
void PressKey(WORD virtualKey);
void PressKeyWithAlt(WORD virtualKey);
void TypeText(const std::string& text);

#endif
