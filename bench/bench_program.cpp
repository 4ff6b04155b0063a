/*
 * Puts up and takes down the process-wide state that a session benchmark runs on, and builds the
 * text its hosts send. The display backend and request globals are shared, so only one instance
 * may live at a time.
 */
#include "bench_program.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "platform/api.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/test_session_window.h"

namespace zirt::bench {

BenchProgram::BenchProgram(zirt::display::CellSize size) : screen(size) {
    zirt::display::set_backend(&screen);
    allocate_program_buffers();
    std::strcpy(requestCharacter, "Hero");
    std::strcpy(requestScript, "");
    hInstance = zirt::platform::program_instance();
    WSADATA data{};
    WSAStartup(0x0101, &data);
    zirt::testing::register_test_session_class();
    resolvedAddress = inet_addr("127.0.0.1");
    // No person is present to answer the box, so Enter is pushed for them whenever it is found.
    screen.set_idle_handler([](zirt::display::HeadlessBackend& backend) {
        if (FindWindow("#32770", "Session End") != 0) {
            backend.push_key({VK_RETURN, false, 0, "\r"});
        }
    });
    std::string pattern = (std::filesystem::temp_directory_path() / "zirt-bench-XXXXXX");
    // mkdtemp writes the final name over the X's in place, so it needs a writable string.
    folder = mkdtemp(pattern.data());
}

BenchProgram::~BenchProgram() {
    // A benchmark's callback may capture its locals by reference, so it must not outlive the run.
    zirt::testing::onOutputChangeOf = nullptr;
    WSACleanup();
    free_program_buffers();
    zirt::display::set_backend(nullptr);
    std::filesystem::remove_all(folder);
}

std::string game_stream(std::size_t bytes, bool escapedBytes) {
    constexpr std::size_t LINE_BYTES = 80;
    const std::string text = "You hit the goblin. The goblin is bleeding. Exits: north, south, up";
    auto line = [&](const std::string& before, const std::string& after) {
        std::string made = before + text;
        // Pads with dots to leave room for the ending: 80 - 2 - 4 = 74 when coloured, exactly the
        // 7-byte colour change plus 67 of text.
        made.resize(LINE_BYTES - 2 - after.size(), '.');
        return made + after + "\r\n";
    };
    const std::string plain = line("", "");
    const std::string coloured = line("\x1b[1;33m", "\x1b[0m");
    std::string accented = plain;
    if (escapedBytes) {
        accented.replace(10, 2, "\xff\xff");
    }
    std::string stream;
    stream.reserve(bytes);
    // Only whole lines are added, so 200 bytes asked for gives 160.
    for (int n = 1; stream.size() + LINE_BYTES <= bytes; ++n) {
        stream += n % 4 == 0 ? coloured : n % 100 == 1 ? accented : plain;
    }
    return stream;
}

}  // namespace zirt::bench
