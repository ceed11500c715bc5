// The About box's message table. It is not centred: it opens where its
// template puts it, at the owner's client origin.
#include "app/win/about_dialog.h"

#include "app/win/resource.h"

namespace {

// IDOK through IDHELP: the platform's standard dialog commands.
constexpr WORD kFirstStandardCommand = 1;
constexpr WORD kLastStandardCommand = 7;

}  // namespace

CAboutDialog::CAboutDialog() : CModalDialog(IDD_ABOUT) {}

bool CAboutDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& result) {
  if (message == WM_INITDIALOG) {
    result = TRUE;
    return true;
  }
  const WORD id = LOWORD(wParam);
  if (message == WM_COMMAND && id >= kFirstStandardCommand && id <= kLastStandardCommand) {
    EndDialog(id);
    result = 0;
    return true;
  }
  return false;
}
