// The settings: parse_command_line on a random command line, next_field on a random source into a
// destination of random capacity, and load_settings on a random settings file (the About box
// answered), then save_settings and load_settings again, which must read what was saved as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/kernel/profile_document.h"
#include "shell/command_line.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/settings.h"
#include "shell_fixture.h"
#include "support/fresh_state.h"
#include "support/fuzz_input.h"
#include "support/test_user.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

void check_command_line(std::string text) {
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    parse_command_line(line.data());
    for (const char* request :
         {requestAddress, requestPort, requestScript, requestCharacter, requestPassword}) {
        if (strnlen(request, REQUEST_STRING_SIZE) >= static_cast<size_t>(REQUEST_STRING_SIZE)) {
            fail("a request string without its terminator", text);
        }
    }
    // The password's place in the text is masked: read again, the text gives stars, or nothing.
    std::string password = requestPassword;
    std::vector<char> masked = line;
    parse_command_line(masked.data());
    if (std::strlen(requestPassword) != password.size() ||
        std::strspn(requestPassword, "*") != password.size()) {
        fail("the password stays in the command line", text);
    }
}

void check_next_field(const std::string& source, int capacity) {
    std::vector<char> destination(static_cast<size_t>(capacity) + 1, '\x5a');
    LPCSTR rest = next_field(source.c_str(), destination.data(), capacity);
    if (destination.back() != '\x5a' ||
        std::strlen(destination.data()) >= static_cast<size_t>(capacity)) {
        fail("a field past its capacity", source);
    }
    if (rest < source.c_str() || rest > source.c_str() + std::strlen(source.c_str())) {
        fail("the rest is outside the source", source);
    }
}

// What load_settings sets, for comparing two loads. The file keeps the font's weight in hundreds,
// and its values without blanks around them: a log file name cut to size at a blank loses it.
std::string settings_now() {
    std::string logFile(zirt::platform::trim_blanks(logFilePath));
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s|%d|%d|%d|%d|%d,%d,%d,%d|%d|%d,%d,%d,%d|%d|%ld,%ld|%s,%ld,%ld,%ld|%lu",
                  logFile.c_str(), echo_sends, telnet_enabled, ansi, cmd_prefix[0],
                  appPosition.left, appPosition.top, appPosition.width, appPosition.height,
                  appMaximize, sessionPosition.left, sessionPosition.top, sessionPosition.width,
                  sessionPosition.height, sessionMaximize, static_cast<long>(promptPlacement.x),
                  static_cast<long>(promptPlacement.y), sendFontSpec.lfFaceName,
                  static_cast<long>(sendFontSpec.lfHeight), static_cast<long>(sendFontSpec.lfWidth),
                  static_cast<long>(sendFontSpec.lfWeight / 100),
                  static_cast<unsigned long>(scrollback));
    return text;
}

void load() {
    zirt::platform::clear_profile_cache();
    load_settings();
    DeleteObject(sendFont);
    sendFont = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    zirt::fuzzing::FreshInput fresh;
    zirt::testing::reset_program_values();
    zirt::testing::TestUser user;
    zirt::fuzzing::ModalPerson person(user, "\0\1");
    WSADATA wsa{};
    WSAStartup(0x0101, &wsa);
    if (!allocate_program_buffers()) {
        fail("no program buffers", "");
    }
    localAddress = inet_addr("10.1.2.3");

    check_command_line(provider.ConsumeRandomLengthString(600));
    std::string source = provider.ConsumeRandomLengthString(300);
    check_next_field(source, provider.ConsumeIntegralInRange(1, 64));

    std::filesystem::create_directories(zirt::fuzzing::settings_folder());
    zirt::testing::write_file(zirt::fuzzing::settings_folder() + "/ZIRT.INI",
                              provider.ConsumeRemainingBytesAsString());
    load();
    std::string loaded = settings_now();
    save_settings();
    load();
    if (settings_now() != loaded) {
        fail("what was saved reads back otherwise", loaded + "\n  now " + settings_now());
    }

    free_program_buffers();
    WSACleanup();
    return 0;
}
