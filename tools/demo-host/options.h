// The host's command line.
#pragma once

#include <cstdint>
#include <string>

namespace demo_host {

struct Options {
    unsigned short port = 0;  // 0: any free port
    bool bareLf = false;
    bool telnet = false;
    bool colour = false;
    bool mccp = false;  // implies telnet
    std::uint64_t floodBytes = 0;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    int tickMs = 2000;  // 0: time passes only when a player waits
    bool quiet = false;
    std::string tlsCertificate;  // with --tls: PEM files of the certificate chain and its key
    std::string tlsKey;
    bool help = false;
};

// False, with `error` saying why, when the command line is not one the host takes.
bool parse_options(int argc, char** argv, Options& options, std::string& error);
void print_usage();

}  // namespace demo_host
