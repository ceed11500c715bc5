// What the probe DLL reports from inside Fennick.exe about one of its dialogs:
// the icons set on it and the metrics that only that process can read.
#ifndef FENNICK_TESTS_WIN_PROBE_REPORT_H
#define FENNICK_TESTS_WIN_PROBE_REPORT_H

// The registered message the driver sends to a dialog of Fennick.exe; wParam
// is the driver's window that receives the report as WM_COPYDATA.
#define FENNICK_PROBE_MESSAGE L"Fennick.Probe"
// WM_COPYDATA's dwData for a report, to tell it from anything else.
constexpr unsigned long kProbeReportTag = 0x46504252;  // "FPBR"

struct CProbeReport {
  // The pixel sizes of the icons WM_GETICON returns; 0 when none is set.
  int bigIconWidth;
  int bigIconHeight;
  int smallIconWidth;
  int smallIconHeight;
  // The system's icon sizes as the program sees them.
  int systemBigWidth;
  int systemBigHeight;
  int systemSmallWidth;
  int systemSmallHeight;
  // MapDialogRect of 4 by 8 dialog units: the dialog's base units.
  int baseUnitX;
  int baseUnitY;
  // The image shown by the dialog's first SS_ICON control, 0 when none.
  int iconControlImageWidth;
  int iconControlImageHeight;
};

#endif
