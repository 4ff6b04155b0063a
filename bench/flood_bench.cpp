// The whole program under a flood: the real zirt in a 120 x 40 pseudo-terminal, connected from its
// command line to the demo host running with --flood, a script file with ten triggers armed. It
// reports the wall time from the Open dialog's Enter to the note of the trigger on END-OF-STREAM
// and zirt's CPU time (user and system, from wait4). With words after "--", zirt runs under that
// command (for example `-- perf record -g -o flood.data`); the CPU time then includes that
// command's own.
//
// Usage: zirt_flood_bench ZIRT DEMO_HOST [MB] [--firing] [-- WRAPPER...]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/screen.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int BOUND_MS = 60000;  // a run that stalls this long has failed

// Ten triggers armed: two log in, seven watch for lines and one for END-OF-STREAM. By default the
// seven watch for text the flood never holds, so that every received line is matched against all
// of them and none fires; with --firing six watch for the flood's own lines (about every line
// fires one) and fill variables, as a player's script does. The last one notes the flood's end: a
// trigger's label runs after the chunk that fired it is shown, and a chunk is shown before its
// lines are matched, so with firing triggers END-OF-STREAM is on the screen long before the last
// label has run.
std::string script(bool firing) {
    const char* patterns[8][2] = {{"\"tells you:\",1", "\"whispers:\",1"},
                                  {"\"HP: \",1", "\"SP: \",1"},
                                  {"arrives,1", "departs,1"},
                                  {"\"temple bell\",0", "\"church bell\",0"},
                                  {"\"cold wind\",0", "\"warm rain\",0"},
                                  {"says:,1", "shouts:,1"},
                                  {"\"a dragon\",0", "\"a dragon\",0"},
                                  {"END-OF-STREAM,1", "END-OF-STREAM,1"}};
    const char* names[8] = {"tells", "health", "arrives", "bell", "wind", "says", "dragon", "end"};
    std::string text =
        "[Variables]\nhp=,16\nteller=,16\nwho=,16\nrings=,16\n[Triggers]\n"
        "askname=\"your name?\"\naskpass=Password:\n";
    for (int i = 0; i < 8; ++i) {
        text += std::string(names[i]) + "=" + patterns[i][firing ? 0 : 1] + "\n";
    }
    // A label holds one line of limited length: the arming is spread over two.
    text += R"([Scripts]
init=trigger askname sendname;trigger askpass sendpass;trigger tells told;trigger health health;do arm
arm=trigger arrives arrived;trigger bell rang;trigger wind windy;trigger says said;trigger dragon flee;trigger end ended
sendname=say CHARACTER
sendpass=say PASSWORD
told=setword teller TRIGGER_LINE 1
health=setword hp TRIGGER_LINE 7
arrived=setword who TRIGGER_LINE 1
rang=setword rings TRIGGER_LINE 6
windy=set rings "wind"
said=setword who TRIGGER_LINE 1
flee=note "Run!"
ended=note "All read."
)";
    return text;
}

void fail(const std::string& why) {
    std::fprintf(stderr, "zirt_flood_bench: %s\n", why.c_str());
    std::exit(1);
}

// Starts the host on a free port: its pid and port.
pid_t start_host(const char* path, const std::string& megabytes, unsigned short* port) {
    int out[2];
    if (pipe(out) != 0) {
        fail("no pipe");
    }
    std::vector<std::string> words{path, "--flood", megabytes, "--tick", "0", "--quiet", "0"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    if (posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ) != 0) {
        fail(std::string("cannot start ") + path);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c = 0;
    pollfd ready{out[0], POLLIN, 0};
    while (line.size() < 8 && poll(&ready, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(out[0]);
    *port = static_cast<unsigned short>(std::atoi(line.c_str()));
    if (*port == 0) {
        kill(pid, SIGKILL);
        fail("the host printed no port");
    }
    return pid;
}

// The screen is read back as a terminal shows it: curses writes only the cells that change, so a
// text on the screen need not be found whole in the bytes.
struct Terminal {
    pid_t pid = -1;
    int master = -1;
    zirt::testing::Screen screen{40, 120};
    std::string output;

    // Reads until the screen shows `text`; false when the program ends first.
    bool until(std::string_view text) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(BOUND_MS);
        char buffer[65536];
        while (!screen.shows(text)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            pollfd ready{master, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
                return false;
            }
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            output.append(buffer, static_cast<std::size_t>(got));
            screen.feed({buffer, static_cast<std::size_t>(got)});
        }
        return true;
    }
    void type(std::string_view keys) const {
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            fail("cannot type");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fail("usage: zirt_flood_bench ZIRT DEMO_HOST [MB] [--firing] [-- WRAPPER...]");
    }
    std::string megabytes = "20";
    bool firing = false;
    std::vector<std::string> command;
    for (int i = 3; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (word == "--firing") {
            firing = true;
        } else {
            megabytes = argv[i];
        }
    }
    unsigned short port = 0;
    const pid_t host = start_host(argv[2], megabytes, &port);

    namespace fs = std::filesystem;
    std::string directory = (fs::temp_directory_path() / "zirt-flood-XXXXXX").string();
    if (mkdtemp(directory.data()) == nullptr) {
        fail("no directory");
    }
    fs::create_directories(directory + "/config/zirt");
    std::ofstream(directory + "/config/zirt/ZIRT.INI") << "[SessionWindow]\nmaximize=1\n";
    std::ofstream(directory + "/flood.zrt") << script(firing);
    for (const std::string& word :
         {fs::absolute(argv[1]).string(), std::string("127.0.0.1"), std::to_string(port),
          directory + "/flood.zrt", std::string("-c=Bench"), std::string("-p=pw")}) {
        command.push_back(word);
    }

    Terminal terminal;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    terminal.pid = forkpty(&terminal.master, nullptr, nullptr, &size);
    if (terminal.pid == 0) {
        if (chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        setenv("TERM", "xterm-256color", 1);
        setenv("XDG_CONFIG_HOME", (directory + "/config").c_str(), 1);
        std::vector<char*> words;
        for (std::string& word : command) {
            words.push_back(word.data());
        }
        words.push_back(nullptr);
        execvp(words[0], words.data());
        _exit(127);
    }
    bool ok = terminal.until("[> OK <]");
    terminal.type("\r");
    ok = ok && terminal.until("Character name:");
    const auto start = Clock::now();
    terminal.type("\r");
    ok = ok && terminal.until("Bench!> All read.");
    if (!ok) {
        std::fputs(terminal.screen.text().c_str(), stderr);  // the screen where it stopped
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    terminal.type(
        "\x1b"
        "f");
    ok = ok && terminal.until("Open Log...");
    terminal.type("x");
    terminal.until("the end");  // reads until the program has ended
    int status = 0;
    rusage usage{};
    if (!ok) {
        kill(terminal.pid, SIGKILL);
    }
    wait4(terminal.pid, &status, 0, &usage);
    kill(host, SIGTERM);
    waitpid(host, nullptr, 0);
    fs::remove_all(directory);
    if (!ok) {
        fail("the run did not get to the end of the flood and Exit");
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf(
        "flood %s MB: wall %.2f s (%.1f MB/s), zirt CPU %.2f s (user %ld.%02ld, system "
        "%ld.%02ld)\n",
        megabytes.c_str(), wall, std::atof(megabytes.c_str()) / wall, cpu, usage.ru_utime.tv_sec,
        usage.ru_utime.tv_usec / 10000, usage.ru_stime.tv_sec, usage.ru_stime.tv_usec / 10000);
    return 0;
}
