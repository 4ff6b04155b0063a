/*
 * Checks how windows are created, linked, searched, subclassed and destroyed, including
 * destruction from inside their own handlers. Tests build small trees of recorder windows, then
 * compare handles, return values or the exact order of logged messages. Hooks and enumeration
 * callbacks are plain functions without captures, so they report through static variables that
 * outlive the call. The fixture registers the recorder class afresh for each test, which also
 * empties the log.
 */
#include <gtest/gtest.h>

#include "platform/kernel/instances.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/windows.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

class WindowTree : public ::testing::Test {
  protected:
    void SetUp() override { register_recorder_class(); }
    TestUser user;
};

TEST_F(WindowTree, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce) {
    WNDCLASS info{};
    EXPECT_TRUE(GetClassInfo(0, "recorder", &info));
    EXPECT_TRUE(GetClassInfo(0, "edit", &info));
    WNDCLASS again{};
    again.lpfnWndProc = DefWindowProc;
    again.lpszClassName = "Recorder";
    // Refused because the names differ only in case from the class the fixture registered.
    EXPECT_EQ(RegisterClass(&again), 0);
    HWND hwnd = make_recorder("w", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
    EXPECT_FALSE(UnregisterClass("RECORDER", 0));  // a window of it exists
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClass("RECORDER", 0));
    EXPECT_FALSE(UnregisterClass("EDIT", 0));
}

TEST_F(WindowTree, CreationSendsCreateThenSizeAndMoveAndCarriesTheCreationData) {
    static LPVOID seen = nullptr;
    // There is no handle yet to give to set_recorder_hook, so the hook is left for the next window
    // and is in place when WM_CREATE arrives.
    set_next_recorder_hook([](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message == WM_CREATE) {
            seen = reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams;
        }
        return false;
    });
    int data = 7;
    HWND hwnd = CreateWindow("RECORDER", "top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                             zirt::platform::program_instance(), &data);
    ASSERT_NE(hwnd, 0);
    EXPECT_EQ(seen, &data);
    // The whole log can be compared, as it was emptied in SetUp and this is the test's only
    // window.
    EXPECT_EQ(log_since(), "top:NCCREATE top:CREATE top:SIZE top:MOVE");
}

TEST_F(WindowTree, CreateAnsweringMinusOneDestroysTheWindow) {
    set_next_recorder_hook([](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == WM_CREATE) {
            *result = -1;
            // Returning true is what makes the recorder pass the -1 on; with false, DefWindowProc
            // would answer and the window would be kept.
            return true;
        }
        return false;
    });
    EXPECT_EQ(make_recorder("refuser", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100), 0);
    // The refused window still gets both destruction messages, so cleanup written for them runs in
    // this case too.
    EXPECT_EQ(log_since(), "refuser:NCCREATE refuser:CREATE refuser:DESTROY refuser:NCDESTROY");
    EXPECT_EQ(FindWindow("RECORDER", nullptr), 0);
}

TEST_F(WindowTree, DestructionOrderIsParentThenChildrenThenHandlesGone) {
    HWND top = make_recorder("top", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
    HWND a = make_recorder("a", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 1);
    HWND b = make_recorder("b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 2);
    HWND a1 = make_recorder("a1", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, 3);
    size_t mark = message_log().size();
    EXPECT_TRUE(DestroyWindow(top));
    // DESTROY is sent on the way down and NCDESTROY on the way back up. The subtree of a,
    // including a1, is finished before b starts, and top gets its NCDESTROY last of all.
    EXPECT_EQ(log_since(mark),
              "top:DESTROY a:DESTROY a1:DESTROY a1:NCDESTROY a:NCDESTROY b:DESTROY b:NCDESTROY "
              "top:NCDESTROY");
    // Dead handles must read as 0 in slot 0 instead of reaching freed window data.
    for (HWND hwnd : {top, a, b, a1}) {
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(GetWindowLong(hwnd, 0), 0);
    }
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WindowTree, WindowDestroyedFromItsOwnHandlerAndFromANestedCall) {
    HWND top = make_recorder("top", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
    HWND child = make_recorder("child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 1);
    // The child destroys its parent (and so itself) from inside a message sent to it.
    set_recorder_hook(child, [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_USER + 1) {
            // The window dies while its own procedure is still running, so the code that called
            // the procedure must cope with a handle that is invalid on return.
            DestroyWindow(GetParent(hwnd));
            EXPECT_FALSE(IsWindow(hwnd));
            SetWindowText(hwnd, "gone");  // harmless on a dead handle
            // Ends the message here, so DefWindowProc is not called for the dead window. The
            // recorder's result is still its initial 0, which SendMessage returns.
            return true;
        }
        return false;
    });
    EXPECT_EQ(SendMessage(child, WM_USER + 1, 0, 0), 0);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(SendMessage(child, WM_USER + 1, 0, 0), 0);

    // A window that destroys itself while handling WM_DESTROY of its parent's child loop.
    HWND second = make_recorder("second", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    HWND inner = make_recorder("inner", WS_CHILD, 0, 0, 10, 10, second, 1);
    set_recorder_hook(second, [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_DESTROY) {
            // The child is gone before the parent's own destruction gets to it, so that walk has
            // to look at the children that are left after WM_DESTROY.
            DestroyWindow(GetWindow(hwnd, GW_CHILD));
        }
        return false;
    });
    EXPECT_TRUE(DestroyWindow(second));
    EXPECT_FALSE(IsWindow(inner));
}

LRESULT first_subclass(HWND, UINT, WPARAM, LPARAM);
LRESULT second_subclass(HWND, UINT, WPARAM, LPARAM);
// Each subclass keeps the procedure it replaced and forwards to it. These must be set before a
// message reaches the subclass.
WNDPROC firstOld = nullptr;
WNDPROC secondOld = nullptr;
std::string chain;

LRESULT first_subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Noting this one message keeps other traffic out of chain, while everything is still
    // forwarded.
    if (message == WM_USER + 2) {
        chain += "first ";
    }
    return CallWindowProc(firstOld, hwnd, message, wParam, lParam);
}

LRESULT second_subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 2) {
        chain += "second ";
    }
    return CallWindowProc(secondOld, hwnd, message, wParam, lParam);
}

TEST_F(WindowTree, SubclassingChainsAndUnwinds) {
    HWND hwnd = make_recorder("sub", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    auto original = reinterpret_cast<WNDPROC>(GetWindowLong(hwnd, GWL_WNDPROC));
    // SetWindowLong returns the previous procedure, which links the chain: second_subclass calls
    // first_subclass, which calls the recorder.
    firstOld = reinterpret_cast<WNDPROC>(
        SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(first_subclass)));
    secondOld = reinterpret_cast<WNDPROC>(
        SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(second_subclass)));
    EXPECT_EQ(firstOld, original);
    EXPECT_EQ(secondOld, first_subclass);
    chain.clear();
    size_t mark = message_log().size();
    SendMessage(hwnd, WM_USER + 2, 0, 0);
    // The subclass installed last runs first. The single log entry shows that the message still
    // reached the recorder once.
    EXPECT_EQ(chain, "second first ");
    EXPECT_EQ(log_since(mark), "sub:USER2");
    // Putting the original back removes both subclasses in one step, since neither is reachable
    // any more.
    SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    chain.clear();
    SendMessage(hwnd, WM_USER + 2, 0, 0);
    EXPECT_EQ(chain, "");
}

TEST_F(WindowTree, ExtraBytesHoldPointersAndBadIndexesAreHarmless) {
    HWND hwnd = make_recorder("longs", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    int record = 0;
    auto pointer = reinterpret_cast<LONG_PTR>(&record);
    // Slot 0 is where the recorder looks for its hook, so no message may reach this window while
    // the slot holds a data pointer. It is set back to 0 below, before anything else happens to
    // the window.
    EXPECT_EQ(SetWindowLong(hwnd, 0, pointer), 0);
    EXPECT_EQ(GetWindowLong(hwnd, 0), pointer);
    EXPECT_EQ(SetWindowLong(hwnd, 0, 0), pointer);
    // The class has 4 extra bytes: 4 starts just past them, 2 would run over their end, 400 is far
    // outside, and -100 is no known negative index.
    for (int bad : {4, 2, 400, -100}) {
        EXPECT_EQ(SetWindowLong(hwnd, bad, 5), 0) << bad;
        EXPECT_EQ(GetWindowLong(hwnd, bad), 0) << bad;
    }
    EXPECT_EQ(GetWindowLong(0, 0), 0);
}

TEST_F(WindowTree, TextGoesThroughTheTextMessages) {
    HWND hwnd = make_recorder("title", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    SetWindowText(hwnd, "a longer title");
    EXPECT_EQ(GetWindowTextLength(hwnd), 14);
    char small[6] = {};
    // The size includes the terminator, so a buffer of 6 takes 5 characters of the 14.
    EXPECT_EQ(GetWindowText(hwnd, small, sizeof small), 5);
    EXPECT_STREQ(small, "a lon");
    // With a size of 0 nothing is copied, not even a terminator.
    EXPECT_EQ(GetWindowText(hwnd, small, 0), 0);
}

TEST_F(WindowTree, RelationsAndEnumerationOrder) {
    HWND top = make_recorder("top", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
    HWND a = make_recorder("a", WS_CHILD, 0, 0, 50, 50, top, 1);
    HWND b = make_recorder("b", WS_CHILD, 0, 0, 50, 50, top, 2);
    HWND a1 = make_recorder("a1", WS_CHILD, 0, 0, 10, 10, a, 3);
    // For a popup the parent argument names its owner, so GetParent reports top although the
    // window is not among its children.
    HWND owned = make_recorder("owned", WS_POPUP, 0, 0, 10, 10, top);
    EXPECT_EQ(GetParent(a1), a);
    EXPECT_EQ(GetParent(owned), top);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    EXPECT_EQ(GetWindow(a, GW_OWNER), 0);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);  // the newest child is on top
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), 0);
    EXPECT_EQ(GetDlgItem(top, 2), b);
    EXPECT_TRUE(IsChild(top, a1));
    EXPECT_FALSE(IsChild(top, owned));

    static std::string walked;
    walked.clear();
    EnumChildWindows(
        top,
        [](HWND hwnd, LPARAM) {
            char name[8] = {};
            GetWindowText(hwnd, name, sizeof name);
            walked += std::string(name) + " ";
            return TRUE;
        },
        0);
    // Siblings are walked from the top of the stacking order, each followed by its own
    // descendants: b, then a, then a1.
    EXPECT_EQ(walked, "b a a1 ");
    EXPECT_EQ(FindWindow("recorder", "top"), top);
    // A null class name matches windows of any class, and likewise a null title in the call for
    // the refused window above.
    EXPECT_EQ(FindWindow(nullptr, "owned"), owned);
    EXPECT_EQ(FindWindow("RECORDER", "nobody"), 0);
}

TEST_F(WindowTree, EnumerationSurvivesDestroyingWhatItWalks) {
    HWND top = make_recorder("top", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300);
    for (int id = 1; id <= 3; ++id) {
        HWND child = make_recorder("child", WS_CHILD, 0, 0, 50, 50, top, id);
        // Ids from 101 on mark the inner panes, which the callback uses to tell them from the
        // children it destroys.
        make_recorder("pane", WS_CHILD, 0, 0, 5, 5, child, 100 + id);
    }
    static int visits = 0;
    visits = 0;
    EnumChildWindows(
        top,
        [](HWND hwnd, LPARAM) {
            ++visits;
            if (GetDlgCtrlID(hwnd) < 100) {
                DestroyWindow(hwnd);
            }
            return TRUE;
        },
        0);
    // Each destroyed child takes its pane with it, so three of the six windows are visited and no
    // dead handle is passed to the callback.
    EXPECT_EQ(visits, 3);
    EXPECT_EQ(GetWindow(top, GW_CHILD), 0);
}

}  // namespace
}  // namespace zirt::testing
