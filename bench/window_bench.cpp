// The window layer on the receive path: PeekMessage on an empty queue (called five times per
// received line) and the output pane's append with its trimming, through the EDIT control's
// messages as the program sends them, with and without a host's colours; drawing the pane; and a
// find through the largest scrollback.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/user/controls.h"

#include "platform/display/headless_backend.h"
#include "platform/kernel/instances.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/test_seams.h"
#include "platform/user/windows.h"

namespace {

void BM_PeekMessageEmptyQueue(benchmark::State& state) {
    zirt::display::HeadlessBackend screen({80, 24});
    zirt::display::set_backend(&screen);
    HWND window = CreateWindow("STATIC", "idle", WS_POPUP | WS_VISIBLE, 0, 0, 90, 32, 0, 0,
                               zirt::platform::program_instance(), nullptr);
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    }
    DestroyWindow(window);
    zirt::display::set_backend(nullptr);
}
BENCHMARK(BM_PeekMessageEmptyQueue);

void BM_PostAndPeek(benchmark::State& state) {
    HWND window = CreateWindow("STATIC", "busy", WS_POPUP, 0, 0, 90, 32, 0, 0,
                               zirt::platform::program_instance(), nullptr);
    MSG msg{};
    for (auto _ : state) {
        PostMessage(window, WM_USER, 0, 0);
        benchmark::DoNotOptimize(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    }
    DestroyWindow(window);
}
BENCHMARK(BM_PostAndPeek);

// The output pane of an 80 x 24 session: 78 x 16 cells of text in a 64768-byte block.
struct OutputPane {
    HGLOBAL heap = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64768);
    HWND frame = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 80 * 9, 24 * 16, 0, 0,
                              zirt::platform::program_instance(), nullptr);
    HWND pane = CreateWindow(
        "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
        0, 0, 80 * 9, 18 * 16, frame, static_cast<HMENU>(220), heap, nullptr);
    ~OutputPane() {
        DestroyWindow(frame);
        GlobalFree(heap);
    }

    // What the receive path does for one display chunk: one trim of about 10000 characters when
    // the pane holds more than 20000, then the append. For 32 KB chunks one trim is not enough to
    // make room in the 64768-byte block, so `trimUntilShort` repeats it: the figure is then the
    // cost of the append itself rather than of a refusal.
    // With runs, the host's colours follow the append as the receive path sends them.
    void show(const char* text, bool trimUntilShort = false,
              const std::vector<EditStyleRun>& runs = {}) {
        int n = GetWindowTextLength(pane);
        while (n > 20000) {
            LRESULT line = SendMessage(pane, EM_LINEFROMCHAR, 10000, 0);
            LRESULT index = SendMessage(pane, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
            SendMessage(pane, EM_SETSEL, 1, MAKELPARAM(0, static_cast<WORD>(index)));
            SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
            n = GetWindowTextLength(pane);
            if (!trimUntilShort) {
                break;
            }
        }
        SendMessage(pane, EM_SETSEL, 1, MAKELPARAM(static_cast<WORD>(n), static_cast<WORD>(n + 1)));
        SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
        if (!runs.empty()) {
            const auto length = static_cast<LONG>(std::strlen(text));
            EditStyleRuns request{n, n + length, runs.data(), static_cast<WORD>(runs.size())};
            SendMessage(pane, EM_SETSTYLERUNS, 0, reinterpret_cast<LPARAM>(&request));
        }
    }
};

// A room name in green on the first line of every three, its exits in cyan on the second.
std::vector<EditStyleRun> game_runs(int lines) {
    std::vector<EditStyleRun> runs;
    for (int i = 0; i < lines; ++i) {
        const auto at = static_cast<WORD>(i * 80);
        if (i % 3 == 0) {
            runs.push_back({at, text_foreground(TEXT_GREEN) | TS_BOLD});
            runs.push_back({static_cast<WORD>(at + 78), TS_DEFAULT});
        } else if (i % 3 == 1) {
            runs.push_back({static_cast<WORD>(at + 7), text_foreground(TEXT_CYAN)});
            runs.push_back({static_cast<WORD>(at + 78), TS_DEFAULT});
        }
    }
    return runs;
}

std::string game_line(int i) {
    std::string line =
        "The goblin hits you with a rusty dagger for " + std::to_string(i % 97) + " damage.";
    line.resize(78, '.');
    return line + "\r\n";
}

void BM_OutputPaneAppendLine(benchmark::State& state) {
    OutputPane output;
    std::string line = game_line(1);
    for (int i = 0; i < 400; ++i) {
        output.show(line.c_str());
    }
    for (auto _ : state) {
        output.show(line.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_OutputPaneAppendLine);

// Arg 1: with the colours of game_runs.
void BM_OutputPaneAppendChunk(benchmark::State& state) {
    OutputPane output;
    std::string chunk;
    int lines = 0;
    for (; chunk.size() + 80 <= 32767; ++lines) {
        chunk += game_line(lines);
    }
    const std::vector<EditStyleRun> runs =
        state.range(0) != 0 ? game_runs(lines) : std::vector<EditStyleRun>{};
    for (auto _ : state) {
        output.show(chunk.c_str(), true, runs);
    }
    if (GetWindowTextLength(output.pane) < static_cast<int>(chunk.size())) {
        state.SkipWithError("the pane refused the chunk");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_OutputPaneAppendChunk)->ArgName("styled")->Arg(0)->Arg(1);

// Drawing a full pane (78 x 16 cells of text) on the screen, plain or in the colours of
// game_runs: at most 60 times a second, never once per message.
void BM_PaintOutputPane(benchmark::State& state) {
    zirt::display::HeadlessBackend screen({80, 24});
    zirt::display::set_backend(&screen);
    {
        OutputPane output;
        std::string text;
        for (int i = 0; i < 40; ++i) {
            text += game_line(i);
        }
        const std::vector<EditStyleRun> runs =
            state.range(0) != 0 ? game_runs(40) : std::vector<EditStyleRun>{};
        output.show(text.c_str(), false, runs);
        for (auto _ : state) {
            InvalidateRect(output.pane, nullptr, FALSE);
            benchmark::DoNotOptimize(&zirt::platform::draw_screen_now());
        }
    }
    zirt::display::set_backend(nullptr);
}
BENCHMARK(BM_PaintOutputPane)->ArgName("styled")->Arg(0)->Arg(1);

// Find in a pane of the largest scrollback (16 M characters), for a word that is not there: the
// whole text is looked through, with letter case (the string's search) or without it.
void BM_FindInLargestScrollback(benchmark::State& state) {
    OutputPane output;
    SendMessage(output.pane, EM_EXLIMITTEXT, 0, 16000000 + 32768);
    std::string text;
    for (int i = 0; text.size() + 80 <= 16000000; ++i) {
        text += game_line(i);
    }
    SendMessage(output.pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const WPARAM flags = state.range(0) != 0 ? EDIT_FIND_MATCHCASE : 0;
    for (auto _ : state) {
        EditFindText find{0, "troll"};
        benchmark::DoNotOptimize(SendMessage(output.pane, EM_EXFINDTEXT, flags | EDIT_FIND_DOWN,
                                             reinterpret_cast<LPARAM>(&find)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindInLargestScrollback)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
