// The backend against a real tty: each test runs its part in a pseudo-terminal of its own
// (pty_run.h) and looks at what the terminal was sent and at the terminal's settings afterwards.
#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "input_printer.h"
#include "platform/kernel/process_signals.h"
#include "platform/kernel/tick_clock.h"
#include "platform/terminal/terminal_input.h"
#include "pty_run.h"

namespace zirt::testing {
namespace {

using display::CellGrid;
using display::CellSize;
using display::InputEvent;
using terminal::TerminalBackend;
using terminal::TerminalInput;

constexpr int GUARD_MILLISECONDS = 10000;  // only a failing test waits this long

void show(std::string_view bytes) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    (void)written;
}

bool check_ready(const TerminalBackend& backend, int report) {
    if (!backend.ready()) {
        report_line(report, "not ready: " + backend.failure());
    }
    return backend.ready();
}

// A line of text with a wide character, an ESC put straight into a cell, and the cursor after it.
void show_text(TerminalBackend& backend, int row = 2) {
    const CellSize size = backend.screen_size();
    CellGrid grid(size);
    display::Canvas(grid, {0, 0, size.columns, size.rows}, 0, 0)
        .text(3, row, U"hello, wörld 中",
              {display::Color::BrightYellow, display::Color::Blue, display::ATTR_BOLD});
    grid.put(20, row, {U'\x1b', {}});
    grid.set_cursor(22, row);
    backend.present(grid);
}

bool waits_for_input(const TerminalBackend& backend) {
    pollfd ready{backend.input_descriptor(), POLLIN, 0};
    return poll(&ready, 1, GUARD_MILLISECONDS) == 1;
}

bool exited_well(const PtyRun& run) {
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

// The terminal was handed back after `from`: mouse and paste modes off, the shell's screen back.
void expect_put_back_after(const PtyRun& run, std::size_t from) {
    for (const char* sequence : {"\x1b[?2004l", "\x1b[?1006l", "\x1b[?1000l", "\x1b[?1049l"}) {
        EXPECT_NE(run.output.find(sequence, from), std::string::npos)
            << printable(sequence) << " in " << printable(run.output);
    }
    EXPECT_TRUE(run.settingsKept);
}

TEST(TerminalBackend, DrawsAndPutsTheTerminalBack) {
    const PtyRun run = run_in_pty([](int report) {
        TerminalBackend backend;
        if (!check_ready(backend, report)) {
            return 1;
        }
        if (backend.screen_size() != CellSize{80, 24}) {
            report_line(report, "wrong screen size");
        }
        show_text(backend);
        return 0;
    });
    EXPECT_EQ(run.report, "");
    EXPECT_TRUE(exited_well(run));
    const std::size_t text = run.output.find("hello,");
    ASSERT_NE(text, std::string::npos) << printable(run.output);
    EXPECT_NE(run.output.find("w\xc3\xb6rld", text), std::string::npos);
    EXPECT_NE(run.output.find("\xe4\xb8\xad", text), std::string::npos);
    EXPECT_NE(run.output.find("\xe2\x90\x9b", text), std::string::npos);  // ESC's picture
    for (const char* mode :
         {"\x1b[?1049h", "\x1b[?1000h", "\x1b[?1002h", "\x1b[?1006h", "\x1b[?2004h", "\x1b="}) {
        EXPECT_LT(run.output.find(mode), text) << printable(mode);
    }
    expect_put_back_after(run, text);
}

// Deep enough to overflow any stack: the guard stops it only in name, the compiler cannot know.
volatile int recursionGuard = 0;

int descend(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (recursionGuard != 0) {
        return frame[0];
    }
    return descend(depth + 1) + frame[0];
}

struct FatalEnd {
    const char* what;
    int number;
    void (*die)();
};

const FatalEnd fatalEnds[] = {
    {"SIGINT", SIGINT, [] { raise(SIGINT); }},
    {"SIGTERM", SIGTERM, [] { raise(SIGTERM); }},
    {"SIGHUP", SIGHUP, [] { raise(SIGHUP); }},
    {"SIGQUIT", SIGQUIT, [] { raise(SIGQUIT); }},
    {"abort", SIGABRT, [] { std::abort(); }},
    {"a write to a page that may not be written", SIGSEGV,
     [] {
         void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         *static_cast<volatile char*>(page) = 1;
     }},
    {"a stack overflow", SIGSEGV, [] { descend(0); }},
    {"a read past the end of a mapped file", SIGBUS,
     [] {
         FILE* file = tmpfile();
         void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fileno(file), 0);
         (void)*static_cast<volatile char*>(page);
     }},
    {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
    {"an illegal instruction", SIGILL, [] { __builtin_trap(); }},
};
const FatalEnd* fatalEnd = nullptr;

// However the program dies, the terminal is put back and the death is the signal's own.
TEST(TerminalBackend, AFatalSignalPutsTheTerminalBack) {
    for (const FatalEnd& end : fatalEnds) {
        fatalEnd = &end;
        const PtyRun run = run_in_pty([](int report) {
            prctl(PR_SET_DUMPABLE, 0);          // no core file
            signal(fatalEnd->number, SIG_DFL);  // a sanitizer's own handler would end it otherwise
            TerminalBackend backend;
            if (!check_ready(backend, report)) {
                return 1;
            }
            show_text(backend);
            fatalEnd->die();
            report_line(report, "the signal did not end the program");
            return 1;
        });
        EXPECT_EQ(run.report, "") << end.what;
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == end.number)
            << end.what << ": status " << run.status;
        const std::size_t text = run.output.find("hello,");
        ASSERT_NE(text, std::string::npos) << end.what;
        SCOPED_TRACE(end.what);
        expect_put_back_after(run, text);
    }
}

// Asked to end in order, the program is told and goes on; a second signal, or an end that takes
// longer than its time limit, is fatal as the first would have been, with the terminal put back.
TEST(TerminalBackend, AnOrderlyEndThatDoesNotComeIsCutShort) {
    const struct {
        const char* what;
        int (*scenario)(int report);
    } cases[] = {
        {"a second signal",
         [](int report) {
             TerminalBackend backend;
             if (!check_ready(backend, report) || platform::start_end_requests() < 0) {
                 return 1;
             }
             show_text(backend);
             raise(SIGTERM);
             if (platform::end_request() != SIGTERM) {
                 report_line(report, "the end was not asked for");
             }
             raise(SIGTERM);
             report_line(report, "the second signal did not end the program");
             return 1;
         }},
        {"the time limit",
         [](int report) {
             TerminalBackend backend;
             if (!check_ready(backend, report) || platform::start_end_requests() < 0) {
                 return 1;
             }
             platform::set_end_time_limit(1);
             show_text(backend);
             raise(SIGTERM);
             for (int seconds = 0; seconds < GUARD_MILLISECONDS / 1000; ++seconds) {
                 sleep(1);  // an end that never comes
             }
             report_line(report, "the time limit did not end the program");
             return 1;
         }},
    };
    for (const auto& c : cases) {
        const PtyRun run = run_in_pty(c.scenario);
        EXPECT_EQ(run.report, "") << c.what;
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM)
            << c.what << ": status " << run.status;
        const std::size_t text = run.output.find("hello,");
        ASSERT_NE(text, std::string::npos) << c.what;
        SCOPED_TRACE(c.what);
        expect_put_back_after(run, text);
    }
}

TEST(TerminalBackend, ExitPutsTheTerminalBackThoughTheBackendLives) {
    const PtyRun run = run_in_pty([](int report) {
        alignas(TerminalBackend) static unsigned char storage[sizeof(TerminalBackend)];
        auto* backend = new (storage) TerminalBackend;  // never destroyed
        if (!check_ready(*backend, report)) {
            return 1;
        }
        show_text(*backend);
        std::exit(0);
    });
    EXPECT_EQ(run.report, "");
    EXPECT_TRUE(exited_well(run));
    const std::size_t text = run.output.find("hello,");
    ASSERT_NE(text, std::string::npos);
    expect_put_back_after(run, text);
}

TEST(TerminalBackend, KeysMouseAndPasteArriveAsEventsAndEscapeAfterAPause) {
    // Ctrl+C, Ctrl+S and Ctrl+V reach the program as keys: the terminal makes no signal of them,
    // stops no output and quotes nothing. The lone ESC at the end is Escape once the terminal has
    // been quiet for a moment.
    const std::string input = "\x1b[A\x1b[<0;3;2M\x1b[200~p\x1b\x1b[201~\xc3\xa9\x03\x13\x16\r\x1b";
    const PtyRun run = run_in_pty(
        [](int report) {
            TerminalBackend backend;
            if (!check_ready(backend, report)) {
                return 1;
            }
            show(READY_MARK);
            std::vector<InputEvent> events;
            while (events.size() < 9) {
                if (!waits_for_input(backend)) {
                    report_line(report, "input stopped after: " + describe(events));
                    return 1;
                }
                backend.take_input(events);
            }
            report_line(report, describe(events));
            return 0;
        },
        input);
    EXPECT_TRUE(exited_well(run));
    EXPECT_EQ(run.report,
              "key 0x26 extended \"\"; mouse press left at 2,1; paste \"p\\x1B\"; "
              "key 0xE7 \"\\xC3\\xA9\"; key 0x43 Ctrl \"\\x03\"; key 0x53 Ctrl \"\\x13\"; "
              "key 0x56 Ctrl \"\\x16\"; key 0x0D \"\\x0D\"; key 0x1B \"\\x1B\"\n");
    EXPECT_TRUE(run.settingsKept);
}

// Reads until an event comes or the terminal stays silent for the guard's time.
bool take_until_an_event(TerminalBackend& backend, std::vector<InputEvent>& events) {
    while (events.empty()) {
        if (!waits_for_input(backend)) {
            return false;
        }
        backend.take_input(events);
    }
    return true;
}

// A paste whose end mark never comes ends after a second of silence on the tick clock: with the
// test clock once it has been advanced, and with the system's clock once the backend's own timer
// wakes the loop. Its CR line ends come as CR LF, and what follows is read as keys again.
TEST(TerminalBackend, APasteWithoutItsEndMarkEndsAfterASecondOfSilence) {
    const std::string input = "\x1b[200~lost\rend";
    const PtyRun manual = run_in_pty(
        [](int report) {
            TerminalBackend backend;
            if (!check_ready(backend, report)) {
                return 1;
            }
            platform::use_manual_clock(5000);
            show(READY_MARK);
            std::vector<InputEvent> events;
            std::string bytes;
            while (events.empty() && waits_for_input(backend)) {
                backend.take_input(events);
                platform::advance_manual_clock(999);  // never a second without bytes
                backend.take_input(events);
                if (events.empty()) {  // all bytes came: the paste waits for its silence
                    platform::advance_manual_clock(1);
                    backend.take_input(events);
                }
            }
            report_line(report, describe(events));
            return 0;
        },
        input);
    EXPECT_TRUE(exited_well(manual));
    EXPECT_EQ(manual.report, "paste \"lost\\x0D\\x0Aend\"\n");

    const PtyRun system = run_in_pty(
        [](int report) {
            TerminalBackend backend;
            if (!check_ready(backend, report)) {
                return 1;
            }
            show(READY_MARK);
            std::vector<InputEvent> events;
            const DWORD start = GetTickCount();
            if (!take_until_an_event(backend, events)) {
                report_line(report, "the paste never ended");
                return 1;
            }
            if (GetTickCount() - start < TerminalInput::PASTE_SILENCE) {
                report_line(report, "the paste ended before its silence");
            }
            report_line(report, describe(events));
            return 0;
        },
        input);
    EXPECT_TRUE(exited_well(system));
    EXPECT_EQ(system.report, "paste \"lost\\x0D\\x0Aend\"\n");
}

// Plain text on row 2, faint on row 3, reversed on row 4, then a red fill on row 5.
int show_looks(int report) {
    TerminalBackend backend;
    if (!check_ready(backend, report)) {
        return 1;
    }
    using display::Color;
    CellGrid grid(backend.screen_size());
    display::Canvas canvas(grid, {0, 0, 80, 24}, 0, 0);
    canvas.text(3, 2, U"plain", {});
    canvas.text(3, 3, U"faint", {Color::Default, Color::Default, display::ATTR_DIM});
    canvas.text(3, 4, U"turned", {Color::Default, Color::Default, display::ATTR_REVERSE});
    canvas.fill({3, 5, 8, 6}, U' ', {Color::Red, Color::Red, display::ATTR_NONE});
    backend.present(grid);
    return 0;
}

// An SGR sequence with the given parameter among its parameters.
std::regex sgr_with(const std::string& parameter) {
    return std::regex("\x1b\\[(?:[0-9]*;)*" + parameter + "(?:;[0-9]*)*m");
}

// Text stands in the terminal's own colours (no colour is set before it), with 256 colours, with
// 8, and without colours at all; attributes show in every case, and only the fill has a colour
// (or, without colours, a shade).
TEST(TerminalBackend, TextInTheTerminalsOwnColoursWithItsAttributes) {
    const struct {
        const char* what;
        int (*scenario)(int);
        bool colours;
    } cases[] = {
        {"256 colours", [](int report) { return show_looks(report); }, true},
        {"8 colours",
         [](int report) {
             setenv("TERM", "xterm", 1);
             return show_looks(report);
         },
         true},
        {"NO_COLOR",
         [](int report) {
             setenv("NO_COLOR", "1", 1);
             return show_looks(report);
         },
         false},
    };
    const std::regex colour = sgr_with("[34][0-8]");
    for (const auto& c : cases) {
        const PtyRun run = run_in_pty(c.scenario);
        EXPECT_EQ(run.report, "") << c.what;
        const std::string& out = run.output;
        const std::size_t plain = out.find("plain");
        const std::size_t faint = out.find("faint", plain);
        const std::size_t turned = out.find("turned", faint);
        ASSERT_NE(turned, std::string::npos) << c.what << ": " << printable(out);
        const std::string before = out.substr(0, plain);
        EXPECT_FALSE(std::regex_search(before, colour)) << c.what << ": " << printable(before);
        EXPECT_TRUE(std::regex_search(out.substr(plain, faint - plain), sgr_with("2")))
            << c.what << ": " << printable(out.substr(plain, faint - plain));
        EXPECT_TRUE(std::regex_search(out.substr(faint, turned - faint), sgr_with("7")))
            << c.what << ": " << printable(out.substr(faint, turned - faint));
        const std::string fill = out.substr(turned);
        EXPECT_EQ(std::regex_search(fill, sgr_with("41")), c.colours)
            << c.what << ": " << printable(fill);
        EXPECT_EQ(fill.find("\u2593") != std::string::npos, !c.colours) << c.what;
        if (!c.colours) {
            EXPECT_FALSE(std::regex_search(out, colour)) << printable(out);
        }
    }
}

TEST(TerminalBackend, AResizeOfTheTerminalArrivesAsAnEvent) {
    const PtyRun run = run_in_pty([](int report) {
        TerminalBackend backend;
        if (!check_ready(backend, report)) {
            return 1;
        }
        winsize bigger{};
        bigger.ws_row = 30;
        bigger.ws_col = 100;
        ioctl(STDIN_FILENO, TIOCSWINSZ, &bigger);  // the kernel tells the program with SIGWINCH
        if (!waits_for_input(backend)) {
            report_line(report, "no wake-up after the resize");
            return 1;
        }
        std::vector<InputEvent> events;
        backend.take_input(events);
        report_line(report, describe(events));
        if (backend.screen_size() != CellSize{100, 30}) {
            report_line(report, "the size did not change");
        }
        show_text(backend, 29);
        return 0;
    });
    EXPECT_TRUE(exited_well(run));
    EXPECT_EQ(run.report, "resize 100 x 30\n");
    EXPECT_NE(run.output.find("hello,"), std::string::npos);  // on the new last row
}

// A terminal that reports 65535 x 65535 (at the start or in a resize) would have curses and the
// screen grid allocate tens of GiB: the backend takes it as 1000 x 1000, and leaves the
// environment that told curses so as it was.
TEST(TerminalBackend, AHugeTerminalCountsAsTheLargestScreen) {
    const PtyRun run = run_in_pty([](int report) {
        winsize huge{};
        huge.ws_row = 65535;
        huge.ws_col = 65535;
        ioctl(STDIN_FILENO, TIOCSWINSZ, &huge);
        setenv("COLUMNS", "70000", 1);
        unsetenv("LINES");
        TerminalBackend backend;
        if (!check_ready(backend, report)) {
            return 1;
        }
        if (backend.screen_size() != CellSize{1000, 1000}) {
            report_line(report, "screen size " + std::to_string(backend.screen_size().columns) +
                                    " x " + std::to_string(backend.screen_size().rows));
        }
        const char* columns = std::getenv("COLUMNS");
        if (columns == nullptr || std::string(columns) != "70000" || std::getenv("LINES")) {
            report_line(report, "the environment was not put back");
        }
        show_text(backend, 999);
        winsize wide{};
        wide.ws_row = 30;
        wide.ws_col = 65535;
        ioctl(STDIN_FILENO, TIOCSWINSZ, &wide);
        if (!waits_for_input(backend)) {
            report_line(report, "no wake-up after the resize");
            return 1;
        }
        std::vector<InputEvent> events;
        backend.take_input(events);
        report_line(report, describe(events));
        show_text(backend, 29);
        return 0;
    });
    EXPECT_TRUE(exited_well(run)) << run.status;
    EXPECT_EQ(run.report, "resize 1000 x 30\n");
    EXPECT_NE(run.output.find("hello,"), std::string::npos);
}

TEST(TerminalBackend, BellAndClipboardGoOutAtOnce) {
    const PtyRun run = run_in_pty([](int report) {
        TerminalBackend backend;
        if (!check_ready(backend, report)) {
            return 1;
        }
        show("<start>");
        backend.ring_bell(0xFFFF);
        show("<rung>");
        backend.set_clipboard_text("hi");
        show("<copied>");
        return 0;
    });
    EXPECT_TRUE(exited_well(run));
    const std::size_t start = run.output.find("<start>");
    const std::size_t rung = run.output.find("<rung>");
    ASSERT_NE(start, std::string::npos);
    EXPECT_LT(run.output.find('\a', start), rung) << printable(run.output);
    EXPECT_LT(run.output.find("\x1b]52;c;aGk=\a", rung), run.output.find("<copied>"));
}

TEST(TerminalBackend, RefusesWhatItCannotDrive) {
    const struct {
        const char* what;
        int (*scenario)(int report);
    } refusals[] = {
        {"no terminal",
         [](int report) {
             const int nothing = open("/dev/null", O_RDONLY);
             dup2(nothing, STDIN_FILENO);
             TerminalBackend backend;
             report_line(report, backend.failure());
             return backend.ready() ? 1 : 0;
         }},
        {"an unknown terminal type",
         [](int report) {
             setenv("TERM", "no-such-terminal", 1);
             TerminalBackend backend;
             report_line(report, backend.failure());
             return backend.ready() ? 1 : 0;
         }},
    };
    const char* const reasons[] = {
        "standard input and output must be a terminal\n",
        "the terminal type \"no-such-terminal\" is not known\n",
    };
    for (std::size_t i = 0; i < std::size(refusals); ++i) {
        const PtyRun run = run_in_pty(refusals[i].scenario);
        EXPECT_TRUE(exited_well(run)) << refusals[i].what;
        EXPECT_EQ(run.report, reasons[i]) << refusals[i].what;
        EXPECT_TRUE(run.settingsKept) << refusals[i].what;
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos)
            << refusals[i].what << ": " << printable(run.output);
    }
}

TEST(TerminalBackend, AnUnreadyBackendDoesNothing) {
    const PtyRun run = run_in_pty([](int report) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        TerminalBackend backend;
        std::vector<InputEvent> events;
        if (backend.input_descriptor() != -1 || backend.take_input(events) ||
            backend.screen_size() != CellSize{80, 24}) {
            report_line(report, "an unready backend reports input or a screen of its own");
        }
        backend.present(CellGrid({80, 24}));
        backend.ring_bell(0);
        backend.set_clipboard_text("x");
        return 0;
    });
    EXPECT_TRUE(exited_well(run));
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(run.output, "");
}

// A second backend is refused while one is active, and its end leaves the first one's guard of the
// terminal in place; once the first has ended, another can start.
TEST(TerminalBackend, OneBackendAtATime) {
    const PtyRun run = run_in_pty([](int report) {
        {
            TerminalBackend first;
            {
                TerminalBackend second;
                report_line(report, second.failure());
            }
        }
        TerminalBackend later;
        if (!check_ready(later, report)) {
            return 1;
        }
        { TerminalBackend refused; }
        show_text(later);
        raise(SIGTERM);
        return 1;
    });
    EXPECT_EQ(run.report, "another terminal backend is active\n");
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM);
    const std::size_t text = run.output.find("hello,");
    ASSERT_NE(text, std::string::npos);
    expect_put_back_after(run, text);
}

}  // namespace
}  // namespace zirt::testing
