// Centring a window: gathers the limiting area and the target rectangle the
// rule asks for, then moves the window to the place centre_rule.h computes.
#include "app/winkit/centre.h"

#include "app/winkit/centre_rule.h"

namespace {

CBox ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

bool IsChild(HWND window) { return (::GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0; }

HWND DefaultCentreOn(HWND window) {
  return IsChild(window) ? ::GetParent(window) : ::GetWindow(window, GW_OWNER);
}

// A top-level window: limited by the work area, centred on the other window's
// frame when that one can be seen, else on the work area itself.
void TopLevelArea(HWND centreOn, RECT& area, RECT& target) {
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  if (centreOn != nullptr && ::IsWindowVisible(centreOn) && !::IsIconic(centreOn)) {
    ::GetWindowRect(centreOn, &target);
  } else {
    target = area;
  }
}

// A child window: limited by its parent's client area, centred on the other
// window's client area in the parent's coordinates.
void ChildArea(HWND window, HWND centreOn, RECT& area, RECT& target) {
  HWND parent = ::GetParent(window);
  ::GetClientRect(parent, &area);
  ::GetClientRect(centreOn, &target);
  ::MapWindowPoints(centreOn, parent, reinterpret_cast<POINT*>(&target), 2);
}

}  // namespace

BOOL CenterWindow(HWND window, HWND centreOn) {
  if (centreOn == nullptr) {
    centreOn = DefaultCentreOn(window);
  }
  RECT area{};
  RECT target{};
  if (IsChild(window)) {
    ChildArea(window, centreOn, area, target);
  } else {
    TopLevelArea(centreOn, area, target);
  }
  RECT own{};
  ::GetWindowRect(window, &own);
  const COrigin at =
      CentredOrigin(ToBox(area), ToBox(target), own.right - own.left, own.bottom - own.top);
  return ::SetWindowPos(window, nullptr, at.x, at.y, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
