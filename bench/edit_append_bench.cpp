// The output pane's load on the EDIT document and view: lines (or chunks of host output) appended
// at the end, the caret kept in a 78 x 16 view, and the front trimmed by whole lines whenever the
// text passes 20,000 bytes (or the scrollback a case gives), message for message as the pane does
// it; with a host's colours, the runs set for what was appended.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/user/edit_layout.h"
#include "platform/user/edit_text.h"

namespace {

using zirt::platform::user::EditLayout;
using zirt::platform::user::EditText;

constexpr std::size_t DEFAULT_TRIM_PAST = 20000;
constexpr std::size_t LARGEST_TRIM_PAST = 16000000;

struct Pane {
    explicit Pane(std::size_t keep = DEFAULT_TRIM_PAST) : view(text, true), trimPast(keep) {
        if (keep > DEFAULT_TRIM_PAST) {
            text.set_large_limit(keep + 32768);
        } else {
            text.set_limit(0);
        }
        view.resize(78, 16);
    }
    // EM_SETSEL to the end, EM_REPLACESEL, and the caret brought into view as the control does;
    // then EM_SETSTYLERUNS for the host's colours, when it has any.
    void append(std::string_view bytes, const std::vector<EditStyleRun>& runs = {}) {
        const auto end = static_cast<long>(text.length());
        text.set_selection(end, end);
        text.replace_selection(bytes);
        view.scroll_to_caret();
        if (!runs.empty()) {
            const auto start = static_cast<std::size_t>(end);
            text.set_styles(start, start + bytes.size(), runs.data(), runs.size());
        }
    }
    // EM_LINEFROMCHAR, EM_LINEINDEX, EM_SETSEL, EM_REPLACESEL(""), until back under the mark (a
    // 32 KB chunk takes several rounds).
    void trim() {
        while (text.length() > trimPast) {
            const long index =
                text.line_index(text.line_from_char(static_cast<long>(trimPast / 2)));
            if (index <= 0) {
                break;  // one line of over 10,000 bytes: nothing whole to drop
            }
            text.set_selection(0, index);
            text.replace_selection("");
            view.scroll_to_caret();
        }
    }

    EditText text{true};
    EditLayout view;
    std::size_t trimPast;
};

// Lines of `bytes` bytes with their CR LF, of words so that longer ones wrap.
std::vector<std::string> output_lines(std::size_t bytes) {
    static const char* const words[] = {"The", "orc", "swings", "at",  "you",  "and",  "misses.",
                                        "You", "hit", "the",    "orc", "hard", "(12)", "--"};
    std::vector<std::string> lines;
    for (int n = 0; n < 64; ++n) {
        std::string line = std::to_string(n);
        for (int w = n; line.size() < bytes - 2; ++w) {
            line += ' ';
            line += words[w % 14];
        }
        line.resize(bytes - 2);
        lines.push_back(line + "\r\n");
    }
    return lines;
}

void BM_AppendLine(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> lines = output_lines(bytes);
    Pane pane;
    std::size_t next = 0;
    for (auto _ : state) {
        pane.append(lines[next++ % lines.size()]);
        pane.trim();
    }
    benchmark::DoNotOptimize(pane.view.first_visible());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
// 80 bytes: one full row each; 200 bytes: three wrapped rows each.
BENCHMARK(BM_AppendLine)->Arg(80)->Arg(200);

// A host's colours as the decoder hands them over: the first two lines of every three coloured,
// a room name in green, then its exits in cyan after a plain word.
constexpr WORD GREEN = text_foreground(TEXT_GREEN) | TS_BOLD;
constexpr WORD CYAN = text_foreground(TEXT_CYAN);
std::vector<EditStyleRun> line_runs(std::size_t n, WORD offset = 0) {
    switch (n % 3) {
        case 0:
            return {{offset, GREEN}, {static_cast<WORD>(offset + 78), TS_DEFAULT}};
        case 1:
            return {{static_cast<WORD>(offset + 7), CYAN}, {static_cast<WORD>(offset + 78), 0}};
        default:
            return {};
    }
}

// BM_AppendLine/80 with those colours: an EM_SETSTYLERUNS after each append.
void BM_AppendStyledLine(benchmark::State& state) {
    const std::vector<std::string> lines = output_lines(80);
    std::vector<std::vector<EditStyleRun>> runs;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        runs.push_back(line_runs(n));
    }
    Pane pane;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t n = next++ % lines.size();
        pane.append(lines[n], runs[n]);
        pane.trim();
    }
    benchmark::DoNotOptimize(pane.view.first_visible());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 80);
}
BENCHMARK(BM_AppendStyledLine);

std::string chunk_of_lines() {
    std::string chunk;
    const std::vector<std::string> lines = output_lines(80);
    for (std::size_t n = 0; chunk.size() < 32 * 1024; ++n) {
        chunk += lines[n % lines.size()];
    }
    chunk.resize(32 * 1024);  // ends inside a line, as host output does
    return chunk;
}

void BM_AppendChunk(benchmark::State& state) {
    const std::string chunk = chunk_of_lines();
    Pane pane;
    for (auto _ : state) {
        pane.append(chunk);
        pane.trim();
    }
    benchmark::DoNotOptimize(pane.view.first_visible());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_AppendChunk);

// BM_AppendChunk with the colours of BM_AppendStyledLine: some 550 runs set with the append.
void BM_AppendStyledChunk(benchmark::State& state) {
    const std::string chunk = chunk_of_lines();
    std::vector<EditStyleRun> runs;
    for (std::size_t n = 0; n * 80 < chunk.size(); ++n) {
        for (const EditStyleRun& run : line_runs(n, static_cast<WORD>(n * 80))) {
            if (run.offset < chunk.size()) {
                runs.push_back(run);
            }
        }
    }
    Pane pane;
    for (auto _ : state) {
        pane.append(chunk, runs);
        pane.trim();
    }
    benchmark::DoNotOptimize(pane.view.first_visible());
    state.counters["runs"] = static_cast<double>(runs.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_AppendStyledChunk);

// Host output without line ends (a map drawn with bare CRs, a prompt that never ends its line)
// until the 64768-byte block of the program's pane is full: every append lands far below the
// view, so the view has to follow the caret down through the one growing piece. The pane is
// 78 x 16, 8 x 3 (an append of ten rows and more) or, as a squeezed session window
// leaves it, 1 x 1.
void BM_AppendWithoutLineEnds(benchmark::State& state) {
    const auto columns = static_cast<int>(state.range(0));
    const auto rows = static_cast<int>(state.range(1));
    std::string piece;
    for (const std::string& line : output_lines(82)) {
        piece += line.substr(0, 80);
    }
    constexpr std::size_t BLOCK = 64768;
    std::int64_t appends = 0;
    for (auto _ : state) {
        Pane pane;
        pane.text.set_limit(BLOCK);
        pane.view.resize(columns, rows);
        for (std::size_t at = 0; pane.text.length() + 80 <= BLOCK; at = (at + 80) % piece.size()) {
            pane.append(std::string_view(piece).substr(at, 80));
            pane.trim();
            ++appends;
        }
        benchmark::DoNotOptimize(pane.view.first_visible());
    }
    state.counters["appends"] =
        benchmark::Counter(static_cast<double>(appends), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(appends);
}
BENCHMARK(BM_AppendWithoutLineEnds)
    ->Args({1, 1})
    ->Args({8, 3})
    ->Args({78, 16})
    ->Unit(benchmark::kMillisecond);

// The largest scrollback against the default, per 80-byte line: the pane holds up to 16 M
// characters, and every 8 M appended one trim moves the 8 M kept to the front.
void BM_AppendLineScrollback(benchmark::State& state) {
    const std::vector<std::string> lines = output_lines(80);
    Pane pane(static_cast<std::size_t>(state.range(0)));
    // Filled first, so that every run measures a pane at its working size.
    for (std::size_t n = 0; pane.text.length() + 80 <= pane.trimPast; ++n) {
        pane.append(lines[n % lines.size()]);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        pane.append(lines[next++ % lines.size()]);
        pane.trim();
    }
    benchmark::DoNotOptimize(pane.view.first_visible());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 80);
}
BENCHMARK(BM_AppendLineScrollback)->Arg(DEFAULT_TRIM_PAST)->Arg(LARGEST_TRIM_PAST);

// One trim of a 16 M pane on its own: the pause a player could notice once per 8 M received.
// With colours: those of BM_AppendStyledLine, some 270,000 runs, of which the half kept move.
void BM_TrimLargestScrollback(benchmark::State& state) {
    const bool styled = state.range(0) != 0;
    const std::vector<std::string> lines = output_lines(80);
    Pane pane(LARGEST_TRIM_PAST);
    std::string fill;
    for (std::size_t n = 0; fill.size() + 80 <= LARGEST_TRIM_PAST + 80; ++n) {
        fill += lines[n % lines.size()];
    }
    for (auto _ : state) {
        state.PauseTiming();
        pane.text.set_text("");
        pane.append(fill);
        for (std::size_t n = 0; styled && n * 80 < fill.size(); ++n) {
            const std::vector<EditStyleRun> runs = line_runs(n);
            pane.text.set_styles(n * 80, n * 80 + 80, runs.data(), runs.size());
        }
        state.ResumeTiming();
        pane.trim();
    }
    benchmark::DoNotOptimize(pane.view.first_visible());
    state.counters["runs"] = static_cast<double>(pane.text.styles().runs().size());
}
BENCHMARK(BM_TrimLargestScrollback)
    ->ArgName("styled")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The scroll bar's figures, asked for at every paint of the pane, at the largest scrollback.
void BM_ScrollInfoLargestScrollback(benchmark::State& state) {
    const std::vector<std::string> lines = output_lines(80);
    Pane pane(LARGEST_TRIM_PAST);
    for (std::size_t n = 0; pane.text.length() + 80 <= LARGEST_TRIM_PAST; ++n) {
        pane.append(lines[n % lines.size()]);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pane.view.scroll_info());
    }
}
BENCHMARK(BM_ScrollInfoLargestScrollback)->Unit(benchmark::kMillisecond);

// The yardstick for the chunk: one copy of it into a buffer of the same size.
void BM_CopyChunk(benchmark::State& state) {
    const std::string chunk = chunk_of_lines();
    std::string buffer(chunk.size(), '\0');
    for (auto _ : state) {
        buffer.assign(chunk);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_CopyChunk);

}  // namespace

BENCHMARK_MAIN();
