// The window kit's module object: one per process, holding the instance handle
// that templates and icons load from, and handing a dialog window that is being
// created to the dialog object whose modal run asked for it.
#ifndef FENNICK_APP_WINKIT_MODULE_H
#define FENNICK_APP_WINKIT_MODULE_H

#include <windows.h>

class CModalDialog;

class CModule {
 public:
  // Starts the module for instance. The kit keeps no object table and no
  // type library, so the instance handle is all it needs.
  HRESULT Init(HINSTANCE instance);
  void Term();

  HINSTANCE GetModuleInstance() const { return m_hInstance; }
  HINSTANCE GetResourceInstance() const { return m_hInstance; }

  // A modal run records its object here just before the dialog window exists;
  // the kit's dialog procedure takes it when the window's first message comes.
  void SetDialogBeingCreated(CModalDialog* dialog) { m_pDialogBeingCreated = dialog; }
  CModalDialog* TakeDialogBeingCreated();

 private:
  HINSTANCE m_hInstance = nullptr;
  CModalDialog* m_pDialogBeingCreated = nullptr;
};

// The process's one module object.
extern CModule g_module;

#endif
