// The script engine on its hot paths: a typical trigger script run by run_command_line, and
// match_triggers on an 80-byte line that matches nothing, with 50 and 5,000 armed triggers and with
// none. The session has no connection, so a `say` costs only its echo.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/api.h"
#include "platform/display/headless_backend.h"
#include "script/interpreter.h"
#include "script/triggers.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/test_session_window.h"

namespace {

constexpr const char* QUIET_LINE =
    "You hit the goblin. The goblin is bleeding. Exits: north, south, up and down.";

struct Program {
    zirt::display::HeadlessBackend screen{{80, 24}};
    std::string folder;
    HWND window = 0;
    Session* session = nullptr;

    // A session that loaded a script file with `triggers` triggers, all armed.
    explicit Program(int triggers) {
        zirt::display::set_backend(&screen);
        allocate_program_buffers();
        std::strcpy(requestCharacter, "Hero");
        hInstance = zirt::platform::program_instance();
        zirt::testing::register_test_session_class();
        std::string pattern = (std::filesystem::temp_directory_path() / "zirt-bench-XXXXXX");
        folder = mkdtemp(pattern.data());
        std::string path = folder + "/hero.zrt";
        write_script(path, triggers);
        std::strcpy(requestScript, path.c_str());
        debugMode = 1;  // creation loads the script and makes no connection
        window = CreateWindow(zirt::testing::TEST_SESSION_CLASS, "Hero", WS_POPUP | WS_VISIBLE, 0,
                              0, 80 * 9, 24 * 16, 0, 0, hInstance, nullptr);
        session = session_from_window(window);
        for (int i = 0; i < triggers; ++i) {
            run_command_line(session, ("trigger t" + std::to_string(i) + " eat").c_str());
        }
    }
    ~Program() {
        DestroyWindow(window);
        free_program_buffers();
        zirt::display::set_backend(nullptr);
        std::filesystem::remove_all(folder);
    }

    // Patterns are random lower-case words, half of them compared ignoring case: they begin with
    // the same letters as the words of a game's lines, so the line is looked at everywhere.
    static void write_script(const std::string& path, int triggers) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::ofstream file(path);
        file << "[Triggers]\n";
        for (int i = 0; i < triggers; ++i) {
            std::string word;
            for (int n = 0; n < 6; ++n) {
                word += static_cast<char>(letter(random));
            }
            file << "t" << i << "=" << word << (i % 2 ? ",0\n" : "\n");
        }
        file << "[Scripts]\neat=say eat\n";
    }
};

void BM_MatchTriggersNoMatch(benchmark::State& state) {
    Program program(static_cast<int>(state.range(0)));
    std::string line = QUIET_LINE;
    for (auto _ : state) {
        benchmark::DoNotOptimize(match_triggers(program.session, line.data()));
    }
    // The line must really have matched nothing, or the figure would include a label run.
    if (std::strlen(program.session->triggerLine ? program.session->triggerLine : "") != 0) {
        state.SkipWithError("a trigger fired");
    }
}
BENCHMARK(BM_MatchTriggersNoMatch)->Arg(0)->Arg(50)->Arg(5000);

// `if findstr(TRIGGER_LINE,"hungry",0) say eat; else note full`, on a line with and without the
// word; echo_sends 0 leaves out the output pane's append (the display's cost, measured apart).
void run_typical_script(benchmark::State& state, const char* triggerLine, BYTE echo) {
    Program program(1);
    Session* session = program.session;
    session->triggerLineHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                             static_cast<DWORD>(std::strlen(triggerLine) + 1));
    session->triggerLine = static_cast<char*>(GlobalLock(session->triggerLineHandle));
    std::strcpy(session->triggerLine, triggerLine);
    echo_sends = echo;
    const char* script = "if findstr(TRIGGER_LINE,\"hungry\",0) say eat; else note full";
    int round = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run_command_line(session, script));
        if (++round % 1000 == 0) {
            SendMessage(session->hwndOutput, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        }
    }
    echo_sends = 1;
}

void BM_TypicalScriptHungry(benchmark::State& state) {
    run_typical_script(state, "You are hungry. You are thirsty. The goblin is bleeding now.",
                       static_cast<BYTE>(state.range(0)));
}
BENCHMARK(BM_TypicalScriptHungry)->Arg(0)->Arg(1);

void BM_TypicalScriptFull(benchmark::State& state) {
    run_typical_script(state, QUIET_LINE, static_cast<BYTE>(state.range(0)));
}
BENCHMARK(BM_TypicalScriptFull)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
