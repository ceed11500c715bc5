// The modal-dialog base: binding a dialog window to its object and turning the
// handler's answers into what the dialog manager expects of a dialog procedure.
#include "app/winkit/modal_dialog.h"

#include "app/winkit/module.h"

namespace {

// Messages whose answer the dialog procedure returns itself instead of through
// DWLP_MSGRESULT: the dialog manager reads these return values directly.
bool AnswersDirectly(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return true;
    default:
      return false;
  }
}

}  // namespace

INT_PTR CModalDialog::DoModal(HWND owner) {
  // The initial parameter stays 0: the window finds its object through the
  // module object instead.
  g_module.SetDialogBeingCreated(this);
  INT_PTR result = ::DialogBoxParamA(g_module.GetResourceInstance(), MAKEINTRESOURCEA(m_templateId),
                                     owner, GetDialogProc(), 0);
  // A template that failed to load never delivered a message to take it.
  g_module.TakeDialogBeingCreated();
  return result;
}

CModalDialog* CModalDialog::BoundObject(HWND window) {
  return reinterpret_cast<CModalDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
}

CModalDialog* CModalDialog::BindFirstWindow(HWND window) {
  CModalDialog* dialog = g_module.TakeDialogBeingCreated();
  if (dialog == nullptr) {
    return nullptr;
  }
  dialog->m_hWnd = window;
  ::SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
  return dialog;
}

INT_PTR CALLBACK CModalDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CModalDialog* dialog = BoundObject(window);
  if (dialog == nullptr) {
    dialog = BindFirstWindow(window);
  }
  if (dialog == nullptr) {
    return FALSE;
  }
  return dialog->Dispatch(message, wParam, lParam);
}

INT_PTR CModalDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = m_hWnd;
  LRESULT result = 0;
  const bool handled = HandleMessage(message, wParam, lParam, result);

  INT_PTR answer = FALSE;
  if (handled && AnswersDirectly(message)) {
    answer = static_cast<INT_PTR>(result);
  } else if (handled) {
    ::SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
    answer = TRUE;
  }

  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrA(window, DWLP_USER, 0);
    m_hWnd = nullptr;
    // Last use of this object here: the hook may end its life.
    OnFinalMessage(window);
  }
  return answer;
}
