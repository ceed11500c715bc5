// Starting and driving Fennick.exe from the test process. Texts cross the
// process boundary in their wide form: Wine passes a cross-process ANSI
// CB_GETLBTEXT back cut to its first character.
#include "tests/win/fennick_process.h"

#include <cstring>

namespace {

// Launches the program that sits beside the test executable, finds its dialogs by process id and
// caption, and drives them from outside. The constructor starts the process and waits for its main
// dialog; the press and read methods then send messages to that dialog's controls, and the
// destructor ends a process still running. Text passes through Wide on its way out and Narrow on
// its way back. The key functions instead inject input for whichever window has the focus, so the
// target must be in front first.
struct CDialogSearch {
  DWORD pid;
  std::wstring caption;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<CDialogSearch*>(lParam);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  wchar_t className[16] = {};
  ::GetClassNameW(window, className, 16);
  // #32770 is the system's dialog class. A longer class name is cut to 15 characters and still
  // differs.
  if (pid != search->pid || std::wcscmp(className, L"#32770") != 0 || !::IsWindowVisible(window)) {
    return TRUE;
  }
  // A caption over 63 characters is cut here and so cannot match.
  wchar_t caption[64] = {};
  ::GetWindowTextW(window, caption, 64);
  if (search->caption != caption) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

// The quotes keep a folder with spaces in one piece, since CreateProcess gets no separate
// application name.
std::string QuotedProgram() { return "\"" + ExecutableFolder() + "\\Fennick.exe\""; }

INPUT KeyInput(WORD virtualKey, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = flags;
  return input;
}

void Send(std::vector<INPUT> inputs) {
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace

std::string ExecutableFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

std::wstring Wide(const std::string& text) {
  // The conversion call fails on a length of zero, so empty text returns early.
  if (text.empty()) {
    return {};
  }
  const int length =
      ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  const int length = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], length,
                        nullptr, nullptr);
  return narrow;
}

std::string WindowText(HWND window) {
  const int length = static_cast<int>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  // One extra unit for the terminator, which WM_GETTEXT counts in the buffer size but not in its
  // result: "abc" needs 4 and returns 3.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = static_cast<int>(
      ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0])));
  text.resize(static_cast<std::size_t>(copied));
  return Narrow(text);
}

void SetWindowTextTo(HWND window, const std::string& text) {
  const std::wstring wide = Wide(text);
  ::SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::vector<std::string> ComboLines(HWND combo) {
  std::vector<std::string> lines;
  const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const int length = static_cast<int>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
    // CB_GETLBTEXT takes no buffer size, so the line must have room for the terminator; the resize
    // drops it again.
    std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&line[0]));
    line.resize(static_cast<std::size_t>(length));
    lines.push_back(Narrow(line));
  }
  return lines;
}

HWND WaitForDialog(DWORD pid, const std::string& caption) {
  CDialogSearch search{pid, Wide(caption), nullptr};
  // Each poll enumerates the top-level windows afresh; if none ever matches, the result is null.
  WaitUntil([&search] {
    ::EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  });
  return search.found;
}

bool WaitUntilGone(HWND window) {
  return WaitUntil([window] { return !::IsWindow(window); });
}

CFennickProcess::CFennickProcess(const std::string& commandTail, int showState) {
  std::string commandLine = QuotedProgram();
  if (!commandTail.empty()) {
    commandLine += " " + commandTail;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  // A negative state leaves the flag unset, so wShowWindow is ignored.
  if (showState >= 0) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showState);
  }
  if (!::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &m_info)) {
    return;
  }
  ::WaitForInputIdle(m_info.hProcess, kWaitLimitMs);
  // An idle process may not have shown its dialog yet, hence this second wait.
  m_main = WaitForDialog(m_info.dwProcessId, "Fennick");
}

CFennickProcess::~CFennickProcess() {
  if (m_info.hProcess == nullptr) {
    return;
  }
  // A zero timeout only asks whether it still runs. Termination is asynchronous, so the end is
  // awaited too.
  if (::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(m_info.hProcess, 1);
    ::WaitForSingleObject(m_info.hProcess, kWaitLimitMs);
  }
  ::CloseHandle(m_info.hThread);
  ::CloseHandle(m_info.hProcess);
}

// Returns only once the click is handled, so a click that opens a modal dialog would block here.
void CFennickProcess::Press(int id) const { ::SendMessageW(Item(id), BM_CLICK, 0, 0); }

// Returns at once, leaving the caller free to deal with a dialog the click opens.
void CFennickProcess::PressLater(int id) const { ::PostMessageW(Item(id), BM_CLICK, 0, 0); }

std::vector<std::string> CFennickProcess::TryIt(const std::string& expression,
                                                const std::string& subject) {
  SetField(1000, expression);
  SetField(1001, subject);
  // The click is synchronous, so the result lines can be read straight after it.
  Press(IDOK);
  return ResultLines();
}

std::vector<std::string> CFennickProcess::ResultLines() const { return ComboLines(Item(1002)); }

int CFennickProcess::SelectedLine() const {
  // CB_GETCURSEL gives -1 when no line is selected.
  return static_cast<int>(::SendMessageW(Item(1002), CB_GETCURSEL, 0, 0));
}

int CFennickProcess::WaitForExit() {
  if (::WaitForSingleObject(m_info.hProcess, kWaitLimitMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(m_info.hProcess, 1);
    // The handles stay open for the destructor to close.
    return -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(m_info.hProcess, &code);
  return static_cast<int>(code);
}

void BringToFront(HWND window) { ::SetForegroundWindow(window); }

void PressKey(WORD virtualKey) {
  Send({KeyInput(virtualKey, 0), KeyInput(virtualKey, KEYEVENTF_KEYUP)});
}

void PressKeyWithAlt(WORD virtualKey) {
  // Alt goes down first and up last, so the key arrives while it is held.
  Send({KeyInput(VK_MENU, 0), KeyInput(virtualKey, 0), KeyInput(virtualKey, KEYEVENTF_KEYUP),
        KeyInput(VK_MENU, KEYEVENTF_KEYUP)});
}

void TypeText(const std::string& text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : Wide(text)) {
    // Zeroing leaves wVk at 0, as KEYEVENTF_UNICODE requires; the character travels in wScan,
    // whatever the keyboard layout.
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wScan = c;
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    inputs.push_back(down);
    inputs.push_back(up);
  }
  Send(inputs);
}
