/*
 * Feeds simulated key presses to the window layer and checks which messages come out, in what
 * order and at which window. A hook on the receiving window records the key messages together with
 * the state of Shift, Ctrl and Alt at that moment. The message log serves where the receiver
 * matters more than the details. The recorded list is global, so the fixture empties it before
 * each test.
 */
#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/windows.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;
using zirt::display::MOD_CTRL;
using zirt::display::MOD_SHIFT;

struct KeySeen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool shift, ctrl, alt;
};
std::vector<KeySeen> keys;

// Samples the modifiers while the message is being handled, since they may be up again once the
// press is over. GetAsyncKeyState is negative while a key is down, as its top bit then is set.
bool record_keys(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        keys.push_back({message, wParam, lParam, GetAsyncKeyState(VK_SHIFT) < 0,
                        GetAsyncKeyState(VK_CONTROL) < 0, GetAsyncKeyState(VK_MENU) < 0});
    }
    return false;
}

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        keys.clear();
        register_recorder_class();
        set_next_recorder_hook(record_keys);
        window = make_recorder("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
        // Lets the messages caused by creating and showing the window run out first, so that the
        // tests start with an empty list.
        user.run_until_idle();
        keys.clear();
    }
    TestUser user;
    HWND window = 0;
};

TEST_F(Keyboard, KeyPressesBecomeDownCharUp) {
    // Modifiers add no messages of their own. Ctrl turns a letter into its control code: 'S' is
    // 83, and 83 & 31 = 19. Alt selects the SYS variants, which F10 gets even without it. The
    // character is 0 where no WM_CHAR is expected, and is then not compared.
    struct Case {
        const char* what;
        int vk;
        std::uint8_t modifiers;
        bool extended;
        std::vector<UINT> messages;
        WPARAM character;
    } cases[] = {
        {"letter", 'A', 0, false, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 'a'},
        {"shifted letter", 'A', MOD_SHIFT, false, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 'A'},
        {"Ctrl+S", 'S', MOD_CTRL, false, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 19},
        {"Enter", VK_RETURN, 0, false, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, 13},
        {"Alt+X", 'X', MOD_ALT, false, {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP}, 'x'},
        {"F1", VK_F1, 0, false, {WM_KEYDOWN, WM_KEYUP}, 0},
        {"Alt+F1", VK_F1, MOD_ALT, false, {WM_SYSKEYDOWN, WM_SYSKEYUP}, 0},
        {"F10", VK_F10, 0, false, {WM_SYSKEYDOWN, WM_SYSKEYUP}, 0},
        {"gray left", VK_LEFT, 0, true, {WM_KEYDOWN, WM_KEYUP}, 0},
    };
    for (const Case& c : cases) {
        keys.clear();
        user.press(c.vk, c.modifiers, c.extended);
        // Has to stop the test on a mismatch, because the lines below index both lists by the same
        // count.
        ASSERT_EQ(keys.size(), c.messages.size()) << c.what;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].message, c.messages[i]) << c.what << " #" << i;
        }
        EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(c.vk)) << c.what;
        EXPECT_EQ((keys[0].lParam & KF_EXTENDED_BIT) != 0, c.extended) << c.what;
        EXPECT_EQ(keys.back().lParam & KF_UP_BIT, KF_UP_BIT) << c.what;
        if (c.messages.size() == 3) {
            EXPECT_EQ(keys[1].wParam, c.character) << c.what;
        }
        EXPECT_EQ(keys[0].shift, (c.modifiers & MOD_SHIFT) != 0) << c.what;
        EXPECT_EQ(keys[0].ctrl, (c.modifiers & MOD_CTRL) != 0) << c.what;
        EXPECT_EQ(keys[0].alt, (c.modifiers & MOD_ALT) != 0) << c.what;
    }
}

TEST_F(Keyboard, TypedUtf8ArrivesAsItsBytes) {
    user.type("\xC3\xA9");
    std::vector<WPARAM> chars;
    for (const KeySeen& key : keys) {
        if (key.message == WM_CHAR) {
            chars.push_back(key.wParam);
        }
    }
    // One character of two bytes gives two WM_CHAR messages, and the bytes must arrive without
    // sign extension: 0xC3, not 0xFFC3.
    EXPECT_EQ(chars, (std::vector<WPARAM>{0xC3, 0xA9}));
}

TEST_F(Keyboard, KeysGoToTheFocusOrToTheActiveWindowAsSystemKeys) {
    HWND child = make_recorder("child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, window, 1);
    set_recorder_hook(child, record_keys);
    SetFocus(child);
    size_t mark = message_log().size();
    user.press('B');
    EXPECT_EQ(log_since(mark), "child:KEYDOWN child:CHAR child:KEYUP");
    SetFocus(0);
    // Marked anew, so that messages caused by giving up the focus stay out of the comparison.
    mark = message_log().size();
    user.press('B');
    EXPECT_EQ(log_since(mark), "w:SYSKEYDOWN w:SYSCHAR w:SYSKEYUP");
}

TEST_F(Keyboard, DisabledWindowsGetNoKeys) {
    EnableWindow(window, FALSE);
    size_t mark = message_log().size();
    user.press('B');
    EXPECT_EQ(log_since(mark), "");
}

TEST_F(Keyboard, AltF4ClosesTheTopLevelWindowAlsoFromAChild) {
    HWND child = make_recorder("child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, window, 1);
    // The key goes to the child, which has the focus, yet the window that closes must be its
    // top-level parent.
    SetFocus(child);
    user.press(VK_F4, MOD_ALT);
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace zirt::testing
