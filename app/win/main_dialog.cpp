// The main dialog's message table and its commands. A Try it fills the results
// box with the lines that BuildResultLines computes from the two fields.
#include "app/win/main_dialog.h"

#include <string>

#include "app/result_lines.h"
#include "app/win/about_dialog.h"
#include "app/win/resource.h"
#include "app/winkit/centre.h"
#include "app/winkit/module.h"

namespace {

std::string ReadWindowText(HWND window) {
  const int length = ::GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  // The count copied, which a multi-byte code page can make shorter than the
  // length asked before.
  const int copied = ::GetWindowTextA(window, &text[0], length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

HICON LoadMainIcon(int widthMetric, int heightMetric) {
  return static_cast<HICON>(::LoadImageA(g_module.GetResourceInstance(), MAKEINTRESOURCEA(IDR_MAIN),
                                         IMAGE_ICON, ::GetSystemMetrics(widthMetric),
                                         ::GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

}  // namespace

CMainDialog::CMainDialog() : CModalDialog(IDD_MAIN) {}

bool CMainDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_INITDIALOG) {
    result = OnInitDialog();
    return true;
  }
  if (message != WM_COMMAND) {
    return false;
  }
  // A command is known by its identifier alone.
  switch (LOWORD(wParam)) {
    case ID_ABOUT:
      result = OnAbout(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      return true;
    case IDOK:
      OnTryIt();
      result = 0;
      return true;
    case IDCANCEL:
      EndDialog(IDCANCEL);
      result = 0;
      return true;
    default:
      return false;
  }
}

LRESULT CMainDialog::OnInitDialog() {
  CenterWindow(m_hWnd);
  LoadIcons();
  m_hExpression = ::GetDlgItem(m_hWnd, IDC_EXPRESSION);
  m_hMatch = ::GetDlgItem(m_hWnd, IDC_MATCH);
  m_hResults = ::GetDlgItem(m_hWnd, IDC_RESULTS);
  // TRUE: the dialog manager focuses the first tab stop, "&Try it!".
  return TRUE;
}

// Both icons stay loaded until the process ends.
void CMainDialog::LoadIcons() {
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadMainIcon(SM_CXICON, SM_CYICON)));
  ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadMainIcon(SM_CXSMICON, SM_CYSMICON)));
}

// Empties the box, then shows the lines that the two fields give. Reading the
// text field before the expression compiles shows exactly what the
// step-by-step fill would: reading a field has no visible effect.
void CMainDialog::OnTryIt() {
  ::SendMessageA(m_hResults, CB_RESETCONTENT, 0, 0);
  const std::string expression = ReadWindowText(m_hExpression);
  const std::string subject = ReadWindowText(m_hMatch);
  ShowLines(BuildResultLines(expression, subject));
}

void CMainDialog::ShowLines(const CResultLines& lines) {
  for (const std::string& line : lines.m_lines) {
    ::SendMessageA(m_hResults, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  ::SendMessageA(m_hResults, CB_SETCURSEL, 0, 0);  // the first line
}

LRESULT CMainDialog::OnAbout(WORD /*notifyCode*/, WORD /*id*/, HWND /*control*/) {
  CAboutDialog about;
  about.DoModal(::GetActiveWindow());
  return 0;
}
