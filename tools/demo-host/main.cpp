// zirt-demo-host: a small text game on the loopback interface, for trying the client without the
// internet and for the tests and benchmarks that need a host that speaks like a game.
#include <cstdio>
#include <string>

#include "options.h"
#include "server.h"

int main(int argc, char** argv) {
    demo_host::Options options;
    std::string error;
    if (!demo_host::parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "zirt-demo-host: %s (--help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        demo_host::print_usage();
        return 0;
    }
    return demo_host::serve(options);
}
