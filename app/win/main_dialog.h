// The main dialog: the expression and text fields, the results box and the
// Try it, Quit and About commands.
#ifndef FENNICK_APP_WIN_MAIN_DIALOG_H
#define FENNICK_APP_WIN_MAIN_DIALOG_H

#include <windows.h>

#include "app/winkit/modal_dialog.h"

struct CResultLines;

class CMainDialog : public CModalDialog {
 public:
  CMainDialog();

 protected:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnInitDialog();
  void OnTryIt();
  LRESULT OnAbout(WORD notifyCode, WORD id, HWND control);
  void LoadIcons();
  void ShowLines(const CResultLines& lines);

  HWND m_hExpression = nullptr;
  HWND m_hMatch = nullptr;
  HWND m_hResults = nullptr;
};

#endif
