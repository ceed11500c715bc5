// Resource ids of the window kit's test template.
#ifndef FENNICK_TESTS_WIN_WINKIT_TEST_IDS_H
#define FENNICK_TESTS_WIN_WINKIT_TEST_IDS_H

#define IDD_KIT_TEST 200
#define IDD_KIT_MISSING 201
#define IDC_KIT_EDIT 1000

#endif
