/*
 * Turns the command line into an Options, stopping at the first word it cannot take with a message
 * for the user. parse_options() walks the arguments with one index: a word that begins with a dash
 * goes to take_option(), which moves the index past the values of that switch, and any other word
 * must be the port. Numbers are checked against their range before they are scaled or narrowed.
 * After a failure the Options may be partly filled in.
 */
#include "options.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace demo_host {
namespace {

constexpr std::uint64_t MEGABYTE = 1024 * 1024;
// In bytes this comes to 2^40, so the product with MEGABYTE stays well inside 64 bits.
constexpr std::uint64_t LARGEST_FLOOD_MB = 1024 * 1024;
// 86400000, which fits the int that tickMs is.
constexpr std::uint64_t LONGEST_TICK_MS = 24 * 60 * 60 * 1000;

bool parse_number(std::string_view text, std::uint64_t largest, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, failure] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "12x" stops early, while "", "-1" and a number beyond 64 bits
    // fail. A number above the largest is refused too, but has been written to value by then.
    return failure == std::errc{} && stop == end && value <= largest;
}

// The value of the option at argv[index], which it steps past.
bool option_number(int argc, char** argv, int& index, std::uint64_t largest, std::uint64_t& value,
                   std::string& error) {
    std::string name = argv[index];
    if (index + 1 >= argc || !parse_number(argv[index + 1], largest, value)) {
        error = name + " takes a number from 0 to " + std::to_string(largest);
        return false;
    }
    ++index;
    return true;
}

bool take_option(int argc, char** argv, int& index, Options& options, std::string& error) {
    std::string_view word = argv[index];
    std::uint64_t value = 0;
    if (word == "--bare-lf") {
        options.bareLf = true;
    } else if (word == "--telnet") {
        options.telnet = true;
    } else if (word == "--mccp") {
        options.mccp = true;
        // No switch turns telnet off again, so the order of the switches does not matter.
        options.telnet = true;
    } else if (word == "--colour" || word == "--color") {
        options.colour = true;
    } else if (word == "--quiet") {
        options.quiet = true;
    } else if (word == "--help" || word == "-h") {
        // Parsing goes on after this, so a bad word later in the line is still an error and the
        // help is not shown.
        options.help = true;
    } else if (word == "--tls") {
        // Empty names are refused because serve() takes an empty certificate name to mean no TLS.
        if (index + 2 >= argc || argv[index + 1][0] == '\0' || argv[index + 2][0] == '\0') {
            error = "--tls takes the certificate file and the key file";
            return false;
        }
        options.tlsCertificate = argv[++index];
        options.tlsKey = argv[++index];
    } else if (word == "--flood") {
        if (!option_number(argc, argv, index, LARGEST_FLOOD_MB, value, error)) {
            return false;
        }
        // 3 gives 3145728 bytes; 0 is accepted and means no flood, as without the switch.
        options.floodBytes = value * MEGABYTE;
    } else if (word == "--seed") {
        if (!option_number(argc, argv, index, UINT64_MAX, options.seed, error)) {
            return false;
        }
        // Tells --seed 0 from no seed at all, for which serve() draws a random one.
        options.seedGiven = true;
    } else if (word == "--tick") {
        if (!option_number(argc, argv, index, LONGEST_TICK_MS, value, error)) {
            return false;
        }
        options.tickMs = static_cast<int>(value);
    } else {
        error = "unknown option " + std::string(word);
        return false;
    }
    return true;
}

}  // namespace

bool parse_options(int argc, char** argv, Options& options, std::string& error) {
    bool portGiven = false;
    for (int index = 1; index < argc; ++index) {
        // Only the first character counts, so "-5" is reported as an unknown option and not as a
        // bad port.
        if (std::strncmp(argv[index], "-", 1) == 0) {
            if (!take_option(argc, argv, index, options, error)) {
                return false;
            }
            continue;
        }
        std::uint64_t port = 0;
        // Port 0 is a valid choice and also the default, so a flag and not the value shows that a
        // port was given already.
        if (portGiven || !parse_number(argv[index], 65535, port)) {
            error = "the one argument without a switch is the port, a number from 0 to 65535";
            return false;
        }
        options.port = static_cast<unsigned short>(port);
        portGiven = true;
    }
    return true;
}

void print_usage() {
    std::printf(
        "Usage: zirt-demo-host [options] [port]\n"
        "\n"
        "A small text game on 127.0.0.1 to try a client on. The port (default 0: any free\n"
        "one) is printed as the first line of standard output; the log goes to standard error.\n"
        "\n"
        "  --bare-lf     end lines with LF alone (default CR LF)\n"
        "  --telnet      speak telnet: offer EOR and SGA, ask for the terminal type, window\n"
        "                size and UTF-8, end prompts with EOR (or GA), echo off for passwords\n"
        "  --mccp        offer compression (MCCP2, telnet option 86; implies --telnet) and\n"
        "                compress what a client that agrees is sent\n"
        "  --colour      room names, exits and events in ANSI colour\n"
        "  --tls CERT KEY  speak TLS with this certificate chain and key (PEM files); a\n"
        "                client that speaks plain text is told so and closed\n"
        "  --flood MB    after login, send MB megabytes (of 1048576 bytes) of game-like lines,\n"
        "                then the line END-OF-STREAM, then play on\n"
        "  --seed N      the seed of the timed events, to repeat a run's events\n"
        "  --tick MS     milliseconds between timed events (default 2000); 0: time passes\n"
        "                only when a player types wait\n"
        "  --quiet       no log\n"
        "  --help        this text\n"
        "\n"
        "SIGINT or SIGTERM stops the host.\n");
}

}  // namespace demo_host
