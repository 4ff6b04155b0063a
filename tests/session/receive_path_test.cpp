#include <gtest/gtest.h>

#include <string>

#include "platform/api.h"
#include "session/receive_path.h"
#include "session/send_path.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"
#include "support/session_harness.h"
#include "support/test_session_window.h"

namespace zirt::testing {
namespace {

class ReceivePath : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        harness.connect();
    }
    SessionHarness harness;
};

TEST_F(ReceivePath, CrLfHostChunksAreShownWhole) {
    harness.host_sends("Welcome!\r\nName: ");
    EXPECT_EQ(harness.output_text(), "Welcome!\r\nName: ");
    EXPECT_EQ(harness.session()->mode & (MODE_LINE_ENDING_DECIDED | MODE_BARE_LF_HOST),
              MODE_LINE_ENDING_DECIDED);
    harness.host_sends("ok\r\n");
    EXPECT_EQ(harness.output_text(), "Welcome!\r\nName: ok\r\n");
}

// Bare-LF hosts have their lines shown one by one with CR LF added; the splitting rules show in
// what the pane gets.
TEST_F(ReceivePath, BareLfHostLinesAreSplitAndShownWithCrLf) {
    harness.host_sends("one\ntwo\n\nthree\n\rfour\r\rfive");
    EXPECT_TRUE(harness.session()->mode & MODE_BARE_LF_HOST);
    EXPECT_EQ(harness.output_text(), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
}

// A bare-LF host's read goes into the pane in one append when nothing could look at the pane
// between its lines; a key taken between two lines finds the lines before it shown, and its echo
// stands between them.
TEST_F(ReceivePath, BareLfLinesAreShownTogetherUnlessSomethingComesBetween) {
    int changes = 0;
    onOutputChange = [&] { ++changes; };
    harness.host_sends("one\ntwo\nthree\n");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(harness.output_text(), "one\r\ntwo\r\nthree\r\n");
    // A line typed as the read comes, taken by the first line's pump.
    WNDCLASS info{};
    info.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_USER) {
            send_line(reinterpret_cast<Session*>(lParam), "hi", nullptr);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    info.lpszClassName = "TYPIST";
    RegisterClass(&info);
    HWND typist = CreateWindow("TYPIST", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    onSocketEvent = [&](HWND, WORD event) {
        if (event == FD_READ) {
            PostMessage(typist, WM_USER, 0, reinterpret_cast<LPARAM>(harness.session()));
        }
    };
    harness.host_sends("four\nfive\n");
    EXPECT_EQ(harness.output_text(), "one\r\ntwo\r\nthree\r\nfour\r\nHero>> hi\r\nfive\r\n");
    EXPECT_EQ(harness.host_received(), "hi\r\n");
    DestroyWindow(typist);
}

TEST_F(ReceivePath, FirstChunkWithoutLfDecidesForCrLfUntilAChunkStartsWithLf) {
    harness.host_sends("login: ");
    EXPECT_FALSE(harness.session()->mode & MODE_BARE_LF_HOST);
    harness.host_sends("\nfrom now on\nbare");
    EXPECT_TRUE(harness.session()->mode & MODE_BARE_LF_HOST);
    // The leading LF ends the prompt's line (an empty line of this chunk, shown as CR LF).
    EXPECT_EQ(harness.output_text(), "login: \r\nfrom now on\r\nbare\r\n");
}

// A read that ends between CR and LF must not turn a CR LF host into a bare-LF host.
TEST_F(ReceivePath, ALfCompletingACrFromThePreviousChunkKeepsTheHostCrLf) {
    harness.host_sends("one\r\ntwo\r");
    harness.host_sends("\nthree\r\n");
    EXPECT_FALSE(harness.session()->mode & MODE_BARE_LF_HOST);
    EXPECT_EQ(harness.output_text(), "one\r\ntwo\r\nthree\r\n");
}

// NUL bytes are dropped as they arrive (telnet hosts send CR NUL for a bare CR): what follows
// them reaches the pane and the logs.
TEST_F(ReceivePath, NulBytesAreDroppedAndWhatFollowsThemIsKept) {
    Session* session = harness.session();
    session->logFile = _lcreat("session.log", 0);
    const char bytes[] = "ab\0cd\r\nef\r\0gh\r\n\0";
    harness.host_sends(std::string(bytes, sizeof bytes - 1));
    _lclose(session->logFile);
    session->logFile = 0;
    EXPECT_EQ(harness.output_text(), "abcd\r\nef\rgh\r\n");
    EXPECT_EQ(read_file("session.log"), "abcd\r\nef\rgh\r\n");
}

TEST_F(ReceivePath, TrimmingKeepsWholeLinesFromAbout10000CharactersOn) {
    std::string line(98, 'x');
    line += "\r\n";
    std::string text;
    while (text.size() < 20000) {
        text += line;
    }
    harness.host_sends(text);  // exactly 20000: no trim before the next append
    ASSERT_EQ(harness.output_text().size(), 20000u);
    harness.host_sends("a\r\n");
    EXPECT_EQ(harness.output_text().size(), 20003u);
    harness.host_sends("b\r\n");  // over 20000: the lines before the one holding 10000 go
    EXPECT_EQ(harness.output_text().size(), 20006u - 10000u);
    EXPECT_EQ(harness.output_text().substr(harness.output_text().size() - 6), "a\r\nb\r\n");
}

TEST_F(ReceivePath, APaneWithoutLineBreakBefore10000IsNotTrimmed) {
    harness.host_sends(std::string(20001, 'y'));
    harness.host_sends("\r\nz");
    EXPECT_EQ(harness.output_text().size(), 20004u);
}

// A scrollback setting past what the 16-bit EDIT messages address: the same rule at its size.
class LargeScrollback : public ::testing::Test {
  protected:
    void SetUp() override {
        scrollback = 1000000;
        ASSERT_TRUE(harness.open());
        harness.connect();
    }
    void TearDown() override { scrollback = DEFAULT_SCROLLBACK; }
    // Lines of 50 bytes, numbered from `first`, in reads of 600 lines.
    void host_sends_lines(int first, int count) {
        std::string block;
        for (int i = first; i < first + count; ++i) {
            block += line(i);
            if (block.size() >= 30000 || i + 1 == first + count) {
                harness.host_sends(block);
                block.clear();
            }
        }
    }
    static std::string line(int number) {
        std::string text = "line " + std::to_string(number) + " ";
        text.resize(48, '.');
        return text + "\r\n";
    }
    LRESULT first_visible_line() {
        return SendMessage(harness.session()->hwndOutput, EM_GETFIRSTVISIBLELINE, 0, 0);
    }
    SessionHarness harness;
};

TEST_F(LargeScrollback, ThePaneKeepsTheScrollbackAndTrimsToHalfAtALineStart) {
    host_sends_lines(0, 20000);  // exactly 1000000: no trim before the next append
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        expected += line(i);
    }
    std::string shown = harness.output_text();
    ASSERT_EQ(shown.size(), expected.size());
    ASSERT_TRUE(shown == expected);
    host_sends_lines(20000, 1);
    EXPECT_EQ(harness.output_text().size(), 1000050u);
    host_sends_lines(20001, 1);  // over 1000000: the lines before the one holding 500000 go
    shown = harness.output_text();
    ASSERT_EQ(shown.size(), 500100u);
    EXPECT_EQ(shown.substr(0, 50), line(10000));
    EXPECT_EQ(shown.substr(shown.size() - 100), line(20000) + line(20001));
    EXPECT_EQ(SendMessage(harness.session()->hwndOutput, EM_GETLINECOUNT, 0, 0), 10003);

    // Character 500000 in the middle of a line: that line stays whole.
    SetWindowText(harness.session()->hwndOutput, "");
    harness.host_sends(std::string(23, 'p') + "\r\n");
    host_sends_lines(0, 20200);
    ASSERT_EQ(harness.output_text().size(), 1010025u);
    host_sends_lines(30000, 1);
    shown = harness.output_text();
    EXPECT_EQ(shown.size(), 1010075u - 499975u);
    EXPECT_EQ(shown.substr(0, 50), line(9999));
    EXPECT_EQ(shown.substr(shown.size() - 50), line(30000));
}

TEST_F(LargeScrollback, ThePaneStillScrolls) {
    host_sends_lines(0, 6000);  // 300000 characters
    HWND pane = harness.session()->hwndOutput;
    LRESULT bottom = first_visible_line();
    EXPECT_GT(bottom, 5980);  // the view follows the end
    RECT area{};
    GetWindowRect(pane, &area);
    int column = static_cast<int>(area.left / 9) + 2;
    int row = static_cast<int>(area.top / 16) + 2;
    harness.user().wheel(column, row, true);
    EXPECT_EQ(first_visible_line(), bottom - 3);
    SendMessage(pane, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_LT(first_visible_line(), bottom - 3);
    // The top of the text, far past 64 KB from the end, comes into view by its position.
    EditRange top{60, 60};
    SendMessage(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&top));
    EXPECT_EQ(first_visible_line(), 1);
    harness.run();
    EXPECT_NE(harness.user().screen().find("line 1 ....."), std::string::npos)
        << harness.user().screen();
    harness.user().wheel(column, row, false);
    EXPECT_EQ(first_visible_line(), 4);
}

TEST_F(ReceivePath, LargeChunksAreNeverDroppedForWantOfRoom) {
    std::string line(78, 'q');
    line += "\r\n";
    std::string chunk;
    while (chunk.size() + line.size() <= 32000) {
        chunk += line;
    }
    for (int i = 0; i < 6; ++i) {
        harness.host_sends(chunk + "#" + std::to_string(i) + "\r\n");
    }
    std::string shown = harness.output_text();
    EXPECT_NE(shown.find("#5\r\n"), std::string::npos);
    EXPECT_LE(shown.size(), 64768u);
}

TEST_F(ReceivePath, LogsGetExactlyWhatThePaneGetsInOrder) {
    Session* session = harness.session();
    session->logFile = _lcreat("session.log", 0);
    globalLogFile = _lcreat("all.log", 0);
    harness.host_sends("first\r\nsecond\r\n");
    _lclose(session->logFile);
    session->logFile = 0;
    _lclose(globalLogFile);
    globalLogFile = 0;
    EXPECT_EQ(read_file("session.log"), harness.output_text());
    EXPECT_EQ(read_file("all.log"), harness.output_text());
}

TEST_F(ReceivePath, DisplayIsHeldWhileTheOutputPaneHasTheFocus) {
    Session* session = harness.session();
    SetFocus(session->hwndOutput);
    harness.host_sends("held\r\n");
    EXPECT_EQ(harness.output_text(), "");
    SetFocus(session->hwndInput);
    EXPECT_EQ(harness.output_text(), "held\r\n");
}

TEST_F(ReceivePath, The53rdTextMovesTheFocusAndShowsEverythingInOrder) {
    Session* session = harness.session();
    SetFocus(session->hwndOutput);
    std::string expected;
    for (int i = 1; i <= 53; ++i) {
        std::string text = "text " + std::to_string(i) + "\r\n";
        display_text(session, text.c_str(), false);
        expected += text;
        if (i == 52) {
            EXPECT_EQ(harness.output_text(), "");
        }
    }
    EXPECT_EQ(GetFocus(), session->hwndInput);
    EXPECT_EQ(harness.output_text(), expected);
}

TEST_F(ReceivePath, EmptyTextIsNeverQueued) {
    Session* session = harness.session();
    display_text(session, "", false);
    EXPECT_EQ(session->displayQueue, nullptr);
    harness.host_sends(std::string("\0\0", 2));  // a read of nothing but NUL bytes
    harness.host_sends("visible\r\n");
    EXPECT_EQ(harness.output_text(), "visible\r\n");
}

TEST_F(ReceivePath, ATextLongerThanAChunkIsSpreadOverChunksInOrder) {
    std::string big(70000, 'L');
    big[0] = 'F';
    big.back() = 'E';
    Session* session = harness.session();
    SendMessage(session->hwndOutput, EM_LIMITTEXT, 0, 0);
    display_text(session, big.c_str(), true);
    std::string shown = harness.output_text();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "E\r\n");
}

// A text spread over two chunks whose second piece gets no memory: the first piece is shown at
// once all the same. Before the session is connected there is no retry with the focus moved.
TEST(ReceivePathUnconnected, PiecesQueuedBeforeAFailedOneAreShown) {
    SessionHarness harness;
    debugMode = 1;   // no connection is made
    echo_sends = 0;  // nor is its notice shown
    ASSERT_TRUE(harness.open());
    debugMode = 0;
    Session* session = harness.session();
    ASSERT_EQ(session->status | session->mode, 0);
    SendMessage(session->hwndOutput, EM_LIMITTEXT, 0, 0);
    std::string big(40000, 'L');
    zirt::platform::fail_nth_global_alloc(2);
    display_text(session, big.c_str(), false);
    EXPECT_EQ(harness.output_text(), big.substr(0, CHUNK_TEXT_SIZE - 1));
    EXPECT_EQ(session->displayQueue, nullptr);
}

int mdiDestroys = 0;

LRESULT mdi_recorder_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MDIDESTROY) {
        ++mdiDestroys;
        DestroyWindow(static_cast<HWND>(wParam));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The session window is closed while the "Read failure" box is open: nothing is posted afterwards
// for the window that is gone.
TEST_F(ReceivePath, AfterTheReadFailureBoxAClosedSessionIsLeftAlone) {
    WNDCLASS info{};
    info.lpfnWndProc = mdi_recorder_proc;
    info.lpszClassName = "TEST_MDI_RECORDER";
    RegisterClass(&info);
    HWND mdi = CreateWindow("TEST_MDI_RECORDER", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    hwndMDIClient = mdi;
    mdiDestroys = 0;
    Session* session = harness.session();
    auto socket = static_cast<SOCKET>(session->socket);
    // Only the read is to fail here: the session is not told of the reset's FD_CLOSE, whose own
    // box would come up over this one.
    WSAAsyncSelect(socket, harness.window(), SOCKET_NOTIFICATION, FD_READ);
    harness.host_resets();
    char byte = 0;
    for (int tries = 0; tries < 1000000 && recv(socket, &byte, 1, MSG_PEEK) == SOCKET_ERROR &&
                        WSAGetLastError() == WSAEWOULDBLOCK;
         ++tries) {
    }
    ASSERT_EQ(WSAGetLastError(), WSAECONNRESET);  // the next read fails
    std::string screen;
    ModalAnswers answers(harness.user());
    answers.then([&](TestUser& user) {
        screen = user.screen();
        DestroyWindow(harness.window());
        user.queue_press(VK_RETURN);
    });
    read_socket_data(session, socket);
    harness.run();
    EXPECT_NE(screen.find("Read failure - Winsock Error: 54"), std::string::npos) << screen;
    EXPECT_EQ(mdiDestroys, 0);
    hwndMDIClient = 0;
    DestroyWindow(mdi);
}

// With the receive queue full (a drain waiting further up the stack), received data stays with
// the socket; once the drain has made room, reading resumes by itself.
TEST_F(ReceivePath, AFullReceiveQueueResumesReadingOnceDrained) {
    Session* session = harness.session();
    session->mode |= MODE_RECEIVE_DRAIN;  // as if a drain were running further up the stack
    for (int i = 0; i < 60; ++i) {
        harness.host_sends("line " + std::to_string(i) + "\r\n");
    }
    EXPECT_EQ(session->readDeferred, 1);
    session->mode &= static_cast<BYTE>(~MODE_RECEIVE_DRAIN);
    drain_receive_queue(session);
    harness.run();
    std::string shown = harness.output_text();
    EXPECT_NE(shown.find("line 0\r\n"), std::string::npos);
    EXPECT_NE(shown.find("line 59\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zirt::testing
