// Twenty sessions in one program, each flooded at once by its own loopback host (CR LF lines of
// 80 bytes, a colour change every fourth line, telnet and colour decoding on, a session log each
// and the program-wide log open). It measures what a player with many characters open needs:
//   fair share  the time until the first session had shown its whole stream over the time until
//               the last one had; each session's throughput is its stream over that time, so
//               this is the lowest throughput over the highest (at least 0.5 is the target)
//   key ms      the longest a key typed during the flood waited before the input pane had it
//               (seen at the next change of an output pane, so up to a chunk's work late), and
//               the median wait
//   whole logs  the sessions whose log holds their host's whole stream (all twenty, or text was
//   lost) heap MiB    the most heap the sessions held at once (their queues, panes and chunks),
//   over
//               what the program held before they were made; rss MiB: the process's peak
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_program.h"
#include "platform/api.h"
#include "platform/display/headless_backend.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/loopback_peer.h"
#include "support/test_session_window.h"

namespace {

using zirt::testing::LoopbackListener;
using zirt::testing::LoopbackPeer;
using Clock = std::chrono::steady_clock;

constexpr int SESSIONS = 20;
constexpr size_t LINE_BYTES = 80;

struct Program : zirt::bench::BenchProgram {
    Program() : BenchProgram({120, 40}) {}
};

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// While the flood runs: a key typed now and then (another once the last has reached the input
// pane that has the focus), the wait of each, and the most heap in use.
struct Watch {
    zirt::display::HeadlessBackend* screen = nullptr;
    size_t heapPeak = 0;
    bool keyWaiting = false;
    Clock::time_point typedAt;
    int typedLength = 0;
    int changesSinceKey = 0;
    std::vector<double> keyWaits;
    int keysTyped = 0;

    void on_output() {
        heapPeak = std::max(heapPeak, mallinfo2().uordblks);
        HWND focus = GetFocus();
        if (keyWaiting) {
            if (GetWindowTextLength(focus) > typedLength) {
                keyWaiting = false;
                keyWaits.push_back(milliseconds(Clock::now() - typedAt));
            }
            return;
        }
        if (++changesSinceKey >= 20 && focus != 0) {
            changesSinceKey = 0;
            typedLength = GetWindowTextLength(focus);
            typedAt = Clock::now();
            keyWaiting = true;
            ++keysTyped;
            screen->push_key({'X', false, 0, "x"});
        }
    }
};

void BM_TwentySessionsFlooded(benchmark::State& state) {
    Program program;
    LoopbackListener listener(SESSIONS);
    requestPortNumber = listener.port();
    const std::string stream =
        zirt::bench::game_stream(static_cast<size_t>(state.range(0)) * 1000 * 1000, false);
    size_t shownBytes = stream.size();
    for (const char* sequence : {"\x1b[1;33m", "\x1b[0m"}) {
        for (size_t at = stream.find(sequence); at != std::string::npos;
             at = stream.find(sequence, at + 1)) {
            shownBytes -= std::strlen(sequence);
        }
    }
    for (auto _ : state) {
        size_t heapBefore = mallinfo2().uordblks;
        Watch watch;
        watch.screen = &program.screen;
        HWND windows[SESSIONS] = {};
        std::vector<LoopbackPeer> hosts;
        for (int i = 0; i < SESSIONS; ++i) {
            windows[i] =
                CreateWindow(zirt::testing::TEST_SESSION_CLASS, "Hero", WS_POPUP | WS_VISIBLE, 0, 0,
                             120 * 9, 40 * 16, 0, 0, hInstance, nullptr);
            Session* session = session_from_window(windows[i]);
            std::string log = program.folder + "/session" + std::to_string(i) + ".log";
            session->logFile = _lcreat(log.c_str(), 0);
            LoopbackPeer host;
            do {
                host = listener.accept();
            } while (!host.valid());
            hosts.push_back(std::move(host));
        }
        globalLogFile = _lcreat((program.folder + "/all.log").c_str(), 0);
        Clock::time_point finished[SESSIONS] = {};
        int closed = 0;
        // A session is done once its host's close has been handled, after all of its text (a close
        // that comes while text waits is handled later).
        auto note_closed = [&] {
            for (int i = 0; i < SESSIONS; ++i) {
                Session* session = session_from_window(windows[i]);
                if (finished[i] == Clock::time_point{} && session != nullptr &&
                    (session->status & STATUS_CLOSING)) {
                    finished[i] = Clock::now();
                    ++closed;
                }
            }
        };
        Clock::time_point lastShown[SESSIONS] = {};
        zirt::testing::onOutputChangeOf = [&](HWND window) {
            auto* at = std::find(std::begin(windows), std::end(windows), window);
            if (at != std::end(windows)) {
                lastShown[at - windows] = Clock::now();
            }
            watch.on_output();
        };
        Clock::time_point start = Clock::now();
        std::vector<std::thread> writers;
        for (LoopbackPeer& host : hosts) {
            writers.emplace_back([&host, &stream] {
                constexpr size_t BLOCK = (32767 / LINE_BYTES) * LINE_BYTES;
                for (size_t at = 0; at < stream.size(); at += BLOCK) {
                    host.write_all(stream.data() + at, std::min(BLOCK, stream.size() - at));
                }
                host.close();
            });
        }
        MSG msg{};
        while (closed < SESSIONS && GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            note_closed();
        }
        for (std::thread& writer : writers) {
            writer.join();
        }
        zirt::testing::onOutputChangeOf = nullptr;
        _lclose(globalLogFile);
        globalLogFile = 0;
        for (HWND window : windows) {
            DestroyWindow(window);
        }
        // Nothing may be lost on the way: each session log holds its host's whole stream, less
        // the colour sequences that the decoder took out of the text.
        int whole = 0;
        for (int i = 0; i < SESSIONS; ++i) {
            std::string log = program.folder + "/session" + std::to_string(i) + ".log";
            whole += std::filesystem::file_size(log) == shownBytes ? 1 : 0;
        }
        state.counters["whole logs"] = whole;
        double first = milliseconds(*std::min_element(lastShown, lastShown + SESSIONS) - start);
        double last = milliseconds(*std::max_element(lastShown, lastShown + SESSIONS) - start);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["fair share"] = first / last;
        state.counters["first s"] = first / 1000;
        state.counters["last s"] = last / 1000;
        std::vector<double>& waits = watch.keyWaits;
        std::sort(waits.begin(), waits.end());
        state.counters["key ms"] = waits.empty() ? 0 : waits.back();
        state.counters["key median ms"] = waits.empty() ? 0 : waits[waits.size() / 2];
        state.counters["keys"] = watch.keysTyped;
        state.counters["heap MiB"] =
            static_cast<double>(watch.heapPeak - std::min(watch.heapPeak, heapBefore)) / 1048576;
        state.counters["rss MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SESSIONS *
                            static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_TwentySessionsFlooded)
    ->ArgName("MB")
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
