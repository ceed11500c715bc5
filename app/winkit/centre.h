// The window kit's centring operation: moves a window to the middle of the
// window it centres on, kept within the work area or the parent's client area.
#ifndef FENNICK_APP_WINKIT_CENTRE_H
#define FENNICK_APP_WINKIT_CENTRE_H

#include <windows.h>

// With centreOn null, a child centres on its parent and any other window on
// its owner. Moves without sizing, reordering or activating the window.
BOOL CenterWindow(HWND window, HWND centreOn = nullptr);

#endif
