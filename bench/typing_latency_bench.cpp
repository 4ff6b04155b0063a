// A line typed during a flood, measured at the host: a loopback host in this process floods the
// real zirt (in a 120 x 40 pseudo-terminal) with game lines as fast as it reads them, while this
// program types "ping N" and Enter every 100 ms; the host notes when each line arrives. Prints the
// median and the largest time from the typed Enter to the line at the host.
//
// Usage: zirt_typing_bench ZIRT [LINES]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "program_terminal.h"

namespace {

using zirt::bench::Clock;
using zirt::bench::fail;

struct Pings {
    std::mutex mutex;
    std::vector<Clock::time_point> typed;    // by number
    std::vector<Clock::time_point> arrived;  // by number, for those the host has seen
    std::vector<bool> seen;
    std::atomic<long long> flooded{0};  // bytes the host sent
};

int listen_on_loopback(unsigned short* port) {
    int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(server, 1) != 0 ||
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        fail("no loopback socket");
    }
    *port = ntohs(address.sin_port);
    return server;
}

// Sends game lines whenever the socket takes them and reads what the client sends, until `stop`.
void flood(int connection, Pings& pings, const std::atomic<bool>& stop) {
    std::string block;
    for (int i = 0; block.size() < 60000; ++i) {
        block += "The orc swings at you and misses. You hit the orc hard. [" + std::to_string(i) +
                 "]\r\n";
    }
    std::size_t sent = 0;
    std::string received;
    while (!stop) {
        pollfd ready{connection, POLLIN | POLLOUT, 0};
        if (poll(&ready, 1, 50) <= 0) {
            continue;
        }
        if (ready.revents & POLLOUT) {
            const ssize_t wrote = send(connection, block.data() + sent, block.size() - sent,
                                       MSG_DONTWAIT | MSG_NOSIGNAL);
            if (wrote > 0) {
                pings.flooded += wrote;
                sent = (sent + static_cast<std::size_t>(wrote)) % block.size();
            }
        }
        if (ready.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t got = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0) {
                return;
            }
            const auto now = Clock::now();
            received.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = received.find('\n')) != std::string::npos;
                 received.erase(0, end + 1)) {
                int number = -1;
                if (std::sscanf(received.c_str(), "ping %d", &number) == 1) {
                    std::lock_guard lock(pings.mutex);
                    if (number >= 0 && static_cast<std::size_t>(number) < pings.seen.size()) {
                        pings.arrived[static_cast<std::size_t>(number)] = now;
                        pings.seen[static_cast<std::size_t>(number)] = true;
                    }
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fail("usage: zirt_typing_bench ZIRT [LINES]");
    }
    const int lines = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 30;
    unsigned short port = 0;
    const int server = listen_on_loopback(&port);
    zirt::bench::ProgramTerminal terminal(argv[1], {"127.0.0.1", std::to_string(port), "-c=bench"},
                                          "[SessionWindow]\nmaximize=1\n");
    if (!terminal.until("[> OK <]")) {
        fail("no About box");
    }
    terminal.type("\r");
    if (!terminal.until("Character name:")) {
        fail("no Open dialog");
    }
    terminal.type("\r");
    pollfd incoming{server, POLLIN, 0};
    if (poll(&incoming, 1, 10000) <= 0) {
        fail("zirt did not connect");
    }
    const int connection = accept(server, nullptr, nullptr);
    Pings pings;
    pings.typed.resize(static_cast<std::size_t>(lines));
    pings.arrived.resize(static_cast<std::size_t>(lines));
    pings.seen.resize(static_cast<std::size_t>(lines));
    std::atomic<bool> stop{false};
    const auto floodStart = Clock::now();
    std::thread host(flood, connection, std::ref(pings), std::cref(stop));
    // A second of flood first, then a line every 100 ms; the screen is read all the while, as a
    // terminal does.
    auto next = Clock::now() + std::chrono::seconds(1);
    for (int number = 0; number < lines;) {
        terminal.read_waiting();
        if (Clock::now() < next) {
            usleep(1000);
            continue;
        }
        const std::string line = "ping " + std::to_string(number);
        terminal.type(line);
        {
            std::lock_guard lock(pings.mutex);
            pings.typed[static_cast<std::size_t>(number)] = Clock::now();
        }
        terminal.type("\r");
        ++number;
        next += std::chrono::milliseconds(100);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        terminal.read_waiting();
        std::lock_guard lock(pings.mutex);
        if (std::all_of(pings.seen.begin(), pings.seen.end(), [](bool seen) { return seen; })) {
            break;
        }
    }
    stop = true;
    host.join();
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
    terminal.stop();
    close(connection);
    close(server);
    std::vector<double> latencies;
    int lost = 0;
    for (std::size_t i = 0; i < pings.seen.size(); ++i) {
        if (!pings.seen[i]) {
            ++lost;
            continue;
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(pings.arrived[i] - pings.typed[i]).count());
    }
    if (latencies.empty()) {
        fail("no typed line reached the host");
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "typed line to the host during a flood (%.1f MB/s for %.1f s), %zu lines: median %.2f ms, "
        "max %.2f ms, %d not arrived\n",
        static_cast<double>(pings.flooded) / floodSeconds / 1e6, floodSeconds, latencies.size(),
        latencies[latencies.size() / 2], latencies.back(), lost);
    return lost == 0 ? 0 : 1;
}
