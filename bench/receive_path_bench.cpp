// The receive path end to end: a loopback host floods a session with 80-byte lines, which go
// through FD_READ, recv, the telnet and colour decoders, the receive queue, the line splitting with
// its pumps, the display queue, the output pane and both logs. No trigger is armed unless the case
// says so. CR LF hosts get one pane append per chunk; bare-LF hosts one per line. The scrollback
// and the decoders are the program's defaults unless a case says otherwise.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "bench_program.h"
#include "platform/api.h"
#include "platform/display/headless_backend.h"
#include "session/receive_path.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/deflate_bytes.h"
#include "support/loopback_peer.h"
#include "support/test_session_window.h"

namespace {

using zirt::testing::LoopbackListener;
using zirt::testing::LoopbackPeer;

constexpr size_t STREAM_BYTES = 20u * 1000 * 1000;
constexpr size_t LINE_BYTES = 80;

// With `coloured`, as a game host colours its text: every third line is a room name in bold
// green, the next one has its exits in cyan, then a plain line. Every line stays LINE_BYTES long.
std::string stream_of_lines(const char* ending, bool coloured = false) {
    const std::string text = "You hit the goblin. The goblin is bleeding. Exits: north, south, up";
    auto line = [&](const std::string& before, const std::string& after) {
        std::string made = before + text;
        made.resize(LINE_BYTES - std::strlen(ending) - after.size(), '.');
        return made + after + ending;
    };
    const std::string lines[] = {
        coloured ? line("\x1b[1;32m", "\x1b[0m") : line("", ""),
        coloured ? line("Exits: \x1b[36m", "\x1b[0m") : line("", ""),
        line("", ""),
    };
    std::string stream;
    stream.reserve(STREAM_BYTES);
    for (size_t n = 0; stream.size() + LINE_BYTES <= STREAM_BYTES; ++n) {
        stream += lines[n % 3];
    }
    return stream;
}

// As a telnet game host sends it: every 25th line a prompt ended by IAC GA (no line end, the next
// line follows it), every 100th a 255 byte (IAC IAC). Each line is still 80 bytes on the wire.
std::string telnet_stream_of_lines() {
    std::string line = "You hit the goblin. The goblin is bleeding. Exits: north, south, up";
    line.resize(LINE_BYTES - 2, '.');
    line += "\r\n";
    std::string prompt = "<HP:100/100 MV:80/80>";
    prompt.resize(LINE_BYTES - 2, ' ');
    prompt += "\xff\xf9";
    std::string accented = line;
    accented.replace(10, 2, "\xff\xff");
    std::string stream;
    stream.reserve(STREAM_BYTES);
    for (int n = 1; stream.size() + LINE_BYTES <= STREAM_BYTES; ++n) {
        stream += n % 25 == 0 ? prompt : n % 100 == 1 ? accented : line;
    }
    return stream;
}


struct Program : zirt::bench::BenchProgram {
    Program() : BenchProgram({80, 24}) {}
};

// A script file whose 50 triggers (random six-letter words, none in the stream) are all armed by
// "init": every line is then looked at by trigger matching.
std::string write_trigger_script(const std::string& folder) {
    std::string path = folder + "/hero.zrt";
    std::ofstream file(path);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string init = "init=";
    file << "[Triggers]\n";
    for (int i = 0; i < 50; ++i) {
        std::string word;
        for (int n = 0; n < 6; ++n) {
            word += static_cast<char>(letter(random));
        }
        file << "t" << i << "=" << word << ",0\n";
        init += "trigger t" + std::to_string(i) + " fired;";
    }
    file << "[Scripts]\n" << init << "\nfired=note fired\n";
    return path;
}

// `wire`: what the host writes, when it is not the stream itself (a compressed one).
void run_stream(benchmark::State& state, const std::string& stream, bool triggers = false,
                DWORD keep = DEFAULT_SCROLLBACK, const std::string& wire = "") {
    Program program;
    scrollback = keep;
    LoopbackListener listener;
    requestPortNumber = listener.port();
    std::strcpy(requestScript, triggers ? write_trigger_script(program.folder).c_str() : "");
    for (auto _ : state) {
        // Creation connects the session and loads its script.
        HWND window = CreateWindow(zirt::testing::TEST_SESSION_CLASS, "Hero", WS_POPUP | WS_VISIBLE,
                                   0, 0, 80 * 9, 24 * 16, 0, 0, hInstance, nullptr);
        Session* session = session_from_window(window);
        session->logFile = _lcreat((program.folder + "/session.log").c_str(), 0);
        globalLogFile = _lcreat((program.folder + "/all.log").c_str(), 0);
        LoopbackPeer host;
        do {
            host = listener.accept();
        } while (!host.valid());
        zirt::testing::hostClosed = false;
        // A game host writes whole lines; blocks of them that fit one read keep a CR LF host's
        // chunks from being cut between CR and LF (a chunk that starts with LF would make it a
        // bare-LF host from then on).
        const std::string& bytes = wire.empty() ? stream : wire;
        std::thread writer([&host, &bytes] {
            constexpr size_t BLOCK = (32767 / LINE_BYTES) * LINE_BYTES;
            for (size_t at = 0; at < bytes.size(); at += BLOCK) {
                host.write_all(bytes.data() + at, std::min(BLOCK, bytes.size() - at));
            }
            host.close();
        });
        MSG msg{};
        while (!zirt::testing::hostClosed && GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        writer.join();
        _lclose(globalLogFile);
        globalLogFile = 0;
        DestroyWindow(window);
    }
    auto lines = static_cast<int64_t>(stream.size() / LINE_BYTES);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    scrollback = DEFAULT_SCROLLBACK;
}

// What an idle session costs in memory: the heap in use before and after ten connected sessions
// are made, with nothing queued, divided by ten (the output pane's 64768-byte block included).
void BM_IdleSessionMemory(benchmark::State& state) {
    Program program;
    constexpr int SESSIONS = 10;
    LoopbackListener listener(SESSIONS);  // room for every connection, none accepted
    requestPortNumber = listener.port();
    for (auto _ : state) {
        size_t before = mallinfo2().uordblks;
        HWND windows[SESSIONS] = {};
        for (HWND& window : windows) {
            window = CreateWindow(zirt::testing::TEST_SESSION_CLASS, "Hero", WS_POPUP | WS_VISIBLE,
                                  0, 0, 80 * 9, 24 * 16, 0, 0, hInstance, nullptr);
        }
        size_t after = mallinfo2().uordblks;
        state.counters["bytes/session"] = static_cast<double>(after - before) / SESSIONS;
        for (HWND window : windows) {
            DestroyWindow(window);
        }
    }
}
BENCHMARK(BM_IdleSessionMemory)->Iterations(1);

void BM_CrLfHostStream(benchmark::State& state) {
    run_stream(state, stream_of_lines("\r\n"));
}
BENCHMARK(BM_CrLfHostStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CrLfHostStreamWith50Triggers(benchmark::State& state) {
    run_stream(state, stream_of_lines("\r\n"), true);
}
BENCHMARK(BM_CrLfHostStreamWith50Triggers)->Unit(benchmark::kMillisecond)->UseRealTime();

// Colour sequences in every two lines of three, decoded (ansi=1, the default) or shown as they
// come (ansi=0, what the stream cost before colours were decoded).
void BM_CrLfHostColouredStreamWith50Triggers(benchmark::State& state) {
    ansi = static_cast<BYTE>(state.range(0));
    run_stream(state, stream_of_lines("\r\n", true), true);
    ansi = 1;
}
BENCHMARK(BM_CrLfHostColouredStreamWith50Triggers)
    ->ArgName("ansi")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BareLfHostStream(benchmark::State& state) {
    run_stream(state, stream_of_lines("\n"));
}
BENCHMARK(BM_BareLfHostStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both decoders off: the host's bytes as they come, as before there were decoders.
void BM_CrLfHostStreamRaw(benchmark::State& state) {
    telnet_enabled = 0;
    ansi = 0;
    run_stream(state, stream_of_lines("\r\n"));
    telnet_enabled = 1;
    ansi = 1;
}
BENCHMARK(BM_CrLfHostStreamRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// A telnet host's stream: prompts ended by GA and 255 bytes (see telnet_stream_of_lines).
void BM_CrLfHostTelnetStreamWithPrompts(benchmark::State& state) {
    run_stream(state, telnet_stream_of_lines());
}
BENCHMARK(BM_CrLfHostTelnetStreamWithPrompts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CrLfHostTelnetStreamWithPromptsAnd50Triggers(benchmark::State& state) {
    run_stream(state, telnet_stream_of_lines(), true);
}
BENCHMARK(BM_CrLfHostTelnetStreamWithPromptsAnd50Triggers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same stream compressed (MCCP2, offered and started at once, flushed after every 32 KB of
// lines as a host flushes its writes): what inflating adds.
void BM_CrLfHostTelnetStreamCompressed(benchmark::State& state) {
    const std::string stream = telnet_stream_of_lines();
    std::string wire = "\xff\xfb\x56\xff\xfa\x56\xff\xf0";  // IAC WILL 86, IAC SB 86 IAC SE
    zirt::testing::Deflater host;
    constexpr size_t BLOCK = (32767 / LINE_BYTES) * LINE_BYTES;
    for (size_t at = 0; at < stream.size(); at += BLOCK) {
        wire += host.sync(stream.substr(at, BLOCK));
    }
    state.counters["wire MB"] = static_cast<double>(wire.size()) / 1e6;
    run_stream(state, stream, false, DEFAULT_SCROLLBACK, wire);
}
BENCHMARK(BM_CrLfHostTelnetStreamCompressed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first target of the receive path: a game host floods a session with both logs open and
// telnet and colour decoding on, 50 armed triggers that never match: at least 2.5 M lines/s. The
// second is BM_BareLfHostStream: at least 1.5 M lines/s.
void BM_TargetCrLfGameHostWith50Triggers(benchmark::State& state) {
    run_stream(state, zirt::bench::game_stream(STREAM_BYTES, true), true);
}
BENCHMARK(BM_TargetCrLfGameHostWith50Triggers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest scrollback: the pane grows to 16 M characters and is trimmed to half of it once in
// the 20 MB stream. Against the figures above at the default of 20000: within 20 %.
void BM_CrLfHostStreamScrollback16M(benchmark::State& state) {
    run_stream(state, stream_of_lines("\r\n"), false, LARGEST_SCROLLBACK);
}
BENCHMARK(BM_CrLfHostStreamScrollback16M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareLfHostStreamScrollback16M(benchmark::State& state) {
    run_stream(state, stream_of_lines("\n"), false, LARGEST_SCROLLBACK);
}
BENCHMARK(BM_BareLfHostStreamScrollback16M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
