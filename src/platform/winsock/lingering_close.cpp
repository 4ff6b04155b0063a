// Closed sockets whose output has not all been written yet. closesocket must not block the
// program, so the descriptor outlives its handle here: the message loop's poll keeps writing to it
// until the output is out, the connection fails or CLOSE_LINGER_LIMIT passes on GetTickCount.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/kernel/tick_clock.h"
#include "platform/user/io_sources.h"
#include "platform/winsock/net.h"
#include "platform/winsock/socket_internal.h"

namespace zirt::platform::winsock {
namespace {

struct Lingering {
    int descriptor;
    OutputBuffer output;
    DWORD started;
    unsigned source = 0;
};

// Records stay at one address: each is its I/O source's context until it is removed.
std::vector<std::unique_ptr<Lingering>>& lingering() {
    static std::vector<std::unique_ptr<Lingering>> entries;
    return entries;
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

void on_lingering_ready(void* context, int, short) {
    auto* entry = static_cast<Lingering*>(context);
    int error = entry->output.flush_to(entry->descriptor);
    if (error != 0 || entry->output.empty()) {
        finish(entry, error == 0);
    }
}

}  // namespace

void linger(int descriptor, OutputBuffer&& output) {
    auto entry =
        std::make_unique<Lingering>(Lingering{descriptor, std::move(output), GetTickCount()});
    entry->source = user::add_io_source(descriptor, POLLOUT, on_lingering_ready, entry.get());
    lingering().push_back(std::move(entry));
    watch_deadlines();
}

long expire_lingering(DWORD now) {
    long next = -1;
    std::vector<Lingering*> due;
    for (const auto& entry : lingering()) {
        DWORD waited = now - entry->started;
        if (waited >= CLOSE_LINGER_LIMIT) {
            due.push_back(entry.get());
        } else {
            long left = static_cast<long>(CLOSE_LINGER_LIMIT - waited);
            next = next < 0 ? left : std::min(next, left);
        }
    }
    for (Lingering* entry : due) {
        finish(entry, false);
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
