#include "server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "compress.h"
#include "flood.h"
#include "session.h"
#include "sockets.h"
#include "telnet.h"
#include "tls.h"
#include "world.h"

namespace demo_host {
namespace {

using Clock = std::chrono::steady_clock;

// A text game sends a few lines at a time: a client this far behind has stopped reading. The
// kernel's send buffer is kept small too, so that what a client holds up stays bounded.
constexpr std::size_t OUTPUT_BOUND = 128 * 1024;
constexpr int SEND_BUFFER = 64 * 1024;
// A refill makes about this much, so a flood of many megabytes is not in memory at once.
constexpr std::size_t FLOOD_CHUNK = 64 * 1024;
// Per client and turn of the loop, so that no client holds up the others.
constexpr std::size_t WRITE_PER_TURN = 256 * 1024;
constexpr std::size_t READ_PER_TURN = 4096;
constexpr int ACCEPTS_PER_TURN = 16;
constexpr std::size_t MOST_CLIENTS = 100;
// How long a leaving client may take to read its last lines and to close its end.
constexpr auto CLOSE_LIMIT = std::chrono::seconds(5);

// Open, then Closing (the last lines going out), Draining (our end shut, waiting for theirs),
// Dead (to be closed at the end of the turn).
enum class Link { Open, Closing, Draining, Dead };

struct Client {
    int fd = -1;
    std::string peer;
    Link link = Link::Open;
    bool peerEnded = false;  // the client closed its end; nothing more to read
    Clock::time_point deadline;
    Session session;
    std::string out;  // bytes to send, from outSent on
    std::size_t outSent = 0;
    Flood flood;
    bool flooding = false;
    Telnet telnet;          // with --telnet
    TlsConnection tls;      // with --tls
    Compressor compressor;  // with --mccp, once the client agreed
};

struct Server {
    Options options;
    std::string lineEnd;
    int listener = -1;
    int signals = -1;
    int stopSignal = 0;
    int nextId = 1;
    std::map<int, Client> clients;  // by the id the world knows them by
    World world;
    Clock::time_point nextTick;
    ssl_ctx_st* tls = nullptr;  // with --tls
};

void log_line(const Server& server, const std::string& text) {
    if (!server.options.quiet) {
        std::fprintf(stderr, "demo-host: %s\n", text.c_str());
    }
}

std::string label(int id, const Client& client) {
    const std::string& name = client.session.name;
    return "client " + std::to_string(id) + " (" + (name.empty() ? client.peer : name) + ")";
}

// -- Output

// On Linux EWOULDBLOCK is EAGAIN.
bool would_block(int error) {
    return error == EAGAIN;
}

// Bytes for the client: through its compressor once compression has started.
void put_out(Client& client, std::string_view bytes) {
    if (client.compressor.on()) {
        client.compressor.add(bytes, client.out);
    } else {
        client.out += bytes;
    }
}

// Bytes as the client is to read them.
void queue_bytes(Server& server, int id, Client& client, const std::string& bytes) {
    if (client.link == Link::Dead || client.link == Link::Draining) {
        return;
    }
    std::size_t waiting = client.out.size() - client.outSent;
    if (waiting + bytes.size() > OUTPUT_BOUND) {
        log_line(server, label(id, client) + " dropped: not reading, " + std::to_string(waiting) +
                             " bytes waiting");
        client.link = Link::Dead;
        return;
    }
    if (client.outSent > client.out.size() / 2) {
        client.out.erase(0, client.outSent);
        client.outSent = 0;
    }
    put_out(client, bytes);
}

std::string wire_text(const Server& server, const std::string& text) {
    return server.options.telnet ? telnet_escape(text) : text;
}

void queue_line(Server& server, int id, Client& client, const std::string& text) {
    queue_bytes(server, id, client, wire_text(server, text) + server.lineEnd);
}

// With --colour, as game hosts colour their text: room names in bold yellow, exits in green,
// events in red, each line ending with a reset.
std::string tinted(const Server& server, const Outgoing& line) {
    const char* colour = nullptr;
    switch (line.tint) {
        case Tint::Room:
            colour = "1;33";
            break;
        case Tint::Exits:
            colour = "32";
            break;
        case Tint::Event:
            colour = "31";
            break;
        case Tint::Plain:
            break;
    }
    if (!server.options.colour || colour == nullptr) {
        return line.text;
    }
    return std::string("\x1b[") + colour + "m" + line.text + "\x1b[0m";
}

// Without --telnet a prompt is a line, and the input is shown as the client shows it.
void queue_outgoing(Server& server, int id, Client& client, const Outgoing& line) {
    bool telnet = server.options.telnet;
    switch (line.kind) {
        case OutKind::Line:
            queue_line(server, id, client, tinted(server, line));
            break;
        case OutKind::Prompt:
            if (telnet) {
                // The prompt's end is added after the escaping, as it is protocol and not text,
                // and no line end follows.
                queue_bytes(server, id, client,
                            wire_text(server, line.text) + " " + telnet_prompt_end(client.telnet));
            } else {
                queue_line(server, id, client, line.text);
            }
            break;
        case OutKind::HideInput:
            if (telnet) {
                queue_bytes(server, id, client, telnet_hide_input());
            }
            break;
        case OutKind::ShowInput:
            if (telnet) {
                // The telnet prompt had no line end, so one is sent here to start the next output
                // on a new line.
                queue_bytes(server, id, client, telnet_show_input() + server.lineEnd);
            }
            break;
    }
}

void deliver(Server& server) {
    // Queueing may mark a client Dead but adds nothing to the outbox, so the loop can walk it
    // directly. Lines for an id already erased are dropped.
    for (const Outgoing& line : server.world.outbox) {
        auto found = server.clients.find(line.client);
        if (found != server.clients.end()) {
            queue_outgoing(server, found->first, found->second, line);
        }
    }
    server.world.outbox.clear();
}

void start_closing(Client& client) {
    client.link = Link::Closing;
    client.deadline = Clock::now() + CLOSE_LIMIT;
}

void handle_pending(Server& server, int id, Client& client);

void end_of_flood(Server& server, int id, Client& client) {
    put_out(client, "END-OF-STREAM" + server.lineEnd);
    client.flooding = false;
    log_line(server, label(id, client) + " flooded with " +
                         std::to_string(server.options.floodBytes) + " bytes");
    if (end_flood(client.session, server.world) == Next::Close) {
        start_closing(client);
    }
    deliver(server);
    handle_pending(server, id, client);
}

// More of the flood once all before it is sent; false when there is nothing more to send.
bool refill(Server& server, int id, Client& client) {
    if (!client.flooding) {
        return false;
    }
    if (client.compressor.on()) {
        std::string plain;
        make_flood(client.flood, plain, FLOOD_CHUNK, server.lineEnd);
        client.compressor.add(plain, client.out);
    } else {
        make_flood(client.flood, client.out, FLOOD_CHUNK, server.lineEnd);
    }
    if (client.flood.left == 0) {
        end_of_flood(server, id, client);
    }
    client.compressor.flush(client.out);
    return !client.out.empty();
}

// What the client takes now: the count, 0 when it would block, -1 when the connection is lost.
long send_some(Server& server, int id, Client& client, const char* data, std::size_t size) {
    if (client.tls.active()) {
        std::size_t count = 0;
        std::string error;
        switch (client.tls.write(data, size, count, error)) {
            case TlsConnection::Io::Done:
                return static_cast<long>(count);
            case TlsConnection::Io::Wait:
                return 0;
            case TlsConnection::Io::Ended:
            case TlsConnection::Io::Failed:
                log_line(server, label(id, client) + " lost: " + error);
                return -1;
        }
    }
    for (;;) {
        ssize_t sent = send(client.fd, data, size, MSG_NOSIGNAL);
        if (sent >= 0) {
            return static_cast<long>(sent);
        }
        if (errno == EINTR) {
            continue;
        }
        if (would_block(errno)) {
            return 0;
        }
        log_line(server, label(id, client) + " lost: " + std::strerror(errno));
        return -1;
    }
}

// A TLS client's output waits until its handshake has begun: the library must not read a plain
// client's bytes.
void write_to(Server& server, int id, Client& client) {
    if (client.tls.active() && !client.tls.checked) {
        return;
    }
    std::size_t written = 0;
    client.compressor.flush(client.out);
    while (client.link != Link::Dead && written < WRITE_PER_TURN) {
        if (client.outSent == client.out.size()) {
            client.out.clear();
            client.outSent = 0;
            client.compressor.flush(client.out);
            if (client.out.empty() && !refill(server, id, client)) {
                return;
            }
        }
        long sent = send_some(server, id, client, client.out.data() + client.outSent,
                              client.out.size() - client.outSent);
        if (sent <= 0) {
            if (sent < 0) {
                client.link = Link::Dead;
            }
            return;
        }
        client.outSent += static_cast<std::size_t>(sent);
        written += static_cast<std::size_t>(sent);
    }
}

bool has_output(const Client& client) {
    return client.outSent < client.out.size() || client.flooding || client.compressor.pending();
}

// -- Input

void after_line(Server& server, int id, Client& client, Stage before, Next next) {
    // The result of a password is read from the stage it led to: Playing or Flood is a login,
    // another stage a refusal, and staying at Password logs nothing.
    if (before == Stage::Password && client.session.stage != Stage::Password) {
        bool in = client.session.stage == Stage::Playing || client.session.stage == Stage::Flood;
        log_line(server, label(id, client) + (in ? " logged in" : " refused"));
    } else if (before == Stage::Playing && next == Next::Close) {
        log_line(server, label(id, client) + " quit");
    }
    if (next == Next::Close) {
        start_closing(client);
    } else if (next == Next::Flood) {
        client.flooding = true;
        // Mixing in the id gives clients that start from the same world state different random
        // states.
        client.flood = {server.options.floodBytes, server.world.random ^ static_cast<unsigned>(id)};
    }
}

// Lines wait while a flood runs, so that their replies come after it.
void handle_pending(Server& server, int id, Client& client) {
    bool flood = server.options.floodBytes > 0;
    // Checked again for each line, since a line can close the client, start a flood or overfill
    // its buffer; the lines after it then stay in pending.
    while (!client.session.pending.empty() && client.link == Link::Open && !client.flooding) {
        InputLine line = std::move(client.session.pending.front());
        client.session.pending.pop_front();
        Stage before = client.session.stage;
        Next next = handle_line(client.session, server.world, line, flood);
        // A Close makes the link Closing before the delivery; queue_bytes still accepts that
        // state, so the replies to the last line go out.
        after_line(server, id, client, before, next);
        deliver(server);
    }
}

// The client closed its end: its player leaves, what is queued for it still goes out.
void peer_ended(Server& server, int id, Client& client) {
    // Ends polling for input: a closed end stays readable, so poll would return at once, turn
    // after turn.
    client.peerEnded = true;
    if (client.link == Link::Open) {
        log_line(server, label(id, client) + " disconnected");
        leave_world(server.world, id);
        client.session.stage = Stage::Leaving;
        start_closing(client);
    } else if (client.link == Link::Draining) {
        client.link = Link::Dead;
    }
}

// A plain client on the TLS port is told in words it can read, after what it sent is read and
// dropped (a close with unread input would reset the connection before the words arrive).
void refuse_plain(Server& server, int id, Client& client) {
    char sink[READ_PER_TURN];
    while (recv(client.fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    std::string text = "This port speaks TLS: connect with TLS." + server.lineEnd;
    ssize_t sent = send(client.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;  // what the connection takes of one short line
    log_line(server, label(id, client) + " refused: plain text on the TLS port");
    shutdown(client.fd, SHUT_WR);
    client.tls.drop();
    client.out.clear();
    client.outSent = 0;
    client.link = Link::Draining;
    client.deadline = Clock::now() + CLOSE_LIMIT;
}

// What the client sent: the count, 0 at its end, -1 when nothing is there yet or the connection
// is lost (then marked dead). A TLS client's first byte decides whether it speaks TLS at all.
long receive_some(Server& server, int id, Client& client, char* buffer, std::size_t size) {
    if (client.tls.active() && !client.tls.checked) {
        TlsConnection::Start start = client.tls.first_byte(client.fd);
        if (start == TlsConnection::Start::Plain) {
            refuse_plain(server, id, client);
            return -1;
        }
        client.tls.checked = start == TlsConnection::Start::Tls;
    }
    if (client.tls.active() && client.tls.checked) {
        std::size_t count = 0;
        std::string error;
        switch (client.tls.read(buffer, size, count, error)) {
            case TlsConnection::Io::Done:
                return static_cast<long>(count);
            case TlsConnection::Io::Wait:
                return -1;
            case TlsConnection::Io::Ended:
                return 0;
            case TlsConnection::Io::Failed:
                log_line(server, label(id, client) + " lost: " + error);
                client.link = Link::Dead;
                return -1;
        }
    }
    ssize_t got = recv(client.fd, buffer, size, 0);
    if (got < 0 && !would_block(errno) && errno != EINTR) {
        log_line(server, label(id, client) + " lost: " + std::strerror(errno));
        client.link = Link::Dead;
    }
    return got;
}

// The answers go out as they are, but for what follows the start of compression.
void answer_telnet(Server& server, int id, Client& client, const std::string& reply) {
    Telnet& telnet = client.telnet;
    if (!telnet.startCompression) {
        queue_bytes(server, id, client, reply);
        return;
    }
    telnet.startCompression = false;
    queue_bytes(server, id, client, reply.substr(0, telnet.compressFrom));
    if (!client.compressor.start()) {
        log_line(server, label(id, client) + " dropped: no compression to be had");
        client.link = Link::Dead;
        return;
    }
    telnet.compressing = true;
    log_line(server, label(id, client) + ": compressing");
    queue_bytes(server, id, client, reply.substr(telnet.compressFrom));
}

void read_from(Server& server, int id, Client& client) {
    char buffer[READ_PER_TURN];
    long got = receive_some(server, id, client, buffer, sizeof buffer);
    if (got < 0) {
        return;
    }
    if (got == 0) {
        peer_ended(server, id, client);
        return;
    }
    if (client.link != Link::Open) {
        return;  // what a leaving client still sends is dropped
    }
    std::string_view bytes(buffer, static_cast<std::size_t>(got));
    std::string text;
    if (server.options.telnet) {
        std::string reply;
        std::vector<std::string> notes;
        text = telnet_input(client.telnet, bytes, reply, notes);
        answer_telnet(server, id, client, reply);
        for (const std::string& note : notes) {
            log_line(server, label(id, client) + ": " + note);
        }
        bytes = text;
    }
    std::vector<InputLine> lines;
    read_lines(client.session.reader, bytes, lines);
    for (InputLine& line : lines) {
        client.session.pending.push_back(std::move(line));
    }
    handle_pending(server, id, client);
}

// -- Clients coming and going

void refuse(const Server& server, int fd, const std::string& peer) {
    std::string text = "The realm is full; try again later." + server.lineEnd;
    ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;  // a courtesy only
    close(fd);
    log_line(server, "refused " + peer + ": " + std::to_string(MOST_CLIENTS) + " clients");
}

void accept_clients(Server& server) {
    for (int accepted = 0; accepted < ACCEPTS_PER_TURN; ++accepted) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        int fd = accept4(server.listener, reinterpret_cast<sockaddr*>(&from), &length,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        if (server.clients.size() >= MOST_CLIENTS) {
            refuse(server, fd, peer_text(from));
            continue;
        }
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SEND_BUFFER, sizeof SEND_BUFFER);
        // Each turn's lines go out together, so there is nothing for Nagle to gather.
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        int id = server.nextId++;
        Client& client = server.clients[id];
        client.fd = fd;
        if (server.tls != nullptr) {
            client.tls.start(server.tls, fd);
        }
        client.peer = peer_text(from);
        client.session.client = id;
        log_line(server, label(id, client) + " connected");
        if (server.options.telnet) {
            client.telnet.offerCompression = server.options.mccp;
            client.out += telnet_opening(server.options.mccp);
        }
        greet(client.session, server.world);
        deliver(server);
    }
}

void advance_closing(Client& client, Clock::time_point now) {
    if (client.link == Link::Closing && !has_output(client)) {
        if (client.peerEnded) {
            client.link = Link::Dead;
            return;
        }
        if (client.tls.active()) {
            client.tls.close();
        }
        shutdown(client.fd, SHUT_WR);
        client.link = Link::Draining;
        client.deadline = now + CLOSE_LIMIT;
    }
    if ((client.link == Link::Closing || client.link == Link::Draining) && now >= client.deadline) {
        client.link = Link::Dead;
    }
}

// Closes the dead; true when it closed any. Their players' leaving is said to the others, which
// may drop more clients, so the caller repeats it.
bool reap(Server& server) {
    Clock::time_point now = Clock::now();
    bool closed = false;
    for (auto it = server.clients.begin(); it != server.clients.end();) {
        advance_closing(it->second, now);
        if (it->second.link != Link::Dead) {
            ++it;
            continue;
        }
        close(it->second.fd);
        leave_world(server.world, it->first);
        it = server.clients.erase(it);
        closed = true;
    }
    // Runs after the loop, so the leavers are gone from the map and the news goes to those who
    // stay. A pass that returns true has erased a client, so the caller's repeats come to an end.
    deliver(server);
    return closed;
}

// -- The loop

int poll_timeout(const Server& server) {
    Clock::time_point now = Clock::now();
    Clock::time_point until = Clock::time_point::max();
    if (server.options.tickMs > 0) {
        until = server.nextTick;
    }
    for (const auto& [id, client] : server.clients) {
        if (client.link == Link::Closing || client.link == Link::Draining) {
            until = std::min(until, client.deadline);
        }
        if (client.tls.buffered()) {
            return 0;  // records the library has read already: their lines are due now
        }
    }
    if (until == Clock::time_point::max()) {
        return -1;
    }
    if (until <= now) {
        return 0;
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 60000));
}

// A TLS client's record may need the other direction's readiness to go on.
short wanted_events(const Client& client) {
    short events = 0;
    if ((!client.flooding && !client.peerEnded) || client.tls.wantsRead()) {
        events |= POLLIN;
    }
    bool tlsUnchecked = client.tls.active() && !client.tls.checked;
    if ((has_output(client) && !tlsUnchecked) || client.tls.wantsWrite()) {
        events |= POLLOUT;
    }
    return events;
}

void handle_client_events(Server& server, int id, short events) {
    auto found = server.clients.find(id);
    if (found == server.clients.end() || found->second.link == Link::Dead) {
        return;
    }
    Client& client = found->second;
    // poll reports hang-ups and errors unasked, and a flooding client is not read, so its loss is
    // acted on here. For the others recv tells a closed end from a failure.
    if (client.flooding && (events & (POLLHUP | POLLERR)) != 0) {
        log_line(server, label(id, client) + " lost during the flood");
        client.link = Link::Dead;
    } else if ((events & (POLLIN | POLLHUP | POLLERR)) != 0 && !client.peerEnded) {
        read_from(server, id, client);
    }
}

void tick_if_due(Server& server) {
    if (server.options.tickMs <= 0 || Clock::now() < server.nextTick) {
        return;
    }
    advance_time(server.world);
    auto period = std::chrono::milliseconds(server.options.tickMs);
    // Counted from the planned time, so small delays do not add up: with a 2000 ms period, a tick
    // due at 10.000 s and run at 10.003 leaves the next at 12.000. Run at 15.000, 12.000 is
    // already past, and the next is at 17.000.
    server.nextTick += period;
    if (server.nextTick <= Clock::now()) {
        server.nextTick = Clock::now() + period;  // fallen behind: no burst of ticks
    }
    deliver(server);
}

void stop_signal(Server& server) {
    signalfd_siginfo info{};
    if (read(server.signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        server.stopSignal = static_cast<int>(info.ssi_signo);
    }
}

// One turn: wait, then take what came in, tick, send what is queued and close the dead.
bool turn(Server& server) {
    std::vector<pollfd> fds = {{server.signals, POLLIN, 0}, {server.listener, POLLIN, 0}};
    std::vector<int> ids;
    for (const auto& [id, client] : server.clients) {
        fds.push_back({client.fd, wanted_events(client), 0});
        ids.push_back(id);
    }
    if (poll(fds.data(), fds.size(), poll_timeout(server)) < 0 && errno != EINTR) {
        log_line(server, std::string("poll failed: ") + std::strerror(errno));
        return false;
    }
    if (fds[0].revents != 0) {
        stop_signal(server);
        return true;
    }
    if (fds[1].revents != 0) {
        accept_clients(server);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto found = server.clients.find(ids[i]);
        bool held = found != server.clients.end() && found->second.tls.buffered();
        handle_client_events(server, ids[i],
                             static_cast<short>(fds[i + 2].revents | (held ? POLLIN : 0)));
    }
    tick_if_due(server);
    for (auto& [id, client] : server.clients) {
        if (has_output(client)) {
            write_to(server, id, client);
        }
    }
    while (reap(server)) {
    }
    return true;
}

// Says goodbye to everyone still here, as far as their connections take it now, and closes.
void stop(Server& server) {
    log_line(server, server.stopSignal == 0
                         ? std::string("stopping")
                         : "stopping on signal " + std::to_string(server.stopSignal));
    for (auto& [id, client] : server.clients) {
        client.flooding = false;
        queue_line(server, id, client, "The realm is closing. Goodbye.");
        write_to(server, id, client);
        if (client.tls.active()) {
            client.tls.close();
        }
        shutdown(client.fd, SHUT_RDWR);
        close(client.fd);
    }
    server.clients.clear();
    close(server.listener);
    close(server.signals);
    free_tls_context(server.tls);
}

std::uint64_t fresh_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

}  // namespace

int serve(const Options& options) {
    Server server;
    server.options = options;
    server.lineEnd = options.bareLf ? "\n" : "\r\n";
    std::uint64_t seed = options.seedGiven ? options.seed : fresh_seed();
    start_world(server.world, seed, options.tickMs == 0);
    if (!options.tlsCertificate.empty()) {
        std::string error;
        server.tls = make_tls_context(options.tlsCertificate, options.tlsKey, error);
        if (server.tls == nullptr) {
            std::fprintf(stderr, "demo-host: %s\n", error.c_str());
            return 1;
        }
    }
    server.signals = open_signals();
    unsigned short port = 0;
    server.listener = server.signals < 0 ? -1 : open_listener(options.port, port);
    if (server.listener < 0) {
        int error = server.signals < 0 ? errno : -server.listener;
        std::fprintf(stderr, "demo-host: cannot listen on 127.0.0.1:%u: %s\n", options.port,
                     std::strerror(error));
        free_tls_context(server.tls);
        return 1;
    }
    std::printf("%u\n", port);
    std::fflush(stdout);
    log_line(server, "listening on 127.0.0.1:" + std::to_string(port) +
                         (server.tls ? " with TLS" : "") + ", seed " + std::to_string(seed));
    server.nextTick = Clock::now() + std::chrono::milliseconds(options.tickMs);
    bool running = true;
    while (running && server.stopSignal == 0) {
        running = turn(server);
    }
    stop(server);
    return running ? 0 : 1;
}

}  // namespace demo_host
