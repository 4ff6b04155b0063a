// Sessions flooded at once take turns: text that comes for one session while another works through
// its lines waits until that drain has ended, then is shown whole and in order; a session waiting
// for its turn reads only a little ahead; a host's close waits for the text before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"
#include "session/receive_path.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "support/modal_answers.h"
#include "support/session_harness.h"
#include "support/test_session_window.h"

namespace zirt::testing {
namespace {

std::string numbered_lines(const char* name, int count, const char* ending) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += name + std::to_string(i) + ending;
    }
    return text;
}

int queued_chunks(const Session* session) {
    int count = 0;
    for (const TextChunk* chunk = session->receiveQueue; chunk != nullptr; chunk = chunk->next) {
        ++count;
    }
    return count;
}

// A message for the next line pump of a drain to dispatch: the lines gathered until then are shown
// first, so that an output change marks where the drain is. Posted when "a"'s text is read, the
// drain's first line shows at once.
void nudge() {
    PostMessage(0, WM_NULL, 0, 0);
}

// The harness's session ("a", a bare-LF host, so that every line gets its pump) and a second
// one ("b") with a host of its own. Every change of either output pane is recorded in order.
class DrainTurns : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        harness.connect();
        harness.host_sends("first\n");
        requestPortNumber = otherListener.port();
        other = CreateWindow(TEST_SESSION_CLASS, "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             80 * 9, 24 * 16, 0, 0, hInstance, nullptr);
        ASSERT_NE(session_from_window(other), nullptr);
        ASSERT_TRUE(pump_until(
            [&] {
                return (session_from_window(other)->status & STATUS_CONNECTED) && otherHost.valid();
            },
            [&] {
                otherHost = otherListener.accept();
                return otherHost.valid();
            }));
        onSocketEvent = [&](HWND window, WORD event) {
            if (window == harness.window() && event == FD_READ) {
                nudge();
            }
        };
        onOutputChangeOf = [&](HWND window) {
            changes.push_back(window == other ? 'b' : 'a');
            if (onChange) {
                onChange(window);
            }
        };
    }
    void TearDown() override {
        onOutputChangeOf = nullptr;
        onSocketEvent = nullptr;
        if (IsWindow(other)) {
            DestroyWindow(other);
        }
    }
    std::string other_output() const {
        HWND pane = session_from_window(other)->hwndOutput;
        std::string text(static_cast<size_t>(GetWindowTextLength(pane)) + 1, '\0');
        text.resize(
            static_cast<size_t>(GetWindowText(pane, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    SessionHarness harness;
    MdiClientStandIn mdiClient;
    LoopbackListener otherListener;
    LoopbackPeer otherHost;
    HWND other = 0;
    std::string changes;
    std::function<void(HWND)> onChange;
};

TEST_F(DrainTurns, AnotherSessionsTextWaitsUntilTheLinesBeforeItAreDone) {
    // Once "a" is at its first line, "b" gets text; "a"'s line pumps see it come.
    bool aWasDoneBeforeB = false;
    onChange = [&](HWND window) {
        if (window != other && changes == "a") {
            otherHost.write_some("b1\r\nb2\r\n");
        }
        if (window == other && changes.back() == 'b' && changes.find('b') == changes.size() - 1) {
            aWasDoneBeforeB = harness.output_text().find("a300\r\n") != std::string::npos;
        }
    };
    harness.host_sends(numbered_lines("a", 300, "\n"));
    harness.run();
    EXPECT_TRUE(aWasDoneBeforeB);
    EXPECT_EQ(changes.find('b'), changes.size() - 1);
    EXPECT_GT(changes.size(), 2U);  // "a" was shown while "b"'s text waited
    EXPECT_EQ(other_output(), "b1\r\nb2\r\n");
}

TEST_F(DrainTurns, ASessionWaitingForItsTurnReadsOnlyALittleAhead) {
    const std::string flood = numbered_lines("b", 20000, "\r\n");  // about 170 KB: many reads
    size_t written = 0;
    int mostQueued = 0;
    onChange = [&](HWND window) {
        if (window != other) {
            written += otherHost.write_some(std::string_view(flood).substr(written));
            mostQueued = std::max(mostQueued, queued_chunks(session_from_window(other)));
            nudge();  // a change at every line
        }
    };
    harness.host_sends(numbered_lines("a", 2000, "\n"));
    while (written < flood.size()) {
        written += otherHost.write_some(std::string_view(flood).substr(written));
        harness.run();
    }
    harness.run();
    EXPECT_GT(mostQueued, 0);
    EXPECT_LE(mostQueued, 4);
    std::string shown = other_output();
    EXPECT_NE(shown.find("b20000\r\n"), std::string::npos);
}

// The close comes while "b"'s text waits for its turn: all of it is shown before the session
// ends.
TEST_F(DrainTurns, AHostsCloseWaitsForTheTextBeforeIt) {
    onChange = [&](HWND window) {
        if (window != other && changes.size() == 1) {
            otherHost.write_some("b1\r\nb2\r\n");
            otherHost.close();
        }
    };
    std::string shownAtTheEnd;
    ModalAnswers answers(harness.user());
    answers.then([&](TestUser& user) {
        shownAtTheEnd = other_output();
        user.queue_press(VK_RETURN);
    });
    harness.host_sends(numbered_lines("a", 300, "\n"));
    harness.run();
    EXPECT_EQ(shownAtTheEnd, "b1\r\nb2\r\n");
    EXPECT_FALSE(IsWindow(other));
}

}  // namespace
}  // namespace zirt::testing
