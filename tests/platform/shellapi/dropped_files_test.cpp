/*
 * Checks how dropped files travel from the display backend to a window. A test pushes a drop with
 * or without a position, runs the message loop until idle, and looks at what the read_drop hook
 * stored in received(). The target is the window at that position, or the focus when there is
 * none, and from there the drop climbs to the nearest ancestor that accepts files. DragQueryFile
 * is also checked directly for its counts, lengths and cut copies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../user/window_test_support.h"
#include "platform/shellapi/shellapi.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/windows.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

struct Received {
    HWND hwnd;
    std::vector<std::string> paths;
};

// Shared by the hook and the tests; it outlives each test, so every user of it clears it first.
std::vector<Received>& received() {
    static std::vector<Received> list;
    return list;
}

// Reads a drop as the program's input pane does: the count, then each path, then DragFinish.
bool read_drop(HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    if (message != WM_DROPFILES) {
        return false;
    }
    Received got{hwnd, {}};
    // The index 0xFFFF asks for the number of files and copies nothing.
    UINT count = DragQueryFile(wParam, 0xFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[128];
        DragQueryFile(wParam, i, path, sizeof path);
        got.paths.push_back(path);
    }
    // Ends the life of the drop handle; without it live_drops() would not return to zero. The
    // paths have been copied by now.
    DragFinish(wParam);
    received().push_back(got);
    *result = 0;
    return true;
}

class DroppedFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        received().clear();
        register_recorder_class();
        top = make_recorder("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 40 * 9, 12 * 16);
        accepting = make_recorder("accepting", WS_CHILD | WS_VISIBLE, 0, 0, 20 * 9, 4 * 16, top, 1);
        inner = make_recorder("inner", WS_CHILD | WS_VISIBLE, 0, 0, 10 * 9, 2 * 16, accepting, 2);
        // accepting ends at 4 * 16 = 64 and other starts at 5 * 16 = 80, so the two siblings do
        // not overlap. inner covers the top left quarter of accepting.
        other = make_recorder("other", WS_CHILD | WS_VISIBLE, 0, 5 * 16, 20 * 9, 4 * 16, top, 3);
        set_recorder_hook(accepting, read_drop);
        set_recorder_hook(other, read_drop);
        // Only accepting asks for files. inner must pass a drop upwards, and other has a hook that
        // would record a drop delivered by mistake.
        DragAcceptFiles(accepting, TRUE);
    }
    TestUser user;
    HWND top = 0, accepting = 0, inner = 0, other = 0;
};

TEST_F(DroppedFiles, ThreeFilesArriveInOrderAtTheAcceptingAncestorOfTheCell) {
    user.backend().push_drop({"/a/one.txt", "/b/two.txt", "/c/three.txt"}, 2, 2);  // on inner
    user.run_until_idle();
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].hwnd, accepting);
    EXPECT_EQ(received()[0].paths,
              (std::vector<std::string>{"/a/one.txt", "/b/two.txt", "/c/three.txt"}));
    EXPECT_EQ(zirt::platform::live_drops(), 0u);
}

TEST_F(DroppedFiles, WindowsThatDoNotAcceptFilesGetNone) {
    user.backend().push_drop({"/x"}, 2, 7);  // on other, which never asked
    SetFocus(other);
    user.backend().push_drop({"/y"});  // no position: the focus
    DragAcceptFiles(accepting, FALSE);
    user.backend().push_drop({"/z"}, 2, 2);
    user.run_until_idle();
    EXPECT_TRUE(received().empty());
    // No window called DragFinish here, so drops that find no taker must be released by the
    // platform itself.
    EXPECT_EQ(zirt::platform::live_drops(), 0u);
}

TEST_F(DroppedFiles, WithoutAPositionTheFocusOrItsAncestorTakesThem) {
    SetFocus(inner);
    user.backend().push_drop({"/only"});
    user.run_until_idle();
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].hwnd, accepting);
}

// A terminal pastes the name of a dropped file as text: that stays a paste.
TEST_F(DroppedFiles, PastedPathsAndUrisStayText) {
    // The edit control is a child of the accepting window, so a paste mistaken for a drop would
    // reach read_drop and show up in received().
    HWND edit =
        CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 20 * 9, 16, accepting, 9, 0, nullptr);
    SetFocus(edit);
    user.paste("file:///home/me/notes.txt");
    EXPECT_TRUE(received().empty());
    char text[64] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "file:///home/me/notes.txt");
}

TEST(DragQueryFile, AnswersCountsLengthsAndCutsToTheBuffer) {
    TestUser user;
    received().clear();
    register_recorder_class();
    HWND top = make_recorder("top", WS_VISIBLE, 0, 0, 20 * 9, 4 * 16);
    DragAcceptFiles(top, TRUE);
    // Static, so the lambda can use it without a capture.
    static std::vector<UINT> answers;
    answers.clear();
    set_recorder_hook(top, [](HWND, UINT message, WPARAM drop, LPARAM, LRESULT*) {
        if (message != WM_DROPFILES) {
            return false;
        }
        char small[4] = "zzz";
        // A braced list is evaluated from left to right, so small[3] is read after the third query
        // has filled the buffer.
        answers = {DragQueryFile(drop, 0xFFFF, nullptr, 0),     DragQueryFile(drop, 1, nullptr, 0),
                   DragQueryFile(drop, 1, small, sizeof small), small[3] == '\0',
                   DragQueryFile(drop, 2, small, sizeof small), DragQueryFile(drop, 0, small, 0)};
        DragFinish(drop);
        answers.push_back(DragQueryFile(drop, 0xFFFF, nullptr, 0));
        return true;
    });
    user.backend().push_drop({"a", "/long/path"}, 1, 1);
    user.run_until_idle();
    // In order: two files; "/long/path" is 10 characters long; 3 of them fit in 4 bytes beside the
    // terminator; the terminator is there; index 2 is past the end; a buffer of size 0 takes
    // nothing; the finished handle answers 0.
    EXPECT_EQ(answers, (std::vector<UINT>{2, 10, 3, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace zirt::testing
