/*
 * Waits with poll() on the terminal's input and on registered descriptors, and passes each ready
 * one on. Terminal input goes to collect_backend_input, the rest to the callback registered with
 * the descriptor. Sources are known by id, because callbacks may change the list while results are
 * being handled.
 */
#include "platform/user/io_sources.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/display/backend.h"
#include "platform/user/queue_internal.h"

namespace zirt::platform::user {
namespace {

struct Source {
    unsigned id;
    int descriptor;
    short events;
    IoCallback callback;
    void* context;
};

struct SourceState {
    std::vector<Source> sources;
    unsigned nextId = 1;
    std::vector<pollfd> pollSet;
    std::vector<unsigned> pollIds;
    // Copies of the two above that callbacks cannot disturb; kept for their capacity.
    std::vector<pollfd> readySet;
    std::vector<unsigned> readyIds;
};

SourceState& state() {
    static SourceState instance;
    return instance;
}

}  // namespace

unsigned add_io_source(int descriptor, short events, IoCallback callback, void* context) {
    SourceState& s = state();
    unsigned id = s.nextId++;
    // After wrapping, 0 is skipped because it marks the terminal in pollIds.
    if (s.nextId == 0) {
        s.nextId = 1;
    }
    s.sources.push_back({id, descriptor, events, callback, context});
    return id;
}

void set_io_events(unsigned id, short events) {
    for (Source& source : state().sources) {
        if (source.id == id) {
            source.events = events;
        }
    }
}

void remove_io_source(unsigned id) {
    std::erase_if(state().sources, [id](const Source& source) { return source.id == id; });
}

bool has_descriptors_to_poll() {
    return display::backend().input_descriptor() >= 0 || !state().sources.empty();
}

void poll_operating_system(int timeoutMilliseconds) {
    SourceState& s = state();
    s.pollSet.clear();
    s.pollIds.clear();
    int terminal = display::backend().input_descriptor();
    if (terminal >= 0) {
        s.pollSet.push_back({terminal, POLLIN, 0});
        s.pollIds.push_back(0);
    }
    for (const Source& source : s.sources) {
        // A source with no events stays registered but is not polled until set_io_events gives it
        // some.
        if (source.events != 0) {
            s.pollSet.push_back({source.descriptor, source.events, 0});
            s.pollIds.push_back(source.id);
        }
    }
    // With nothing to watch but a nonzero timeout, poll still runs and serves as the sleep.
    if (s.pollSet.empty() && timeoutMilliseconds == 0) {
        return;
    }
    int ready = poll(s.pollSet.data(), s.pollSet.size(), timeoutMilliseconds);
    // Covers a timeout as well as an error such as an interrupting signal; no callback runs in
    // either case.
    if (ready <= 0) {
        return;
    }
    // Callbacks may add or remove sources: work from the snapshot and look each one up again.
    std::vector<pollfd>& results = s.readySet;
    std::vector<unsigned>& ids = s.readyIds;
    results = s.pollSet;
    ids = s.pollIds;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].revents == 0) {
            continue;
        }
        if (ids[i] == 0) {
            collect_backend_input(true);
            continue;
        }
        auto source = std::find_if(s.sources.begin(), s.sources.end(),
                                   [&](const Source& entry) { return entry.id == ids[i]; });
        // A source removed by an earlier callback in this round is no longer found, and its result
        // is skipped.
        if (source != s.sources.end()) {
            source->callback(source->context, source->descriptor, results[i].revents);
        }
    }
}

void reset_io_sources() {
    // nextId is kept, so an id from before the reset does not match the next source added. The
    // descriptors are not closed.
    state().sources.clear();
}

}  // namespace zirt::platform::user
