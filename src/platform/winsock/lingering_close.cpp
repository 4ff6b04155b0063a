// Closed sockets whose output the peer has not all taken yet. closesocket must not block the
// program, so the descriptor outlives its handle here until what was sent has left the layer's
// buffer and the system's queue has been acknowledged, the connection fails or CLOSE_LINGER_LIMIT
// passes on GetTickCount. Meanwhile what the peer sends is read and dropped: a close with unread
// input would make the system reset the connection and drop what it still holds to send, so a
// host that floods the program would never see its last line.
//
// The system signals no readiness for "all acknowledged": the queue is looked at after each read
// or write and, by the layer's deadline timer, every LINGER_CHECK_INTERVAL ms.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/kernel/tick_clock.h"
#include "platform/user/io_sources.h"
#include "platform/winsock/net.h"
#include "platform/winsock/socket_internal.h"

namespace zirt::platform::winsock {
namespace {

constexpr DWORD LINGER_CHECK_INTERVAL = 10;
// What one turn reads and drops at most, so that a flood cannot hold the loop.
constexpr std::size_t DROP_PER_TURN = 256 * 1024;

struct Lingering {
    int descriptor;
    OutputBuffer output;
    DWORD started;
    DWORD checked;
    unsigned source = 0;
    bool shutDown = false;
    bool inputEnded = false;
};

enum class Outcome { Waiting, Delivered, Failed };

// Records stay at one address: each is its I/O source's context until it is removed.
std::vector<std::unique_ptr<Lingering>>& lingering() {
    static std::vector<std::unique_ptr<Lingering>> entries;
    return entries;
}

Outcome advance(Lingering& entry, DWORD now) {
    entry.checked = now;
    // Read even after the end of the input: a reset then shows as an error.
    int read = net::drop_input(entry.descriptor, DROP_PER_TURN);
    if (read < 0) {
        return Outcome::Failed;
    }
    entry.inputEnded = read == 0;
    if (!entry.output.empty()) {
        if (entry.output.flush_to(entry.descriptor) != 0) {
            return Outcome::Failed;
        }
        if (!entry.output.empty()) {
            return Outcome::Waiting;
        }
    }
    if (!entry.shutDown) {
        net::shut_down_output(entry.descriptor);
        entry.shutDown = true;
    }
    return net::unacknowledged_output(entry.descriptor) == 0 ? Outcome::Delivered
                                                             : Outcome::Waiting;
}

short wanted_events(const Lingering& entry) {
    int events = (entry.output.empty() ? 0 : POLLOUT) | (entry.inputEnded ? 0 : POLLIN | POLLRDHUP);
    return static_cast<short>(events);
}

void finish(Lingering* entry, bool delivered) {
    user::remove_io_source(entry->source);
    if (delivered) {
        net::close_gracefully(entry->descriptor);
    } else {
        net::close_descriptor(entry->descriptor);
    }
    std::erase_if(lingering(), [entry](const auto& held) { return held.get() == entry; });
}

// Returns whether the entry is still lingering.
bool step(Lingering* entry, DWORD now) {
    Outcome outcome = advance(*entry, now);
    if (outcome != Outcome::Waiting) {
        finish(entry, outcome == Outcome::Delivered);
        return false;
    }
    user::set_io_events(entry->source, wanted_events(*entry));
    return true;
}

void on_lingering_ready(void* context, int, short) {
    step(static_cast<Lingering*>(context), GetTickCount());
}

}  // namespace

void linger(int descriptor, OutputBuffer&& output) {
    DWORD now = GetTickCount();
    auto entry = std::make_unique<Lingering>(Lingering{descriptor, std::move(output), now, now});
    Outcome outcome = advance(*entry, now);
    if (outcome != Outcome::Waiting) {
        if (outcome == Outcome::Delivered) {
            net::close_gracefully(descriptor);
        } else {
            net::close_descriptor(descriptor);
        }
        return;
    }
    entry->source =
        user::add_io_source(descriptor, wanted_events(*entry), on_lingering_ready, entry.get());
    lingering().push_back(std::move(entry));
    watch_deadlines();
}

long expire_lingering(DWORD now) {
    long next = -1;
    std::vector<Lingering*> entries;
    for (const auto& entry : lingering()) {
        entries.push_back(entry.get());
    }
    for (Lingering* entry : entries) {
        DWORD waited = now - entry->started;
        if (waited >= CLOSE_LINGER_LIMIT) {
            finish(entry, false);
            continue;
        }
        if (now - entry->checked >= LINGER_CHECK_INTERVAL && !step(entry, now)) {
            continue;
        }
        long left = static_cast<long>(CLOSE_LINGER_LIMIT - waited);
        long check = static_cast<long>(LINGER_CHECK_INTERVAL - (now - entry->checked));
        left = std::min(left, check);
        next = next < 0 ? left : std::min(next, left);
    }
    return next;
}

void close_all_lingering() {
    while (!lingering().empty()) {
        Lingering* entry = lingering().back().get();
        int error = entry->output.flush_to(entry->descriptor);
        finish(entry, error == 0 && entry->output.empty());
    }
}

}  // namespace zirt::platform::winsock
