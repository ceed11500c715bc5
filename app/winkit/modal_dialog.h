// The window kit's modal-dialog base: runs a dialog from a numbered template,
// binds the dialog window to its object on the window's first message and
// passes every message to the object's handler.
#ifndef FENNICK_APP_WINKIT_MODAL_DIALOG_H
#define FENNICK_APP_WINKIT_MODAL_DIALOG_H

#include <windows.h>

class CModalDialog {
 public:
  explicit CModalDialog(UINT templateId) : m_templateId(templateId) {}
  virtual ~CModalDialog() = default;
  CModalDialog(const CModalDialog&) = delete;
  CModalDialog& operator=(const CModalDialog&) = delete;

  // Runs the dialog modally over owner and returns what EndDialog was given,
  // or the platform's failure value when the dialog cannot be created.
  INT_PTR DoModal(HWND owner);
  BOOL EndDialog(INT_PTR result) { return ::EndDialog(m_hWnd, result); }

  HWND m_hWnd = nullptr;

 protected:
  // The object's handler: true when it handled message, with result as its
  // answer. Unhandled messages get the dialog manager's default processing.
  virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
  // The dialog procedure the modal run hands to the dialog manager.
  virtual DLGPROC GetDialogProc() { return DialogProc; }
  // Runs once the window's last message (WM_NCDESTROY) has been handled.
  virtual void OnFinalMessage(HWND /*window*/) {}

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static CModalDialog* BoundObject(HWND window);
  static CModalDialog* BindFirstWindow(HWND window);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  UINT m_templateId;
};

#endif
