// The terminal input decoder on random bytes, as if typed or pasted: fed in random pieces between
// random ticks of the clock and quiet moments. The same bytes fed one at a time must give the same
// events (the decoder holds a cut sequence until its rest comes), and no paste may pass its bound.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_input.h"
#include "platform/user/input.h"

namespace {

using zirt::display::InputEvent;
using zirt::display::KeyEvent;
using zirt::terminal::TerminalInput;

// Sequences a terminal description might name, as the backend adds them.
void add_described_keys(TerminalInput& input) {
    input.add_key("\x1bOP", KeyEvent{VK_F1, false, 0, {}});
    input.add_key("\x1b[15~", KeyEvent{VK_F1 + 4, false, 0, {}});
    input.add_key("\x1b[1~", KeyEvent{VK_HOME, true, 0, {}});
    input.add_key("\x1b[[A", KeyEvent{VK_F1, false, 0, {}});
    input.add_key("\x1bOM", KeyEvent{VK_RETURN, false, 0, "\r"});
}

struct Step {
    enum Kind { Feed, Tick, Flush } kind;
    std::string bytes;
    DWORD advance = 0;
};

std::string describe(const InputEvent& e) {
    char head[96];
    std::snprintf(head, sizeof head, "%d key %d/%d/%d mouse %d/%d/%d/%d/%d size %dx%d ",
                  static_cast<int>(e.kind), e.key.virtualKey, e.key.extended, e.key.modifiers,
                  static_cast<int>(e.mouse.action), static_cast<int>(e.mouse.button),
                  e.mouse.column, e.mouse.row, e.mouse.modifiers, e.size.columns, e.size.rows);
    std::string text = head + e.key.text + "|" + e.pasted + "|";
    for (const std::string& path : e.drop.paths) {
        text += path + "|";
    }
    return text;
}

// Runs the steps, each feed in one piece or a byte at a time; the events as text, one a line.
std::string run(const std::vector<Step>& steps, bool described, bool bytewise) {
    TerminalInput input;
    if (described) {
        add_described_keys(input);
    }
    std::vector<InputEvent> events;
    DWORD now = 0;
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Feed:
                if (bytewise) {
                    for (char c : step.bytes) {
                        input.feed(std::string_view(&c, 1), events);
                    }
                } else {
                    input.feed(step.bytes, events);
                }
                break;
            case Step::Tick:
                now += step.advance;
                input.tick(now, events);
                break;
            case Step::Flush:
                input.flush(events);
                break;
        }
    }
    input.flush(events);
    std::string all;
    for (const InputEvent& e : events) {
        if (e.pasted.size() > TerminalInput::LARGEST_PASTE) {
            std::fprintf(stderr, "a paste of %zu bytes\n", e.pasted.size());
            std::abort();
        }
        all += describe(e) + "\n";
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    bool described = provider.ConsumeBool();
    std::vector<Step> steps;
    while (provider.remaining_bytes() > 0) {
        switch (provider.ConsumeIntegralInRange(0, 7)) {
            case 6:
                steps.push_back({Step::Tick, {}, provider.ConsumeIntegralInRange<DWORD>(0, 2500)});
                break;
            case 7:
                steps.push_back({Step::Flush, {}, 0});
                break;
            default: {
                // The backend feeds what a read gave, never nothing: an empty feed would tell the
                // decoder that bytes came now.
                std::string bytes = provider.ConsumeRandomLengthString(4096);
                if (!bytes.empty()) {
                    steps.push_back({Step::Feed, std::move(bytes), 0});
                }
                break;
            }
        }
    }
    std::string whole = run(steps, described, false);
    std::string bytewise = run(steps, described, true);
    if (whole != bytewise) {
        std::fprintf(stderr, "events differ by the pieces the bytes came in:\n%s---\n%s",
                     whole.c_str(), bytewise.c_str());
        std::abort();
    }
    return 0;
}
