/*
 * Checks message formatting and the warning boxes without starting the whole program; the fixture
 * supplies just the program-wide buffers. Formatted text is returned in one shared scratch buffer,
 * so a later call overwrites an earlier result. Steps that close a box are queued before the call
 * that shows it, as that call blocks until the box is gone.
 */
#include "shell/warnings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/api.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "shell/program_buffers.h"
#include "shell_fixture.h"
#include "support/modal_answers.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

class Warnings : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_program_values();
        ASSERT_TRUE(allocate_program_buffers());
    }
    void TearDown() override { free_program_buffers(); }

    TestUser user;
    ModalAnswers answers{user};
};

// Numbers for %d are cut to 16 bits and read as signed, so 65535 gives -1, while %ld keeps
// 16000000 whole. Unknown codes and a lone % at the end are copied as they stand, and a null text
// counts as empty.
TEST_F(Warnings, FormatMessageKnowsTextsAndSixteenBitNumbers) {
    struct Case {
        // A std::string rather than a pointer: all the calls write to the same buffer, so pointers
        // would all show the last text.
        std::string result;
        const char* expected;
    } cases[] = {
        {format_message("%s>> %s\r\n", ";", "say hi"), ";>> say hi\r\n"},
        {format_message("%d,%d,%d,%d", 80, -60, 65535, 32768), "80,-60,-1,-32768"},
        {format_message("%ld,%ld,%d", LONG{16000000}, LONG{-70000}, 7), "16000000,-70000,7"},
        {format_message("100%% %q %"), "100% %q %"},
        {format_message("[%s]", static_cast<const char*>(nullptr)), "[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected);
    }
}

// A result longer than the scratch buffer is cut to it, also when it is made from the buffer.
TEST_F(Warnings, FormatMessageNeverPassesTheScratchBuffer) {
    const std::string huge(SCRATCH_BUFFER_SIZE + 100, 'x');
    LPCSTR result = format_message("<%s><%s>", huge.c_str(), "end");
    EXPECT_EQ(result, scratchBuffer);
    // One byte is kept for the terminating zero; the long text fills the rest, so "end" is never
    // reached.
    EXPECT_EQ(std::strlen(result), SCRATCH_BUFFER_SIZE - 1);
    EXPECT_EQ(result[0], '<');

    format_message("%s", "abc");
    EXPECT_STREQ(format_message("%s-%s", scratchBuffer, scratchBuffer), "abc-abc");
}

// The number shown is the Winsock code less 10000: a refused connection shows 61.
TEST_F(Warnings, BoxesShowCaptionAndTextWithNoOwner) {
    // A visible window that could have been taken as owner; a modal box owned by it would disable
    // it.
    HWND main = CreateWindow("STATIC", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0,
                             0, zirt::platform::program_instance(), nullptr);
    answers.then(acknowledge_box("Winsock", "connect - Winsock Error: 61"))
        .then([main](TestUser& u) {
            HWND box = FindWindow("#32770", "Caption");
            EXPECT_EQ(GetWindow(box, GW_OWNER), 0);
            EXPECT_TRUE(IsWindowEnabled(main));
            acknowledge_box("Caption", "The text")(u);
        });
    WSASetLastError(WSAECONNREFUSED);
    show_winsock_error("connect");
    show_warning("Caption", "The text");
}

TEST_F(Warnings, FreeGlobalBlockTakesZeroAndFreesALockedBlock) {
    unsigned blocks = zirt::platform::live_global_blocks();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    ASSERT_NE(GlobalLock(block), nullptr);
    free_global_block(block);
    free_global_block(0);
    EXPECT_EQ(zirt::platform::live_global_blocks(), blocks);
}

}  // namespace
}  // namespace zirt::testing
