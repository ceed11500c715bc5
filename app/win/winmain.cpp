// Fennick.exe's entry point: prepares COM and the common controls, runs the
// main dialog modally and returns its result as the exit code.
#include <windows.h>
// The headers below build on windows.h.
#include <commctrl.h>
#include <objbase.h>

#include "app/win/main_dialog.h"
#include "app/winkit/module.h"

namespace {

void InitCommonControlClasses() {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof(classes);
  classes.dwICC = ICC_COOL_CLASSES | ICC_BAR_CLASSES;
  ::InitCommonControlsEx(&classes);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*showState*/) {
  ::CoInitialize(nullptr);
  InitCommonControlClasses();
  g_module.Init(instance);

  INT_PTR result = 0;
  {
    CMainDialog dialog;
    result = dialog.DoModal(::GetActiveWindow());
  }

  g_module.Term();
  ::CoUninitialize();
  return static_cast<int>(result);
}
