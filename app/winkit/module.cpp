// The process's module object: instance handle and the hand-over of a dialog
// window to its object while the window is being created.
#include "app/winkit/module.h"

CModule g_module;

HRESULT CModule::Init(HINSTANCE instance) {
  m_hInstance = instance;
  m_pDialogBeingCreated = nullptr;
  return S_OK;
}

void CModule::Term() {
  m_hInstance = nullptr;
  m_pDialogBeingCreated = nullptr;
}

CModalDialog* CModule::TakeDialogBeingCreated() {
  CModalDialog* dialog = m_pDialogBeingCreated;
  m_pDialogBeingCreated = nullptr;
  return dialog;
}
