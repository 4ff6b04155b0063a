// Script label lookups: every script label run reads its line of the [Scripts] section, so this is
// the profile read the program repeats most.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform/kernel/profile.h"

namespace {

constexpr int LABELS = 1000;
constexpr const char* LABEL = "label0500";

const char* const COMMANDS[] = {
    "say Hello there, %1!;bow %1;emote waves cheerfully",
    "cast 'cure light wounds' %1;wait 2;cast 'bless' %1;say Stay safe out there",
    "get all corpse;sacrifice corpse;look;score",
    "north;north;east;open door;east;unlock chest;open chest;get all chest",
    "tell %1 \"I will be right back, brb\",1;afk",
    "wield sword;wear shield;kill %1;wait 1;bash %1;flee",
};

std::string label(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "label%04d", i);
    return name;
}

// The value of LABEL is "mark=" followed by marker, so a rewrite can change just that.
std::string script_file(char marker) {
    std::string text = "; ZIRT script file\r\n[Variables]\r\n";
    for (int i = 0; i < 10; ++i) {
        text += "var" + std::to_string(i) + "=" + std::to_string(i * 37) + "\r\n";
    }
    text += "\r\n[Triggers]\r\n";
    for (int i = 0; i < 20; ++i) {
        text += "trigger" + std::to_string(i) + "=\"tells you\",label" + std::to_string(i) + "\r\n";
    }
    text += "\r\n[Scripts]\r\n";
    for (int i = 0; i < LABELS; ++i) {
        std::string value = COMMANDS[i % std::size(COMMANDS)];
        if (label(i) == LABEL) {
            value = std::string("mark=") + marker + ";" + value;
        }
        text += label(i) + "=" + value + "\r\n";
    }
    return text;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// A private folder for the files, removed at exit.
class Workspace {
  public:
    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zirt-bench-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder");
        }
        folder_ = pattern;
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string path(const char* name) const { return folder_ + "/" + name; }

  private:
    std::string folder_;
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

// A file the cache can trust: its times are set 10 s back, and its ctime (which cannot be set) is
// let age past the 2 s window in which a same-size rewrite could go unseen.
const std::string& settled_file() {
    static const std::string path = [] {
        std::string file = workspace().path("SETTLED.INI");
        write_bytes(file, script_file('a'));
        timespec past{time(nullptr) - 10, 0};
        timespec times[2] = {past, past};
        utimensat(AT_FDCWD, file.c_str(), times, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        return file;
    }();
    return path;
}

bool looked_up(const std::string& file, char marker) {
    char buffer[1024];
    GetPrivateProfileString("Scripts", LABEL, "", buffer, sizeof buffer, file.c_str());
    return buffer[0] == 'm' && buffer[5] == marker;
}

void BM_LookupUnchanged(benchmark::State& state) {
    const std::string& file = settled_file();
    if (!looked_up(file, 'a')) {
        state.SkipWithError("wrong value");
        return;
    }
    char buffer[1024];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GetPrivateProfileString("Scripts", LABEL, "", buffer, sizeof buffer, file.c_str()));
    }
}
BENCHMARK(BM_LookupUnchanged);

// Every lookup follows a rewrite of one value (same size, in place); only the lookup is timed.
void BM_LookupAfterChange(benchmark::State& state) {
    const std::string file = workspace().path("CHANGED.INI");
    const std::string versions[2] = {script_file('a'), script_file('b')};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        turn ^= 1;
        write_bytes(file, versions[turn]);
        state.ResumeTiming();
        if (!looked_up(file, "ab"[turn])) {
            state.SkipWithError("change not seen");
            break;
        }
    }
}
BENCHMARK(BM_LookupAfterChange);

// The same with the rewrite timed too.
void BM_RewriteAndLookup(benchmark::State& state) {
    const std::string file = workspace().path("REWRITTEN.INI");
    const std::string versions[2] = {script_file('a'), script_file('b')};
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        write_bytes(file, versions[turn]);
        if (!looked_up(file, "ab"[turn])) {
            state.SkipWithError("change not seen");
            break;
        }
    }
}
BENCHMARK(BM_RewriteAndLookup);

// Within 2 s of a change each lookup reads the file again to compare it.
void BM_LookupRecentlyChanged(benchmark::State& state) {
    const std::string file = workspace().path("RECENT.INI");
    write_bytes(file, script_file('a'));
    char buffer[1024];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GetPrivateProfileString("Scripts", LABEL, "", buffer, sizeof buffer, file.c_str()));
    }
}
BENCHMARK(BM_LookupRecentlyChanged)->MinTime(0.2);

// A value changed through WritePrivateProfileString (with its fsync), then read back.
void BM_WriteThenLookup(benchmark::State& state) {
    const std::string file = workspace().path("WRITTEN.INI");
    write_bytes(file, script_file('a'));
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        std::string value = std::string("mark=") + "ab"[turn] + ";say hi";
        WritePrivateProfileString("Scripts", LABEL, value.c_str(), file.c_str());
        if (!looked_up(file, "ab"[turn])) {
            state.SkipWithError("write not seen");
            break;
        }
    }
}
BENCHMARK(BM_WriteThenLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
