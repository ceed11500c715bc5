// Resource identifiers of Fennick.exe, shared by the resource script and the
// dialog code. Ids only.
#ifndef FENNICK_APP_WIN_RESOURCE_H
#define FENNICK_APP_WIN_RESOURCE_H

#define IDD_ABOUT 100
#define IDR_MAIN 128
#define IDD_MAIN 129

#define IDC_EXPRESSION 1000
#define IDC_MATCH 1001
#define IDC_RESULTS 1002

#define ID_ABOUT 0xE140

#endif
