// Setting the probe hook on the program's thread, sending the probe message
// and receiving the report in a message-only window of the driver.
#include "tests/win/probe_client.h"

#include <string>

#include "tests/win/fennick_process.h"

namespace {

// ReceiveReport can hand its result to ProbeDialog only through these two variables, so probes
// must run one after another. g_report keeps the last report that arrived; g_reported tells
// whether it belongs to the current call.
CProbeReport g_report;
bool g_reported = false;

LRESULT CALLBACK ReceiveReport(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The size is checked along with the tag before the cast. The structure is copied because
    // lpData is valid only while WM_COPYDATA is being handled.
    if (data->dwData == kProbeReportTag && data->cbData == sizeof(CProbeReport)) {
      g_report = *static_cast<const CProbeReport*>(data->lpData);
      g_reported = true;
    }
    return TRUE;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateReceiver() {
  static const wchar_t* kClass = L"FennickProbeReceiver";
  static bool registered = false;
  // A window class can be registered only once per process, so later probes reuse it. A failed
  // attempt leaves the flag false and is tried again.
  if (!registered) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ReceiveReport;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    registered = ::RegisterClassW(&windowClass) != 0;
  }
  return ::CreateWindowW(kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         ::GetModuleHandleW(nullptr), nullptr);
}

// A 32-bit stdcall export may carry its decoration.
HOOKPROC FindHookProc(HMODULE dll) {
  for (const char* name : {"FennickProbeHook", "FennickProbeHook@12", "_FennickProbeHook@12"}) {
    if (FARPROC proc = ::GetProcAddress(dll, name)) {
      return reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(proc));
    }
  }
  return nullptr;
}

}  // namespace

bool ProbeDialog(HWND dialog, CProbeReport& report) {
  const std::string path = ExecutableFolder() + "\\fennick_probe.dll";
  HMODULE dll = ::LoadLibraryA(path.c_str());
  HOOKPROC proc = dll != nullptr ? FindHookProc(dll) : nullptr;
  const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
  HHOOK hook = proc != nullptr ? ::SetWindowsHookExW(WH_CALLWNDPROC, proc, dll, thread) : nullptr;
  HWND receiver = CreateReceiver();
  // Cleared before the message goes out, so that an earlier call's report cannot count as this
  // one's.
  g_reported = false;
  if (hook != nullptr && receiver != nullptr) {
    const UINT probeMessage = ::RegisterWindowMessageW(FENNICK_PROBE_MESSAGE);
    // The hook answers with WM_COPYDATA while this send is still waiting. SMTO_NORMAL lets this
    // thread take that message meanwhile, so g_reported is already set when the send returns in
    // time.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(dialog, probeMessage, reinterpret_cast<WPARAM>(receiver), 0, SMTO_NORMAL,
                          kWaitLimitMs, &ignored);
  }
  // Released in reverse order of use: the hook procedure lies in the DLL, so the hook goes before
  // the library is freed.
  if (hook != nullptr) {
    ::UnhookWindowsHookEx(hook);
  }
  if (receiver != nullptr) {
    ::DestroyWindow(receiver);
  }
  if (dll != nullptr) {
    ::FreeLibrary(dll);
  }
  // Meaningful only when the result is true; otherwise it holds an earlier report, or zeros.
  report = g_report;
  return g_reported;
}
