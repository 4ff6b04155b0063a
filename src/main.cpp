// The executable: answers --help and --version, lets one copy run per settings file, puts the
// screen on the terminal, and hands the arguments to the program as its one command-line text.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display/backend.h"
#include "platform/kernel/instances.h"
#include "platform/kernel/process_signals.h"
#include "platform/kernel/settings_path.h"
#include "platform/kernel/single_copy.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/user/end_signals.h"
#include "platform/user/windows.h"
#include "shell/about_box.h"
#include "shell/argument_list.h"
#include "shell/startup.h"

namespace {

// Kept at file scope because hide_password receives only the command-line text and has no
// parameter for argc and argv. Both hold their empty values until main sets them, just before run.
int argumentCount = 0;
char** arguments = nullptr;

// The one %s, near the end of the text, takes the resolved path of ZIRT.INI, so the help names the
// settings file for this user's surroundings.
void print_usage() {
    std::printf(
        "Usage: zirt [switches] [address [port [script [character [password]]]]]\n"
        "\n"
        "A client for multi-user text games. With a port or any of the switches with \"=\"\n"
        "below, the Open dialog comes up at start, filled in.\n"
        "\n"
        "  -A=address    the host's name or dotted address\n"
        "  -N=port       the host's port number\n"
        "  -S=script     the character's script file\n"
        "  -C=character  the character's name\n"
        "  -P=password   the character's password (masked in the process list)\n"
        "  -T            TLS: the session's connection is encrypted and the host's\n"
        "                certificate checked; one that does not verify is shown in a box\n"
        "                that asks whether to trust it (Cancel unless you say so)\n"
        "  -D            debug mode: sessions open without a connection; the rest is not read\n"
        "\n"
        "Switches take either case and \"-\" or \"/\"; give a path that begins with \"/\" as\n"
        "-S=path. Words without a switch fill the first empty of address, port, script,\n"
        "character and password. A word beginning with \";\" ends the command line.\n"
        "\n"
        "  --help        show this text\n"
        "  --version     show the version\n"
        "\n"
        "Settings: %s\n"
        "\n"
        "See zirt(1) for the keys, the files and the script language.\n",
        zirt::platform::resolve_profile_path("ZIRT.INI").c_str());
}

void hide_password(const char* commandLine) {
    copy_into_arguments(commandLine, argumentCount, arguments);
}

// Returns 1 when the terminal cannot be used, otherwise the program's own exit code. The backend
// is a local object, so it is destroyed on every return, before main looks at a pending signal.
int run(std::string& commandLine) {
    zirt::terminal::TerminalBackend terminal;
    if (!terminal.ready()) {
        std::fprintf(stderr, "zirt: %s\n", terminal.failure().c_str());
        return 1;
    }
    // set_backend stores only the pointer and ownership stays here, so the terminal must outlive
    // all drawing done by zirt_main.
    zirt::display::set_backend(&terminal);
    // Passes the string's own writable buffer, which is why run takes a non-const reference;
    // main's commandLine keeps it alive for the whole call.
    int exitCode = zirt_main(zirt::platform::program_instance(), 0, commandLine.data(),
                             SW_SHOWNORMAL, &hide_password);
    // Must come before the return destroys the terminal: backend() would otherwise hand out a
    // dangling pointer. After this it falls back to the headless one.
    zirt::display::set_backend(nullptr);
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the first argument is compared, so "zirt -D --help" starts the program. Both
    // informational switches return before the lock is taken and so work while another copy runs.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        print_usage();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ZIRT %s\n", PROGRAM_VERSION);
        return 0;
    }
    // Taken before the terminal backend exists, so the message goes to an untouched screen. A
    // second copy ends with 0, not an error code.
    if (zirt::platform::take_single_copy_lock() == zirt::platform::CopyLock::AlreadyRunning) {
        std::fputs("ZIRT is already running.\n", stderr);
        return 0;
    }
    argumentCount = argc;
    arguments = argv;
    std::string commandLine = join_arguments(argc, argv);
    int exitCode = run(commandLine);
    // Ended in order on a signal, with the terminal back: whoever started us learns of the signal.
    if (int number = zirt::platform::loop_end_signal(); number != 0) {
        zirt::platform::end_as_signalled(number);
    }
    return exitCode;
}
