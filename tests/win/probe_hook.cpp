// The probe DLL: a WH_CALLWNDPROC hook that the driver sets on Fennick.exe's
// thread, so that this code runs inside the program's process and can ask
// its dialogs what another process cannot (WM_GETICON fails across processes
// under Wine).
#include <windows.h>

#include "tests/win/probe_report.h"

namespace {

// Gives 0 by 0 for a null icon or one that cannot be read. GetIconInfo creates new bitmaps for its
// caller, hence the deletes below; the icon itself stays with its owner.
SIZE IconSize(HICON icon) {
  SIZE size{0, 0};
  ICONINFO info{};
  if (icon == nullptr || !::GetIconInfo(icon, &info)) {
    return size;
  }
  // The mask is measured because colour and monochrome icons both have one. A monochrome 32x32
  // icon has a 32x64 mask, and 64 / 2 gives back 32.
  BITMAP bitmap{};
  ::GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap);
  size.cx = bitmap.bmWidth;
  // A monochrome icon stacks its image over its mask in hbmMask.
  size.cy = info.hbmColor != nullptr ? bitmap.bmHeight : bitmap.bmHeight / 2;
  if (info.hbmColor != nullptr) {
    ::DeleteObject(info.hbmColor);
  }
  ::DeleteObject(info.hbmMask);
  return size;
}

HWND FirstIconControl(HWND dialog) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    // The static control's type is a number in the low style bits, not a flag of its own, so it is
    // masked out and compared whole.
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      return child;
    }
  }
  return nullptr;
}

CProbeReport Examine(HWND dialog) {
  // Zeroed first, so a dialog without an icon control reports 0 for the control's image.
  CProbeReport report{};
  const SIZE big =
      IconSize(reinterpret_cast<HICON>(::SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)));
  const SIZE small =
      IconSize(reinterpret_cast<HICON>(::SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0)));
  report.bigIconWidth = big.cx;
  report.bigIconHeight = big.cy;
  report.smallIconWidth = small.cx;
  report.smallIconHeight = small.cy;
  report.systemBigWidth = ::GetSystemMetrics(SM_CXICON);
  report.systemBigHeight = ::GetSystemMetrics(SM_CYICON);
  report.systemSmallWidth = ::GetSystemMetrics(SM_CXSMICON);
  report.systemSmallHeight = ::GetSystemMetrics(SM_CYSMICON);
  // One base unit is 4 horizontal or 8 vertical dialog units, so mapping exactly 4 by 8 yields the
  // base units themselves with no rounding.
  RECT units{0, 0, 4, 8};
  ::MapDialogRect(dialog, &units);
  report.baseUnitX = units.right;
  report.baseUnitY = units.bottom;
  if (HWND control = FirstIconControl(dialog)) {
    const SIZE shown =
        IconSize(reinterpret_cast<HICON>(::SendMessageW(control, STM_GETICON, 0, 0)));
    report.iconControlImageWidth = shown.cx;
    report.iconControlImageHeight = shown.cy;
  }
  return report;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    FennickProbeHook(int code, WPARAM wParam, LPARAM lParam) {
  // Registering the same string gives the same number in both processes, which is how the hook
  // recognises the driver's message.
  static const UINT probeMessage = ::RegisterWindowMessageW(FENNICK_PROBE_MESSAGE);
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // The hook sees messages sent to the thread, not posted ones, so the driver has to send the
  // probe message.
  if (code == HC_ACTION && call->message == probeMessage) {
    // The report may live on the stack: SendMessage returns only after the receiver has handled
    // it, and the system carries WM_COPYDATA's bytes across the process boundary.
    CProbeReport report = Examine(call->hwnd);
    COPYDATASTRUCT data{kProbeReportTag, sizeof(report), &report};
    ::SendMessageW(reinterpret_cast<HWND>(call->wParam), WM_COPYDATA,
                   reinterpret_cast<WPARAM>(call->hwnd), reinterpret_cast<LPARAM>(&data));
  }
  // Passed on in each case, the probe message included, so that other hooks in the chain still
  // run.
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
