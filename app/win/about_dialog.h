// The About box: the program's name, version and icon; any standard dialog
// command (1 to 7) closes it.
#ifndef FENNICK_APP_WIN_ABOUT_DIALOG_H
#define FENNICK_APP_WIN_ABOUT_DIALOG_H

#include <windows.h>

#include "app/winkit/modal_dialog.h"

class CAboutDialog : public CModalDialog {
 public:
  CAboutDialog();

 protected:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

#endif
