// The window kit on real Win32 (under Wine): binding a dialog window to its
// object from the first message on, the answers of handled and unhandled
// messages, the final hook, and centring real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/winkit/centre.h"
#include "app/winkit/centre_rule.h"
#include "app/winkit/modal_dialog.h"
#include "app/winkit/module.h"
#include "tests/win/winkit_test_ids.h"

namespace {

// The script message: the test's steps run inside the modal loop on it.
constexpr UINT kRunScript = WM_APP + 1;
// These two differ from kRunScript, so sending them from a script does not start the script again.
constexpr UINT kHandledPrivate = WM_APP + 2;
constexpr UINT kUnhandledPrivate = WM_APP + 3;
// Differs from the -1 of a failed DoModal, so getting it back shows that the dialog opened and its
// script step ran.
constexpr INT_PTR kEndResult = 42;

// A table entry for one message. The result is filled in even when handled is false, which lets a
// test show that it is then ignored.
struct CAnswer {
  bool handled;
  LRESULT result;
};

// A dialog that records every message with the window it was bound to when
// the message came, answers from a table and runs a script once open.
class CRecordingDialog : public CModalDialog {
 public:
  explicit CRecordingDialog(UINT templateId = IDD_KIT_TEST) : CModalDialog(templateId) {}

  // Holds m_hWnd as it was on arrival, not as it is after the run, when the object is no longer
  // bound.
  std::vector<std::pair<UINT, HWND>> m_seen;
  std::map<UINT, CAnswer> m_answers;
  std::function<void(CRecordingDialog&)> m_script;
  std::vector<HWND> m_finalWindows;
  // Taken just before the script runs, so the script cannot have changed the focus yet.
  HWND m_focusAfterInit = nullptr;

 protected:
  bool HandleMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override {
    m_seen.emplace_back(message, m_hWnd);
    // Posted, not sent, so that it arrives in the modal loop once the dialog manager has finished
    // opening the dialog and set the focus. It comes before the table lookup, so a test that
    // supplies its own WM_INITDIALOG answer still gets its script run and its dialog closed.
    if (message == WM_INITDIALOG) {
      ::PostMessageW(m_hWnd, kRunScript, 0, 0);
    }
    if (message == kRunScript) {
      m_focusAfterInit = ::GetFocus();
      if (m_script) {
        m_script(*this);
      }
      // Ends the dialog whether or not a script was set; without it DoModal would never return.
      EndDialog(kEndResult);
      result = 0;
      return true;
    }
    const auto answer = m_answers.find(message);
    if (answer == m_answers.end()) {
      // Without a table entry, WM_INITDIALOG is answered with TRUE and other messages are left
      // unhandled.
      return message == WM_INITDIALOG ? (result = TRUE, true) : false;
    }
    result = answer->second.result;
    return answer->second.handled;
  }
  // A list, not a single handle, so that a second call would show.
  void OnFinalMessage(HWND window) override { m_finalWindows.push_back(window); }
};

class WindowKit : public ::testing::Test {
 protected:
  // Runs before each test, as the dialogs and windows need the module set; TearDown undoes it so
  // that the next test can start afresh.
  void SetUp() override { g_module.Init(::GetModuleHandleW(nullptr)); }
  void TearDown() override { g_module.Term(); }
};

bool Saw(const CRecordingDialog& dialog, UINT message) {
  for (const auto& seen : dialog.m_seen) {
    if (seen.first == message) {
      return true;
    }
  }
  return false;
}

// ---- Binding and the modal run ---------------------------------------------

TEST_F(WindowKit, BindsTheWindowOnItsFirstMessageAndPassesEveryMessage) {
  CRecordingDialog dialog;
  HWND window = nullptr;
  // The handle is copied during the run because the object's own is null once DoModal returns.
  dialog.m_script = [&window](CRecordingDialog& d) { window = d.m_hWnd; };
  EXPECT_EQ(dialog.DoModal(nullptr), kEndResult);
  ASSERT_NE(window, nullptr);
  // front and back below are undefined on an empty list.
  ASSERT_FALSE(dialog.m_seen.empty());
  // The font comes before WM_INITDIALOG, and is already the object's.
  EXPECT_EQ(dialog.m_seen.front().first, static_cast<UINT>(WM_SETFONT));
  for (const auto& seen : dialog.m_seen) {
    EXPECT_EQ(seen.second, window) << "message " << seen.first;
  }
  EXPECT_TRUE(Saw(dialog, WM_INITDIALOG));
  EXPECT_EQ(dialog.m_seen.back().first, static_cast<UINT>(WM_NCDESTROY)) << "the last message";
}

TEST_F(WindowKit, UnbindsAfterTheLastMessageAndRunsTheFinalHookOnce) {
  CRecordingDialog dialog;
  HWND window = nullptr;
  dialog.m_script = [&window](CRecordingDialog& d) { window = d.m_hWnd; };
  dialog.DoModal(nullptr);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  // Fails on a missing call, a second call or a wrong handle alike.
  EXPECT_EQ(dialog.m_finalWindows, std::vector<HWND>{window});
}

TEST_F(WindowKit, AMissingTemplateFailsAndTheNextDialogStillBinds) {
  CRecordingDialog missing(IDD_KIT_MISSING);
  EXPECT_EQ(missing.DoModal(nullptr), -1);
  EXPECT_TRUE(missing.m_seen.empty());
  // The failed dialog is kept alive while this one runs. If its binding were still pending, it
  // would take the first messages of this window, and the last check would see them.
  CRecordingDialog next;
  EXPECT_EQ(next.DoModal(nullptr), kEndResult);
  EXPECT_TRUE(Saw(next, WM_INITDIALOG));
  EXPECT_TRUE(missing.m_seen.empty()) << "no message of the next dialog went to the failed one";
}

// Opens the inner dialog from the outer one's script, so two bound objects exist at once. The
// windows and final hooks recorded by each must not mix.
TEST_F(WindowKit, ADialogOpenedFromAHandlerBindsToItsOwnObject) {
  CRecordingDialog outer;
  CRecordingDialog inner;
  HWND innerOwner = nullptr;
  inner.m_script = [&innerOwner](CRecordingDialog& d) {
    innerOwner = ::GetWindow(d.m_hWnd, GW_OWNER);
  };
  HWND outerWindow = nullptr;
  outer.m_script = [&](CRecordingDialog& d) {
    outerWindow = d.m_hWnd;
    // Runs a second modal loop inside the outer handler and returns before the outer dialog calls
    // EndDialog.
    EXPECT_EQ(inner.DoModal(d.m_hWnd), kEndResult);
  };
  EXPECT_EQ(outer.DoModal(nullptr), kEndResult);
  EXPECT_EQ(innerOwner, outerWindow);
  for (const auto& seen : inner.m_seen) {
    EXPECT_NE(seen.second, outerWindow);
  }
  EXPECT_EQ(outer.m_finalWindows.size(), 1u);
  EXPECT_EQ(inner.m_finalWindows.size(), 1u);
}

// ---- Answers ------------------------------------------------------------------

struct CAnswerCase {
  const char* name;
  UINT message;
  CAnswer answer;
  LRESULT expected;  // what SendMessage returns to the sender
};

// A brush handle's value, only compared, never used.
constexpr LRESULT kSomeBrush = 0x1234;

// The private messages get 0 from default processing, so 5678 can only come from the handler. The
// 8 depends on the caption in the test template and must change with it.
const CAnswerCase kAnswers[] = {
    {"handled: the result reaches the sender", kHandledPrivate, {true, 5678}, 5678},
    {"unhandled: default processing answers", kUnhandledPrivate, {false, 5678}, 0},
    {"handled text length: the handler's answer, not the caption's",
     WM_GETTEXTLENGTH,
     {true, 99},
     99},
    {"unhandled text length: the caption's", WM_GETTEXTLENGTH, {false, 99}, 8},
    {"a colour message is answered directly", WM_CTLCOLORDLG, {true, kSomeBrush}, kSomeBrush},
};

TEST_F(WindowKit, AnswersHandledMessagesWithTheHandlersResult) {
  for (const CAnswerCase& c : kAnswers) {
    SCOPED_TRACE(c.name);
    // A new dialog for each row, so that no answer carries over to the next.
    CRecordingDialog dialog;
    dialog.m_answers[c.message] = c.answer;
    // No row expects -1, so a script that never ran fails the comparison.
    LRESULT answered = -1;
    dialog.m_script = [&](CRecordingDialog& d) {
      // Goes straight to the dialog while its handler is still busy with the script message, so
      // HandleMessage is entered a second time here.
      answered = ::SendMessageW(d.m_hWnd, c.message, 0, 0);
    };
    dialog.DoModal(nullptr);
    EXPECT_EQ(answered, c.expected);
  }
}

struct CInitCase {
  LRESULT initResult;
  bool focusOnFirstTabStop;
};

// WM_INITDIALOG's result goes straight back to the dialog manager: TRUE asks
// it to focus the first tab stop.
const CInitCase kInits[] = {{TRUE, true}, {FALSE, false}};

// The edit control has to be the first tab stop of the test template for the TRUE row to hold.
TEST_F(WindowKit, ReturnsTheInitDialogResultItself) {
  for (const CInitCase& c : kInits) {
    SCOPED_TRACE(c.initResult);
    CRecordingDialog dialog;
    dialog.m_answers[WM_INITDIALOG] = {true, c.initResult};
    HWND edit = nullptr;
    dialog.m_script = [&edit](CRecordingDialog& d) { edit = ::GetDlgItem(d.m_hWnd, IDC_KIT_EDIT); };
    dialog.DoModal(nullptr);
    // Tests both directions: with FALSE the edit control must not have the focus.
    EXPECT_EQ(dialog.m_focusAfterInit == edit, c.focusOnFirstTabStop);
  }
}

// ---- Centring real windows ----------------------------------------------------

constexpr int kWidth = 300;
constexpr int kHeight = 200;

// Uses a system class, so nothing has to be registered. The style decides whether the given window
// becomes the parent (WS_CHILD) or the owner (WS_POPUP). The window starts hidden, and the caller
// must see to its destruction.
HWND MakeWindow(DWORD style, HWND parentOrOwner, int x = 0, int y = 0, int w = kWidth,
                int h = kHeight) {
  return ::CreateWindowExW(0, L"STATIC", L"", style, x, y, w, h, parentOrOwner, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

RECT WorkArea() {
  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

CBox Box(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Compares the outer frame in screen coordinates, so it does not suit a child window, and it
// expects the default size of MakeWindow.
void ExpectAt(HWND window, COrigin expected) {
  RECT r{};
  ::GetWindowRect(window, &r);
  EXPECT_EQ(r.left, expected.x);
  EXPECT_EQ(r.top, expected.y);
  EXPECT_EQ(r.right - r.left, kWidth) << "the size is kept";
  EXPECT_EQ(r.bottom - r.top, kHeight);
}

TEST_F(WindowKit, CentresAnUnownedWindowInTheWorkArea) {
  HWND window = MakeWindow(WS_POPUP, nullptr);
  CenterWindow(window);
  // The expected place comes from CentredOrigin itself, so what is checked is the choice of
  // rectangles, not the arithmetic. Here the work area is both the limit and the target.
  ExpectAt(window, CentredOrigin(Box(WorkArea()), Box(WorkArea()), kWidth, kHeight));
  ::DestroyWindow(window);
}

struct COwnerCase {
  const char* name;
  int ownerShow;  // ShowWindow command for the owner, or -1 to leave it hidden
  bool onOwner;   // centred on the owner's frame, else on the work area
};

// The two show commands do not activate the owner.
const COwnerCase kOwners[] = {
    {"a visible owner", SW_SHOWNOACTIVATE, true},
    {"a hidden owner", -1, false},
    {"a minimised owner", SW_SHOWMINNOACTIVE, false},
};

TEST_F(WindowKit, CentresAnOwnedWindowOnItsOwnerWhenTheOwnerCanBeSeen) {
  for (const COwnerCase& c : kOwners) {
    SCOPED_TRACE(c.name);
    // Its centre is at 350, 280, away from the middle of a usual desktop, so centring on the wrong
    // rectangle shows.
    HWND owner = MakeWindow(WS_POPUP | WS_CAPTION, nullptr, 100, 80, 500, 400);
    if (c.ownerShow >= 0) {
      ::ShowWindow(owner, c.ownerShow);
    }
    HWND window = MakeWindow(WS_POPUP, owner);
    RECT target = WorkArea();
    // Read after ShowWindow, so it is the frame that CenterWindow will meet.
    if (c.onOwner) {
      ::GetWindowRect(owner, &target);
    }
    CenterWindow(window);
    // The target changes with the row, but the limit stays the work area.
    ExpectAt(window, CentredOrigin(Box(WorkArea()), Box(target), kWidth, kHeight));
    ::DestroyWindow(window);
    ::DestroyWindow(owner);
  }
}

TEST_F(WindowKit, CentresAChildInItsParentsClientArea) {
  // The side borders are equally wide, so an odd width of 701 leaves an odd client width, and the
  // space beside a child 300 wide cannot be split evenly. That brings the rounding into the test.
  HWND parent = MakeWindow(WS_POPUP | WS_CAPTION, nullptr, 50, 50, 701, 501);
  // Needs no destruction of its own, as it goes with its parent.
  HWND child = MakeWindow(WS_CHILD, parent, 0, 0, kWidth, kHeight);
  CenterWindow(child);
  RECT client{};
  ::GetClientRect(parent, &client);
  // A child is limited by its parent's client area and not by the work area, so the client
  // rectangle, which starts at 0, 0, is passed twice.
  const COrigin expected = CentredOrigin(Box(client), Box(client), kWidth, kHeight);
  // Comes back in screen coordinates and is mapped into the parent's client area before the
  // comparison.
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, expected.x);
  EXPECT_EQ(r.top, expected.y);
  ::DestroyWindow(parent);
}

}  // namespace
