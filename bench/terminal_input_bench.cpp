// The terminal's input reader: bytes as a terminal sends them, in one piece or a byte at a time
// (a slow line, or a terminal that writes each byte by itself). The cost per byte must not grow
// with what is held: a run of ESC bytes, a long control sequence, a large paste.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_input.h"

namespace {

using zirt::display::InputEvent;
using zirt::terminal::TerminalInput;

void read_in_pieces(const std::string& bytes, std::size_t piece, benchmark::State& state) {
    std::vector<InputEvent> events;
    for (auto _ : state) {
        TerminalInput input;
        events.clear();
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            input.feed(std::string_view(bytes).substr(at, piece), events);
        }
        input.flush(events);
        benchmark::DoNotOptimize(events.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// A run of ESC bytes a byte at a time: Escape presses and one Alt+Escape.
void BM_EscapeRunBytewise(benchmark::State& state) {
    read_in_pieces(std::string(static_cast<std::size_t>(state.range(0)), '\x1b'), 1, state);
}
BENCHMARK(BM_EscapeRunBytewise)->Arg(1024)->Arg(4096)->Arg(16384);

// Control sequences of 60 parameter bytes, a byte at a time.
void BM_LongSequencesBytewise(benchmark::State& state) {
    std::string bytes;
    for (int n = 0; n < 256; ++n) {
        bytes += "\x1b[" + std::string(60, '1') + "~";
    }
    read_in_pieces(bytes, 1, state);
}
BENCHMARK(BM_LongSequencesBytewise);

// A bracketed paste of 64,000 bytes in lines ended by CR, in reads of 4 KiB as the backend makes
// them, and one of 1 MiB, most of which is past what a paste keeps.
void BM_Paste(benchmark::State& state) {
    std::string line(79, 'p');
    line += '\r';
    std::string bytes = "\x1b[200~";
    while (bytes.size() < static_cast<std::size_t>(state.range(0))) {
        bytes += line;
    }
    bytes += "\x1b[201~";
    read_in_pieces(bytes, 4096, state);
}
BENCHMARK(BM_Paste)->Arg(64000)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
