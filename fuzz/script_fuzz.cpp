// The script language: a script file of random [Variables], [Triggers], [HotKeys] and [Scripts]
// loaded into a debug-mode session (its "init" runs), then random command lines and hotkeys.
// Input: the script file, a line "%%", then one command line a line; a line "@x" presses the
// hotkey that x chooses. Modal boxes are answered by the bytes of the command lines.
//
// Bounds: texts with `exec` or a path separator are not run (see is_contained_script_text), and
// each input may look up MAX_LABEL_RUNS labels: a label may run itself through nesting the program
// bounds, but one that runs itself twice per line takes time exponential in that bound.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "script/interpreter.h"
#include "support/fuzz_input.h"
#include "support/fuzz_session.h"

namespace {

constexpr int MAX_LABEL_RUNS = 3000;
int labelRuns = 0;

}  // namespace

// The interpreter's label lookups come here (the target links with
// --wrap=GetPrivateProfileString's symbol); past the budget every label reads as missing.
extern "C" int __real__Z23GetPrivateProfileStringPKcS0_S0_PciS0_(LPCSTR, LPCSTR, LPCSTR, LPSTR, int,
                                                                 LPCSTR);
extern "C" int __wrap__Z23GetPrivateProfileStringPKcS0_S0_PciS0_(LPCSTR section, LPCSTR key,
                                                                 LPCSTR defaultValue, LPSTR buffer,
                                                                 int size, LPCSTR fileName) {
    if (section != nullptr && std::string_view(section) == "Scripts" &&
        ++labelRuns > MAX_LABEL_RUNS && size > 0) {
        buffer[0] = '\0';
        return 0;
    }
    return __real__Z23GetPrivateProfileStringPKcS0_S0_PciS0_(section, key, defaultValue, buffer,
                                                             size, fileName);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = zirt::fuzzing::as_text(data, size);
    if (!zirt::fuzzing::is_contained_script_text(input)) {
        return -1;
    }
    constexpr std::string_view SEPARATOR = "\n%%\n";
    size_t split = input.find(SEPARATOR);
    std::string_view script = input.substr(0, split);
    std::string_view lines = split == std::string_view::npos
                                 ? std::string_view{}
                                 : input.substr(split + SEPARATOR.size());

    labelRuns = 0;
    zirt::fuzzing::FreshInput fresh;
    zirt::fuzzing::FuzzSession fuzzSession(zirt::fuzzing::FuzzSession::Mode::Debug, script, lines);
    while (!lines.empty() && fuzzSession.session() != nullptr) {
        size_t end = lines.find('\n');
        std::string line(lines.substr(0, end));
        lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 1);
        if (line.size() == 2 && line[0] == '@') {
            fuzzSession.press_hotkey(static_cast<unsigned char>(line[1]));
        } else {
            run_command_line(fuzzSession.session(), line.c_str());
            fuzzSession.harness().run();
        }
    }
    return 0;
}
