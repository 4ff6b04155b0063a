/*
 * Checks the clipboard calls, the edit control's copy, cut and paste, and pasting from the
 * terminal, which share one clipboard. Access follows a fixed order: open, then empty and set or
 * get, then close. The helpers close what they open, so a test can call them in turn but not while
 * it holds the clipboard open itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/windows.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

HGLOBAL text_block(const std::string& text, DWORD size = 0) {
    // GHND fills the block with zeros, so the one byte beyond the text is its NUL: "one" gets 4
    // bytes. A size given by the caller must be at least the text's length, since all of it is
    // copied.
    HGLOBAL block = GlobalAlloc(GHND, size != 0 ? size : static_cast<DWORD>(text.size() + 1));
    std::memcpy(GlobalLock(block), text.data(), text.size());
    GlobalUnlock(block);
    return block;
}

std::string clipboard_text() {
    EXPECT_TRUE(OpenClipboard(0));
    HANDLE block = GetClipboardData(CF_TEXT);
    std::string text = block != 0 ? static_cast<const char*>(GlobalLock(block)) : "<none>";
    if (block != 0) {
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

void put_text(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // Once accepted, the block is the clipboard's and must not be freed here.
    ASSERT_NE(SetClipboardData(CF_TEXT, text_block(text)), 0);
    CloseClipboard();
}

std::string window_text(HWND hwnd) {
    char buffer[256] = {};
    GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

class Clipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cells are 9 by 16 pixels, which makes the control 40 columns by 4 rows.
        edit = CreateWindow("EDIT", "", WS_VISIBLE | ES_MULTILINE, 0, 0, 40 * 9, 4 * 16, 0, 0, 0,
                            nullptr);
        // Typed keys and terminal pastes go to the window with the focus.
        SetFocus(edit);
    }
    TestUser user;
    HWND edit = 0;
};

TEST_F(Clipboard, TextPutOnItComesBackAndReachesTheTerminal) {
    EXPECT_EQ(clipboard_text(), "<none>");
    put_text("hello there");
    EXPECT_EQ(clipboard_text(), "hello there");
    EXPECT_EQ(user.backend().clipboard_text(), "hello there");
    // A block without a NUL gives its whole size.
    ASSERT_TRUE(OpenClipboard(0));
    HGLOBAL full = GlobalAlloc(GHND, 3);
    std::memcpy(GlobalLock(full), "abc", 3);
    GlobalUnlock(full);
    SetClipboardData(CF_TEXT, full);
    CloseClipboard();
    EXPECT_EQ(clipboard_text(), "abc");
}

TEST_F(Clipboard, TheClipboardOwnsTheBlocksItTookAndLent) {
    // Later counts are compared with this one, so blocks that exist already do not matter.
    unsigned before = zirt::platform::live_global_blocks();
    put_text("one");
    put_text("two");  // emptying freed the first block
    EXPECT_EQ(zirt::platform::live_global_blocks(), before + 1);
    EXPECT_EQ(clipboard_text(), "two");
    EXPECT_EQ(zirt::platform::live_global_blocks(), before + 1);  // lends the block it holds
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(zirt::platform::live_global_blocks(), before);
}

TEST_F(Clipboard, CallsNeedTheClipboardOpenAndOnlyOneMayOpenIt) {
    HGLOBAL block = text_block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), 0);  // refused: the block stays ours
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0);
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_FALSE(OpenClipboard(0));
    // Even when open, the clipboard refuses a format other than CF_TEXT here, and the block stays
    // ours.
    EXPECT_EQ(SetClipboardData(2, block), 0);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    // Zero means the block was freed, which shows that neither refused call had taken it.
    EXPECT_EQ(GlobalFree(block), 0);
}

TEST_F(Clipboard, EditCopyAndPasteGoThroughTheSameClipboard) {
    user.type("copy me");
    // The low word of lParam is the start and the high word the end, so 0 to 4 selects "copy".
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 4));
    SendMessage(edit, WM_COPY, 0, 0);
    EXPECT_EQ(clipboard_text(), "copy");
    EXPECT_EQ(user.backend().clipboard_text(), "copy");
    put_text("[pasted]");
    // The paste replaces this selection, so "copy me" becomes "[pasted] me".
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 4));
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(window_text(edit), "[pasted] me");
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 8));
    SendMessage(edit, WM_CUT, 0, 0);
    EXPECT_EQ(window_text(edit), " me");
    EXPECT_EQ(clipboard_text(), "[pasted]");
}

TEST_F(Clipboard, ATerminalPasteGoesToTheFocusAndIsNotHandedBack) {
    user.paste("from outside");
    EXPECT_EQ(window_text(edit), "from outside");
    EXPECT_EQ(clipboard_text(), "from outside");
    // The optional stays unset: text that came from the terminal is not reported back to it.
    EXPECT_FALSE(user.backend().clipboard_text().has_value());
}

}  // namespace
}  // namespace zirt::testing
