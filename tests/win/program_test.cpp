// End-to-end tests of the real Fennick.exe under Wine: another process types
// into its fields, presses its buttons, reads its results box and waits for
// its exit code, as a user would see the program behave.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/win/resource.h"
#include "app/winkit/centre_rule.h"
#include "tests/win/fennick_process.h"
#include "tests/win/probe_client.h"

namespace {

using Lines = std::vector<std::string>;

// IDCANCEL is 2, so a proper exit cannot be mistaken for the -1 that WaitForExit returns on a
// timeout.
constexpr int kQuitResult = IDCANCEL;
// Compared character for character with the control's text, so the two trailing line feeds count.
const char kAboutText[] = "Fennick Application v1.0\n\n";

// GetFocus answers only for the calling thread's own input queue, so the focus in the other
// process is read this way. Null means that no window has the focus or that the query failed.
HWND FocusOf(DWORD thread) {
  GUITHREADINFO info{};
  // The call fails unless the structure states its size.
  info.cbSize = sizeof(info);
  ::GetGUIThreadInfo(thread, &info);
  return info.hwndFocus;
}

POINT ClientOrigin(HWND window) {
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  return origin;
}

// A rectangle of window in the client coordinates of dialog.
RECT RectIn(HWND dialog, HWND window) {
  // The rectangle is read in screen coordinates, then converted as two points, its upper left and
  // lower right corners. Null as the source window stands for the screen.
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string ClassOf(HWND window) {
  // Room for 31 characters and the terminator; the names compared here, such as "ComboBox", are
  // far shorter.
  char name[32] = {};
  ::GetClassNameA(window, name, sizeof(name));
  return name;
}

// Opens the About box with its button and waits for it.
HWND OpenAbout(CFennickProcess& program) {
  // The About command is not finished until its modal box closes, so a press that waited for it
  // would never get as far as looking for the box.
  program.PressLater(ID_ABOUT);
  return WaitForDialog(program.Pid(), "About");
}

// ---- Try it: one program, one case after another ---------------------------

struct CTryItCase {
  const char* name;
  std::string expression;
  std::string subject;
  // After a match: the whole match, then one line per group, with "-" for a group that took no
  // part. An error or a failed match gives a single line. Must not be empty, since the test reads
  // element 0.
  Lines lines;
};

// The order counts, because the cases run in one program. The last case needs the match line of
// the case before it still in the box, to show that the error replaces it. For "(a)|(b)" on "b"
// the lines are "b" for the match, "-" for group 1 and "b" for group 2.
const CTryItCase kTryItCases[] = {
    {"both fields empty: one empty line", "", "", {""}},
    {"a lone quantifier", "*", "", {"Regexp Error: quantifier operator invalid"}},
    {"an open parenthesis", "(", "", {"Regexp Error: parenteses () not balanced"}},
    {"no match", "z", "abc", {"No match"}},
    {"the second alternative: the first group unset", "(a)|(b)", "b", {"b", "-", "b"}},
    {"a group that matched empty text is an empty line", "(x*)y", "y", {"y", ""}},
    {"one line per group, whatever the text", "(a)(b)(c)", "xxabcxx", {"abc", "a", "b", "c"}},
    {"the leftmost match wins", "b+", "abbcbbb", {"bb"}},
    {"an 8-bit character passes through", "caf\xe9", "un caf\xe9", {"caf\xe9"}},
    {"an error after a match leaves only the error",
     "[a",
     "a",
     {"Regexp Error: brackets [] not balanced"}},
};

// The tests of this suite share one process, started before the first and destroyed after the
// last, which spares them repeated slow start-ups. Each test therefore sets both fields itself and
// must leave the program running.
class TryIt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_program = new CFennickProcess(); }
  static void TearDownTestSuite() {
    delete s_program;
    s_program = nullptr;
  }
  // A fatal failure here keeps the test body from running, so the tests can use the main dialog
  // without checking it again.
  void SetUp() override { ASSERT_NE(s_program->Main(), nullptr) << "no main dialog"; }
  static CFennickProcess* s_program;
};
CFennickProcess* TryIt::s_program = nullptr;

TEST_F(TryIt, EachCaseShowsItsLinesWithTheFirstSelected) {
  for (const CTryItCase& c : kTryItCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s_program->TryIt(c.expression, c.subject), c.lines);
    EXPECT_EQ(s_program->SelectedLine(), 0);
    // A combo box's window text is that of its edit field, which is separate from the list lines
    // compared above.
    EXPECT_EQ(WindowText(s_program->Item(IDC_RESULTS)), c.lines[0]) << "line 0 in the box's field";
  }
}

TEST_F(TryIt, PressedTwiceGivesTheSameLinesWithoutAccumulating) {
  const Lines first = s_program->TryIt("(a)|(b)", "b");
  // The fields are unchanged, so the same three lines must come back; a list that was not emptied
  // first would hold six.
  s_program->Press(IDOK);
  EXPECT_EQ(s_program->ResultLines(), first);
  EXPECT_EQ(s_program->SelectedLine(), 0);
}

TEST_F(TryIt, TextTypedIntoTheResultsBoxIsReplacedByLineZero) {
  s_program->TryIt("(x*)y", "y");
  // This changes only the combo box's edit field, not its list. The next press must therefore
  // rewrite the field even though the lines stay the same.
  SetWindowTextTo(s_program->Item(IDC_RESULTS), "typed by the user");
  s_program->Press(IDOK);
  EXPECT_EQ(WindowText(s_program->Item(IDC_RESULTS)), "y");
  EXPECT_EQ(s_program->ResultLines(), (Lines{"y", ""}));
}

TEST_F(TryIt, EditingTheFieldsChangesNothingUntilTheNextTryIt) {
  const Lines shown = s_program->TryIt("a(b)", "ab");
  // An invalid expression is used because it would visibly replace the lines if the program
  // reacted to the edit itself.
  s_program->SetField(IDC_EXPRESSION, "*");
  s_program->SetField(IDC_MATCH, "nothing");
  EXPECT_EQ(s_program->ResultLines(), shown);
  s_program->Press(IDOK);
  EXPECT_EQ(s_program->ResultLines(), (Lines{"Regexp Error: quantifier operator invalid"}));
}

TEST_F(TryIt, TheFieldsKeepWhatWasTyped) {
  s_program->TryIt("(a)|(b)", "abc");
  EXPECT_EQ(s_program->Field(IDC_EXPRESSION), "(a)|(b)");
  EXPECT_EQ(s_program->Field(IDC_MATCH), "abc");
}

// ---- Start-up ---------------------------------------------------------------

TEST(StartUp, OpensWithAnEmptyResultsBoxAndTheFocusOnTryIt) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  // No lines at all, unlike the single empty line that Try it gives for two empty fields.
  EXPECT_EQ(program.ResultLines(), Lines{});
  EXPECT_EQ(FocusOf(program.Tid()), program.Item(IDOK));
  EXPECT_EQ(::GetWindow(program.Main(), GW_OWNER), nullptr) << "no owner at start-up";
}

TEST(StartUp, CommandLineAndShowStateChangeNothing) {
  // The tail mixes switches with a quoted argument, and the show state asks for a minimised,
  // inactive start. The dialog must come up and work as it does without them.
  CFennickProcess program("-x /y \"z w\" --help", SW_SHOWMINNOACTIVE);
  ASSERT_NE(program.Main(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(program.Main()));
  EXPECT_EQ(program.TryIt("(a)|(b)", "b"), (Lines{"b", "-", "b"}));
  program.Press(IDCANCEL);
  EXPECT_EQ(program.WaitForExit(), kQuitResult);
}

// The main dialog has no owner, so it is centred in the work area.
TEST(StartUp, CentresTheMainDialogInTheWorkArea) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  RECT area{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT own{};
  ::GetWindowRect(program.Main(), &own);
  const CBox box{area.left, area.top, area.right, area.bottom};
  // The expected place is computed from the current work area and the dialog's real size, so the
  // test does not depend on one screen resolution or font.
  const COrigin expected = CentredOrigin(box, box, own.right - own.left, own.bottom - own.top);
  EXPECT_EQ(own.left, expected.x);
  EXPECT_EQ(own.top, expected.y);
}

// WM_GETICON cannot be sent from another process under Wine: the probe asks
// from inside the program.
TEST(StartUp, SetsTheBigAndTheSmallIconAtTheSystemSizes) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  CProbeReport report{};
  // Must succeed before the comparisons: after a failed probe the report could be all zeros, and 0
  // would equal 0.
  ASSERT_TRUE(ProbeDialog(program.Main(), report));
  EXPECT_EQ(report.bigIconWidth, report.systemBigWidth);
  EXPECT_EQ(report.bigIconHeight, report.systemBigHeight);
  EXPECT_EQ(report.smallIconWidth, report.systemSmallWidth);
  EXPECT_EQ(report.smallIconHeight, report.systemSmallHeight);
  // The sizes must also differ, so one icon set in both places cannot pass.
  EXPECT_NE(report.bigIconWidth, report.smallIconWidth);
}

// ---- The main dialog's window and controls ---------------------------------

struct CControlCase {
  const char* kind;  // the window class
  // -1 marks a control that the program never addresses by id.
  int id;
  // Null leaves the text unchecked. For a Static it also marks the icon, whose size is then
  // checked against its image.
  const char* text;
  // The last two values are a width and a height, although RECT calls them right and bottom.
  RECT units;  // left, top, width, height in dialog units
};

// Listed in the order of the dialog's children, because ExpectControls walks both side by side; a
// moved row fails even if its data is right.
const CControlCase kMainControls[] = {
    {"Button", IDOK, "&Try it!", {215, 7, 50, 14}},
    {"Button", IDCANCEL, "&Quit", {215, 24, 50, 14}},
    {"Button", ID_ABOUT, "&About...", {215, 111, 50, 14}},
    {"Static", -1, "Regular Expression", {7, 7, 100, 10}},
    {"Edit", IDC_EXPRESSION, "", {13, 21, 197, 14}},
    {"Static", -1, "Match", {7, 39, 113, 10}},
    {"Edit", IDC_MATCH, "", {13, 53, 197, 14}},
    {"Static", -1, "Results", {7, 73, 116, 11}},
    {"ComboBox", IDC_RESULTS, nullptr, {13, 90, 197, 90}},
};

const CControlCase kAboutControls[] = {
    {"Button", IDOK, "OK", {130, 81, 50, 14}},
    {"Static", -1, kAboutText, {25, 57, 78, 32}},
    {"Static", -1, nullptr, {55, 26, 18, 20}},  // the icon
    {"Button", -1, "", {7, 7, 115, 88}},
};

struct CPixels {
  int x;
  int y;
  int width;
  int height;
};

// MulDiv rounds to the nearest pixel. With base units of 6 by 13, the Try it button's {215, 7, 50,
// 14} becomes x 323 (from 322.5), y 11 (from 11.375), width 75 and height 23 (from 22.75).
CPixels ToPixels(const RECT& units, const CProbeReport& report) {
  return {::MulDiv(units.left, report.baseUnitX, 4), ::MulDiv(units.top, report.baseUnitY, 8),
          ::MulDiv(units.right, report.baseUnitX, 4), ::MulDiv(units.bottom, report.baseUnitY, 8)};
}

// A drop-down box's template height covers its field and its dropped list
// together. Wine sizes the dropped list by a rule of its own (seen: 123
// pixels for a template height of 146), so here the list must only drop
// below the field; the exact height is checked in the executable's template
// (resources_test.cpp).
void ExpectDropsBelowItsField(HWND combo) {
  RECT field{};
  ::GetWindowRect(combo, &field);
  // The message fills in screen coordinates, as GetWindowRect does, so the two rectangles compare
  // directly.
  RECT dropped{};
  ::SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // Item 0 asks for the height of a line in the list; -1 would ask for that of the field.
  const int line = static_cast<int>(::SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(dropped.top, field.top);
  EXPECT_GE(dropped.bottom - field.bottom, line) << "room for at least one line";
}

// The controls in template order, which is their order among the dialog's
// children, each where its dialog-unit rectangle maps to in pixels.
template <std::size_t N>
void ExpectControls(HWND dialog, const CControlCase (&controls)[N]) {
  // The base units depend on the dialog's font, so they are read from the dialog under test. A
  // fatal failure leaves only this helper; the calling test carries on.
  CProbeReport report{};
  ASSERT_TRUE(ProbeDialog(dialog, report));
  // Zero base units would map each expected rectangle to nothing.
  ASSERT_GT(report.baseUnitX, 0);
  // GetWindow starts at the top of the Z order, where a dialog's first created control stands.
  HWND child = ::GetWindow(dialog, GW_CHILD);
  for (const CControlCase& c : controls) {
    SCOPED_TRACE(c.text);
    ASSERT_NE(child, nullptr) << "too few controls";
    EXPECT_EQ(ClassOf(child), c.kind);
    // Ids are 16 bits wide in a dialog: -1 reads back as 0xFFFF.
    EXPECT_EQ(static_cast<WORD>(::GetDlgCtrlID(child)), static_cast<WORD>(c.id));
    // Null is skipped here because a std::string cannot be compared with a null pointer.
    if (c.text != nullptr) {
      EXPECT_EQ(WindowText(child), c.text);
    }
    const CPixels expected = ToPixels(c.units, report);
    // Taken relative to the client area, since the template measures from there and not from the
    // screen.
    const RECT actual = RectIn(dialog, child);
    EXPECT_EQ(actual.left, expected.x);
    EXPECT_EQ(actual.top, expected.y);
    if (c.id == IDC_RESULTS) {
      ExpectDropsBelowItsField(child);
    } else if (c.kind == std::string("Static") && c.text == nullptr) {
      // An icon control takes the size of its icon; only its place is the
      // template's.
      EXPECT_EQ(actual.right - actual.left, report.iconControlImageWidth);
      EXPECT_EQ(actual.bottom - actual.top, report.iconControlImageHeight);
    } else {
      EXPECT_EQ(actual.right - actual.left, expected.width);
      EXPECT_EQ(actual.bottom - actual.top, expected.height);
    }
    child = ::GetWindow(child, GW_HWNDNEXT);
  }
  // The walk must have run off the end: a child still left over is one the table does not list.
  EXPECT_EQ(child, nullptr) << "more controls than the template has";
}

// A template gives the size of the client area, without frame and title bar. At base units of 6 by
// 13, 272 by 132 units make 408 by 215 pixels, the height rounded up from 214.5. A client
// rectangle starts at 0, so right and bottom are its size.
void ExpectClientSize(HWND dialog, int widthUnits, int heightUnits) {
  CProbeReport report{};
  ASSERT_TRUE(ProbeDialog(dialog, report));
  RECT client{};
  ::GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, ::MulDiv(widthUnits, report.baseUnitX, 4));
  EXPECT_EQ(client.bottom, ::MulDiv(heightUnits, report.baseUnitY, 8));
}

TEST(MainDialog, ControlsStandWhereTheTemplatePutsThem) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  ExpectControls(program.Main(), kMainControls);
  ExpectClientSize(program.Main(), 272, 132);
}

struct CStyleCase {
  const char* name;
  DWORD bits;
  // True requires all of the bits, false that at least one is missing.
  bool set;
};

const CStyleCase kMainStyles[] = {
    {"title bar", WS_CAPTION, true},           {"system menu", WS_SYSMENU, true},
    {"minimise box", WS_MINIMIZEBOX, true},    {"no maximise box", WS_MAXIMIZEBOX, false},
    {"no sizing frame", WS_THICKFRAME, false}, {"not a pop-up", WS_POPUP, false},
    {"not a child", WS_CHILD, false},
};

TEST(MainDialog, IsATopLevelWindowWithATitleBarAndAMinimiseBoxOnly) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(program.Main(), GWL_STYLE));
  for (const CStyleCase& c : kMainStyles) {
    SCOPED_TRACE(c.name);
    // Compared with the full mask rather than with zero: WS_CAPTION is two bits, one of them
    // WS_BORDER, so a window with a plain border would otherwise seem to have a title bar.
    EXPECT_EQ((style & c.bits) == c.bits, c.set);
  }
  EXPECT_EQ(WindowText(program.Main()), "Fennick");
}

// ---- Ending the program ------------------------------------------------------

struct CEndCase {
  const char* name;
  // A plain function pointer, so the lambdas in the tables cannot capture and get the program as
  // their argument. They only start the ending; the test does the waiting.
  void (*end)(CFennickProcess&);
};

const CEndCase kEnds[] = {
    {"the Quit button", [](CFennickProcess& p) { p.PressLater(IDCANCEL); }},
    {"the close box",
     [](CFennickProcess& p) { ::PostMessageW(p.Main(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"Esc",
     [](CFennickProcess& p) {
       // SendInput delivers to the foreground window, whichever that is, so the dialog has to be
       // in front before a key is pressed.
       BringToFront(p.Main());
       PressKey(VK_ESCAPE);
     }},
    {"Alt+Q",
     [](CFennickProcess& p) {
       BringToFront(p.Main());
       PressKeyWithAlt('Q');
     }},
    {"Alt+F4",
     [](CFennickProcess& p) {
       BringToFront(p.Main());
       PressKeyWithAlt(VK_F4);
     }},
};

TEST(Ending, EveryWayOutExitsWithTheCancelResult) {
  for (const CEndCase& c : kEnds) {
    SCOPED_TRACE(c.name);
    // Each case ends its process, so each needs a new one.
    CFennickProcess program;
    ASSERT_NE(program.Main(), nullptr);
    c.end(program);
    EXPECT_EQ(program.WaitForExit(), kQuitResult);
  }
}

// ---- Keyboard, through the real input path ---------------------------------

TEST(Keyboard, TabReachesTheFieldsAndEnterRunsTryItKeepingTheDialog) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  BringToFront(program.Main());
  // Tab order: Try it, Quit, About, then the expression field.
  for (int i = 0; i < 3; ++i) {
    PressKey(VK_TAB);
  }
  // The keys are handled in another process at its own pace, so the focus is polled. The assertion
  // is fatal because text typed into the wrong control would make the rest meaningless.
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(program.Tid()) == program.Item(IDC_EXPRESSION); }));
  TypeText("(a)|(b)");
  PressKey(VK_TAB);
  TypeText("b");
  // Keys arrive in order, so once the last one shows in the second field the first is complete too
  // and can be checked without waiting.
  ASSERT_TRUE(WaitUntil([&] { return program.Field(IDC_MATCH) == "b"; }));
  EXPECT_EQ(program.Field(IDC_EXPRESSION), "(a)|(b)");
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return program.ResultLines() == Lines{"b", "-", "b"}; }));
  EXPECT_TRUE(::IsWindow(program.Main())) << "Enter keeps the dialog open";
  // Enter triggers the default button without moving the focus to it.
  EXPECT_EQ(FocusOf(program.Tid()), program.Item(IDC_MATCH));
}

TEST(Keyboard, EnterInTheExpressionFieldRunsTryIt) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  program.SetField(IDC_EXPRESSION, "(x*)y");
  program.SetField(IDC_MATCH, "y");
  // The dialog comes to the front, then moves its own focus: WM_NEXTDLGCTL with TRUE takes the
  // control's handle in wParam. SetFocus would not work on a window of another process.
  BringToFront(program.Main());
  ::SendMessageW(program.Main(), WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(program.Item(IDC_EXPRESSION)), TRUE);
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return program.ResultLines() == Lines{"y", ""}; }));
  EXPECT_TRUE(::IsWindow(program.Main()));
}

TEST(Keyboard, AltTRunsTryIt) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  program.SetField(IDC_EXPRESSION, "z");
  program.SetField(IDC_MATCH, "abc");
  BringToFront(program.Main());
  // The letter comes from the caption "&Try it!", and works although the focus is not on that
  // button.
  PressKeyWithAlt('T');
  EXPECT_TRUE(WaitUntil([&] { return program.ResultLines() == Lines{"No match"}; }));
}

// ---- The About box ----------------------------------------------------------

TEST(About, OpensOverTheMainDialogAtItsClientOrigin) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  HWND about = OpenAbout(program);
  ASSERT_NE(about, nullptr);
  // Ownership keeps the box above the main dialog and is separate from being its child.
  EXPECT_EQ(::GetWindow(about, GW_OWNER), program.Main());
  EXPECT_FALSE(::IsWindowEnabled(program.Main())) << "the owner is disabled while the box is open";
  // The template's (0, 0) is measured from the owner's client origin. Wine,
  // like the dialog manager it follows, puts the box's client area there, not
  // its frame: the frame lies a border and a title bar up and to the left.
  const POINT expected = ClientOrigin(program.Main());
  const POINT actual = ClientOrigin(about);
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  // OK has the focus at once, which is what lets Enter close the box.
  EXPECT_EQ(FocusOf(program.Tid()), ::GetDlgItem(about, IDOK));
}

TEST(About, ShowsTheNameVersionAndIconWhereTheTemplatePutsThem) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  HWND about = OpenAbout(program);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(WindowText(about), "About");
  ExpectControls(about, kAboutControls);
  ExpectClientSize(about, 187, 102);
  CProbeReport report{};
  ASSERT_TRUE(ProbeDialog(about, report));
  // ExpectControls compares the control with its image, and an absent image could agree with an
  // empty control at 0 by 0; this rules that out.
  EXPECT_GT(report.iconControlImageWidth, 0) << "the icon control shows an icon";
  EXPECT_GT(report.iconControlImageHeight, 0);
}

// Here the functions end the About box, not the program. The two key cases do not bring it forward
// themselves and rely on the test having done so.
const CEndCase kAboutCloses[] = {
    {"OK",
     [](CFennickProcess& p) {
       // Looked up again because the function is given only the program. The click is posted, so
       // the test does not wait inside the box's own closing.
       HWND about = WaitForDialog(p.Pid(), "About");
       ::PostMessageW(::GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
     }},
    {"the close box",
     [](CFennickProcess& p) {
       ::PostMessageW(WaitForDialog(p.Pid(), "About"), WM_SYSCOMMAND, SC_CLOSE, 0);
     }},
    {"Enter", [](CFennickProcess&) { PressKey(VK_RETURN); }},
    {"Esc", [](CFennickProcess&) { PressKey(VK_ESCAPE); }},
};

TEST(About, ClosesAndLeavesTheMainDialogAsItWas) {
  for (const CEndCase& c : kAboutCloses) {
    SCOPED_TRACE(c.name);
    CFennickProcess program;
    ASSERT_NE(program.Main(), nullptr);
    // Kept for comparison after the box has closed.
    const Lines shown = program.TryIt("(a)|(b)", "b");
    HWND about = OpenAbout(program);
    ASSERT_NE(about, nullptr);
    // Needed for the Enter and Esc cases, whose keys go to the foreground window.
    BringToFront(about);
    c.end(program);
    ASSERT_TRUE(WaitUntilGone(about));
    // Polled, since the owner is enabled again by the other process and not by this test.
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(program.Main()) != FALSE; }));
    EXPECT_EQ(program.Field(IDC_EXPRESSION), "(a)|(b)");
    EXPECT_EQ(program.Field(IDC_MATCH), "b");
    EXPECT_EQ(program.ResultLines(), shown);
    // Reading the old contents would work on a disabled dialog too, so a new expression is run to
    // show that its button responds.
    EXPECT_EQ(program.TryIt("z", "abc"), Lines{"No match"}) << "the main dialog takes input again";
    program.PressLater(IDCANCEL);
    EXPECT_EQ(program.WaitForExit(), kQuitResult);
  }
}

struct CCommandCase {
  // A WORD, because a command id travels in the low half of wParam.
  WORD id;
  bool closes;
};

// The standard dialog commands 1 to 7 close the box; 0 and anything above do not.
const CCommandCase kAboutCommands[] = {{0, false},      {8, false},   {ID_ABOUT, false},
                                       {0xFFFF, false}, {IDOK, true}, {IDCANCEL, true},
                                       {7, true}};

TEST(About, ClosesOnTheStandardCommandsOnly) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  for (const CCommandCase& c : kAboutCommands) {
    SCOPED_TRACE(c.id);
    // One program serves all the cases, so each round must end with the box closed; otherwise this
    // wait would find the old box.
    HWND about = OpenAbout(program);
    ASSERT_NE(about, nullptr);
    ::SendMessageW(about, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), 0);
    // The command was sent, not posted, so the box has handled it by now. That is why the case
    // that stays open can be checked at once.
    if (c.closes) {
      EXPECT_TRUE(WaitUntilGone(about));
    } else {
      EXPECT_TRUE(::IsWindow(about));
      ::SendMessageW(about, WM_COMMAND, IDOK, 0);
      // IDOK clears the box away for the next case. The wait is fatal on failure because the
      // rounds after it could not open a box of their own.
      ASSERT_TRUE(WaitUntilGone(about));
    }
  }
}

TEST(About, AltAOpensItFromTheKeyboard) {
  CFennickProcess program;
  ASSERT_NE(program.Main(), nullptr);
  BringToFront(program.Main());
  PressKeyWithAlt('A');
  HWND about = WaitForDialog(program.Pid(), "About");
  ASSERT_NE(about, nullptr);
  // No BringToFront is needed: the box opened in the program that already had the foreground and
  // took over its keyboard input.
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntilGone(about));
}

}  // namespace
