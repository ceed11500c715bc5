// The driver's side of the probe: loads the probe DLL into Fennick.exe through
// a hook on its thread and collects the report on one of its dialogs.
#ifndef FENNICK_TESTS_WIN_PROBE_CLIENT_H
#define FENNICK_TESTS_WIN_PROBE_CLIENT_H

#include <windows.h>

#include "tests/win/probe_report.h"

// False when the hook could not be set or no report came back in time.
bool ProbeDialog(HWND dialog, CProbeReport& report);

#endif
