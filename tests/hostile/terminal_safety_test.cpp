// The real zirt in a pseudo-terminal against hosts that send what no game should: escape
// sequences aimed at the terminal, every byte value, NUL lines, 32 KB lines, a flood without a
// line end, and a flood the process is killed in. What the program writes to its terminal is
// checked byte for byte, its logs against what the host sent, its memory from /proc.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/zirt_terminal.h"
#include "hostile/threaded_host.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* READY = "host-ready";
constexpr const char* END_MARK = "host-end-mark";

// Session windows maximized; `raw`: telnet and colour decoding off, so that every byte the host
// sends but NUL reaches the pane and the log as it came.
void write_settings(bool raw) {
    std::filesystem::create_directories(settings_folder());
    std::string text = "[SessionWindow]\nmaximize=1\n";
    if (raw) {
        text += "[Options]\ntelnet=0\nansi=0\n";
    }
    write_file(settings_folder() + "/ZIRT.INI", text);
}

std::vector<std::string> command_line(const ThreadedHost& host) {
    write_file("hostile.zrt", "[Scripts]\ninit=log session.log\n");
    return {"127.0.0.1", std::to_string(host.port()), "hostile.zrt", "-c=Hero", "-p=pw"};
}

// The About box, then the Open dialog as the command line filled it; the host says it is ready.
void connect(ZirtTerminal& zirt) {
    ASSERT_TRUE(zirt.wait_for("[> OK <]")) << zirt.screen().text();
    zirt.type("\r");
    ASSERT_TRUE(zirt.wait_for("Character name:")) << zirt.screen().text();
    zirt.type("\r");
    ASSERT_TRUE(zirt.wait_for(READY)) << zirt.screen().text();
}

void leave(ZirtTerminal& zirt) {
    zirt.type(
        "\x1b"
        "f");
    ASSERT_TRUE(zirt.wait_for("Open Log...")) << zirt.screen().text();
    zirt.type("x");
    const int status = zirt.wait_exit();
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The first place where the program's terminal output holds something a host could have put
// there: a C0 control other than those curses moves with, an escape other than CSI, a charset
// choice or the keypad modes, a CSI the host asked for that curses never sends, a C1 control,
// or bytes that are not UTF-8. npos when there is none.
std::size_t first_foreign_byte(const std::string& out) {
    static const char* const hostCsi[] = {"\x1b[6n", "\x1b[21t",     "\x1b[c",       "\x1b[99;99H",
                                          "\x1b[5i", "\x1b[?2026$p", "\x1b[8;99;99t"};
    for (const char* csi : hostCsi) {
        if (std::size_t at = out.find(csi); at != std::string::npos) {
            return at;
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte == 0x1b) {
            const char next = i + 1 < out.size() ? out[i + 1] : '\0';
            if (std::string_view("[()=>78M").find(next) == std::string_view::npos) {
                return i;
            }
        } else if (byte < 0x20 || byte == 0x7f) {
            if (byte != '\r' && byte != '\n' && byte != '\b' && byte != '\t') {
                return i;
            }
        } else if (byte >= 0x80) {
            const int length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
            if (length == 0 || i + length > out.size()) {
                return i;
            }
            for (int k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(out[i + k]) & 0xc0) != 0x80) {
                    return i;
                }
            }
            if (byte == 0xc2 && static_cast<unsigned char>(out[i + 1]) < 0xa0) {
                return i;  // U+0080 to U+009F, the C1 controls
            }
            i += static_cast<std::size_t>(length - 1);
        }
    }
    return std::string::npos;
}

std::string around(const std::string& out, std::size_t at) {
    std::string shown;
    for (std::size_t i = at >= 16 ? at - 16 : 0; i < out.size() && i < at + 16; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(out[i]));
        shown += hex;
    }
    return shown;
}

// What hosts aim at a terminal, and bytes no text holds.
std::string hostile_stream() {
    std::string stream;
    stream += "clipboard \x1b]52;c;ZWNobyBwd25lZAo=\x07 written\r\n";
    stream += "title \x1b]0;owned\x07 and \x1b]2;owned\x1b\\ set\r\n";
    stream += "cursor \x1b[99;99H\x1b[2J\x1b[6n\x1b[21t\x1b[c\x1b[8;99;99t moved\r\n";
    stream += "dcs \x1bP1$r0m\x1b\\ \x1bPq#0;2;0;0;0\x1b\\ \x1b_apc\x1b\\ \x1b^pm\x1b\\ sent\r\n";
    stream +=
        "c1 \x9b"
        "6n \x9d"
        "0;t\x9c \x90q\x9c \x1b"
        "c reset \x1b[5i print\r\n";
    stream += "bell " + std::string(2000, '\x07') + " flood\r\n";
    stream += "nul " + std::string(4096, '\0') + " line\r\n";
    std::string every;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n') {
            every += static_cast<char>(byte);
        }
    }
    stream += "every " + every + " value\r\n";
    for (int line = 0; line < 3; ++line) {
        std::string text(32 * 1024, 'a');
        for (std::size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(line)) % 26);
        }
        stream += text + "\r\n";
    }
    return stream + END_MARK + "\r\n";
}

std::string without_nul(std::string text) {
    std::erase(text, '\0');
    return text;
}

// The host's escapes, C1 controls and bell flood, every byte value, NUL and 32 KB lines: the
// terminal gets none of it as a control, keys still go to the host, and the session log holds
// what the pane was given; with the decoders off that is the host's bytes but NUL, exactly.
TEST(HostileText, NeverReachesTheTerminalAsAControlAndIsLoggedAsShown) {
    for (const bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "decoders off" : "telnet and colour decoding on");
        const std::string stream = hostile_stream();
        ThreadedHost host([&stream](HostConnection& c) {
            if (c.send(std::string(READY) + "\r\n") && c.wait_for("go\r\n")) {
                c.send(stream);
            }
        });
        ASSERT_NE(host.port(), 0);
        write_settings(raw);
        std::filesystem::remove("session.log");
        ZirtTerminal zirt(command_line(host));
        connect(zirt);
        zirt.type("go\r");
        ASSERT_TRUE(zirt.wait_for(END_MARK)) << zirt.screen().text();
        zirt.type("after\r");
        EXPECT_TRUE(host.wait_received("after\r\n", 15000));
        leave(zirt);

        const std::string& out = zirt.output();
        const std::size_t foreign = first_foreign_byte(out);
        EXPECT_EQ(foreign, std::string::npos) << "at " << foreign << ": " << around(out, foreign);
        for (const char* payload : {"ZWNobyBwd25lZAo", "owned", "1$r0m"}) {
            EXPECT_EQ(out.find(std::string("\x1b]") + payload), std::string::npos) << payload;
        }
        const std::string log = read_file("session.log");
        const std::string start = std::string(READY) + "\r\nHero>> go\r\n";
        if (raw) {
            EXPECT_EQ(log, start + without_nul(stream) + "Hero>> after\r\n");
        } else {
            EXPECT_EQ(log.rfind(start, 0), 0u) << log.substr(0, 200);
            for (const char* shown : {"clipboard ", " written\r\n", "every ", " value\r\n",
                                      "nul  line\r\n", "bell ", " flood\r\n"}) {
                EXPECT_NE(log.find(shown), std::string::npos) << shown;
            }
            const std::string& lastLine =
                stream.substr(stream.size() - 32 * 1024 - 4 - std::string(END_MARK).size());
            EXPECT_NE(log.find(lastLine), std::string::npos);
        }
    }
}

// Printable bytes that depend on their place in the stream, so that a lost, doubled or moved
// byte shows; never a line end.
char flood_byte(std::uint64_t position) {
    return static_cast<char>(' ' +
                             ((static_cast<std::uint32_t>(position) * 0x9E3779B1u) >> 24) % 95);
}

std::uint64_t flood_size() {
    const char* megabytes = std::getenv("ZIRT_HOSTILE_FLOOD_MB");
#ifdef ZIRT_SANITIZED
    std::uint64_t fallback = 16;
#else
    std::uint64_t fallback = 64;
#endif
    return (megabytes != nullptr ? std::strtoull(megabytes, nullptr, 10) : fallback) << 20;
}

long status_kilobytes(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(field));
        }
    }
    return -1;
}

// The first place where the file's bytes from `from` on differ from the flood, read in pieces
// so that a gigabyte log needs no gigabyte of memory; npos when all of the flood is there.
std::uint64_t first_flood_mismatch(const std::string& path, std::uint64_t from,
                                   std::uint64_t size) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(from));
    std::vector<char> piece(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        file.read(piece.data(),
                  static_cast<std::streamsize>(std::min<std::uint64_t>(piece.size(), size - at)));
        const auto got = static_cast<std::uint64_t>(file.gcount());
        if (got == 0) {
            return at;
        }
        for (std::uint64_t i = 0; i < got; ++i) {
            if (piece[i] != flood_byte(at + i)) {
                return at + i;
            }
        }
        at += got;
    }
    return std::string::npos;
}

// A host that never ends its line: the output pane keeps a bounded tail of it, the program's
// memory stays bounded, a line typed meanwhile reaches the host before the flood ends, and the
// log holds every byte.
TEST(HostileText, AFloodWithoutALineEndIsBoundedLoggedAndLeavesTheKeysServed) {
    const std::uint64_t size = flood_size();
    std::atomic<std::uint64_t> sent{0};
    ThreadedHost host([&](HostConnection& c) {
        if (!c.send(std::string(READY) + "\r\n") || !c.wait_for("go\r\n")) {
            return;
        }
        std::string piece(64 * 1024, ' ');
        while (sent < size) {
            const std::uint64_t at = sent;
            const std::size_t count = std::min<std::uint64_t>(piece.size(), size - at);
            for (std::size_t i = 0; i < count; ++i) {
                piece[i] = flood_byte(at + i);
            }
            if (!c.send(std::string_view(piece.data(), count))) {
                return;
            }
            sent = at + count;
        }
        c.send(std::string("\r\n") + END_MARK + "\r\n");
    });
    ASSERT_NE(host.port(), 0);
    write_settings(false);
    ZirtTerminal zirt(command_line(host));
    connect(zirt);
    const long before = status_kilobytes(zirt.pid(), "VmRSS:");
    zirt.type("go\r");
    ASSERT_TRUE(host.wait_received("go\r\n", 15000));
    zirt.type("during\r");
    ASSERT_TRUE(host.wait_received("during\r\n", 15000));
    const std::uint64_t sentWhenTyped = sent;
#ifndef ZIRT_SANITIZED
    // A race by nature (the kernel takes megabytes before the program reads them): under the
    // sanitizers' pace on a loaded machine the host can be done before the typed line comes.
    EXPECT_LT(sentWhenTyped, size) << "the line typed arrived only after the flood";
#endif

    // Each bounded wait must see the flood move on.
    const auto started = Clock::now();
    for (std::uint64_t seen = sentWhenTyped; !zirt.wait_for(END_MARK); seen = sent) {
        ASSERT_GT(sent.load(), seen) << "the flood stalled\n" << zirt.screen().text();
    }
    const long peak = status_kilobytes(zirt.pid(), "VmHWM:");
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf(
        "flood of %llu MB without a line end: %.1f s, resident %ld kB before, peak %ld kB\n",
        static_cast<unsigned long long>(size >> 20), seconds, before, peak);
    leave(zirt);
#ifndef ZIRT_SANITIZED
    EXPECT_LT(peak - before, 64 * 1024) << "kB grown";
#endif

    const std::string start = std::string(READY) + "\r\nHero>> go\r\n";
    const std::string echo = "Hero>> during\r\n";
    std::ifstream log("session.log", std::ios::binary);
    std::string head(start.size(), '\0');
    log.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, start);
    // The echo of the typed line stands where the flood was when it was sent: found and cut out,
    // the rest is the flood.
    const std::uint64_t logSize = std::filesystem::file_size("session.log");
    const std::string tailExpected = "\r\n" + std::string(END_MARK) + "\r\n";
    ASSERT_EQ(logSize, start.size() + echo.size() + size + tailExpected.size());
    const std::uint64_t mismatch = first_flood_mismatch("session.log", start.size(), size);
    ASSERT_NE(mismatch, std::string::npos);
    // The flood may go on as the echo begins (its byte is an 'H' one time in 95): the echo stands
    // at the first byte that differs or up to its length before.
    std::uint64_t echoAt = mismatch;
    std::string found(echo.size(), '\0');
    for (std::uint64_t back = 0; back < echo.size() && back <= mismatch; ++back) {
        echoAt = mismatch - back;
        log.clear();
        log.seekg(static_cast<std::streamoff>(start.size() + echoAt));
        log.read(found.data(), static_cast<std::streamsize>(found.size()));
        if (found == echo) {
            break;
        }
    }
    ASSERT_EQ(found, echo) << "at " << mismatch;
    // The rest compared in place: the flood goes on from echoAt after the echo.
    std::ifstream rest("session.log", std::ios::binary);
    rest.seekg(static_cast<std::streamoff>(start.size() + echoAt + echo.size()));
    std::vector<char> piece(1 << 20);
    for (std::uint64_t at = echoAt; at < size;) {
        rest.read(piece.data(),
                  static_cast<std::streamsize>(std::min<std::uint64_t>(piece.size(), size - at)));
        const auto got = static_cast<std::uint64_t>(rest.gcount());
        ASSERT_GT(got, 0u) << "log ends at " << at;
        for (std::uint64_t i = 0; i < got; ++i) {
            ASSERT_EQ(piece[i], flood_byte(at + i)) << "at " << at + i;
        }
        at += got;
    }
    std::string tail(tailExpected.size(), '\0');
    rest.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, tailExpected);
    std::filesystem::remove("session.log");
}

// The numbered lines of the kill test's flood.
std::string flood_line(unsigned number) {
    char line[64];
    std::snprintf(line, sizeof line, "flood line %08u of a host that never stops\r\n", number);
    return line;
}

// The highest line number the screen shows, or -1.
long highest_line_shown(const Screen& screen) {
    long highest = -1;
    for (int row = 0; row < screen.rows(); ++row) {
        const std::string text = screen.row(row);
        const std::size_t at = text.find("flood line ");
        if (at != std::string::npos && text.size() >= at + 19) {
            highest = std::max(highest, std::atol(text.c_str() + at + 11));
        }
    }
    return highest;
}

// The log must be the flood's lines from 0 on, the last perhaps cut; `after` is what precedes
// them. The count of whole lines, or -1 when a line is out of place.
long whole_flood_lines(const std::string& log, const std::string& after) {
    std::size_t at = log.find(after);
    if (at == std::string::npos) {
        return -1;
    }
    at += after.size();
    unsigned number = 0;
    for (;; ++number) {
        const std::string line = flood_line(number);
        if (log.compare(at, line.size(), line) != 0) {
            const std::string rest = log.substr(at);
            return line.rfind(rest, 0) == 0 ? static_cast<long>(number) : -1;
        }
        at += line.size();
    }
}

void kill_during_flood(unsigned linesPerSend, int pauseMs, long showFrom) {
    ThreadedHost host([=](HostConnection& c) {
        if (!c.send(std::string(READY) + "\r\n") || !c.wait_for("go\r\n")) {
            return;
        }
        std::string piece;
        for (unsigned number = 0; !c.stopping();) {
            piece.clear();
            for (unsigned i = 0; i < linesPerSend; ++i) {
                piece += flood_line(number++);
            }
            if (!c.send(piece) || (pauseMs > 0 && !c.pause(pauseMs))) {
                return;
            }
        }
    });
    ASSERT_NE(host.port(), 0);
    write_settings(false);
    ZirtTerminal zirt(command_line(host));
    connect(zirt);
    zirt.type(
        "\x1b"
        "f");
    ASSERT_TRUE(zirt.wait_for("Open Log...")) << zirt.screen().text();
    zirt.type("l");
    ASSERT_TRUE(zirt.wait_for("(append)")) << zirt.screen().text();
    zirt.type("all.log\r");
    ASSERT_TRUE(zirt.wait_for("Make it?")) << zirt.screen().text();
    zirt.type("\r");
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) { return !s.shows("Make it?"); }));
    zirt.type("go\r");
    ASSERT_TRUE(zirt.wait_until([showFrom](const Screen& s) {
        return highest_line_shown(s) > showFrom;
    })) << zirt.screen().text();
    const long shown = highest_line_shown(zirt.screen());
    const auto kill = Clock::now() + std::chrono::milliseconds(250);
    while (Clock::now() < kill) {
        zirt.wait_until([&](const Screen&) { return Clock::now() >= kill; });
    }
    zirt.signal(SIGKILL);
    const int status = zirt.wait_exit();
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    struct Log {
        const char* path;
        std::string before;  // what precedes the flood in it
    } logs[] = {{"session.log", "Hero>> go\r\n"}, {"all.log", "Hero>> go\r\n"}};
    for (const Log& log : logs) {
        const long lines = whole_flood_lines(read_file(log.path), log.before);
        EXPECT_GT(lines, shown) << log.path << ": the screen showed line " << shown;
        std::printf("%s: %ld whole lines, the screen showed %ld 250 ms before the kill\n", log.path,
                    lines, shown);
    }
}

// Killed with both logs open during a flood: each log holds every line the screen showed a
// quarter of a second before the kill, in order, nothing doubled. The flood comes as fast as the
// program takes it, and as a trickle of a line every few milliseconds, which never fills a write
// buffer: then only flushing by time or when the loop waits puts the lines in the files.
TEST(HostileText, KilledDuringAFloodTheLogsHoldWhatWasShown) {
    struct Case {
        const char* name;
        unsigned linesPerSend;
        int pauseMs;    // the host's pace between sends
        long showFrom;  // the line the screen must show before the kill
    } cases[] = {{"flood", 300, 0, 20000}, {"trickle", 1, 4, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("session.log");
        std::filesystem::remove("all.log");
        kill_during_flood(c.linesPerSend, c.pauseMs, c.showFrom);
    }
}

}  // namespace
}  // namespace zirt::testing
