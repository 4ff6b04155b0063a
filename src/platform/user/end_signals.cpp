#include "platform/user/end_signals.h"

#include <unistd.h>

#include "platform/kernel/process_signals.h"
#include "platform/user/io_sources.h"
#include "platform/user/message_queue.h"

namespace zirt::platform {
namespace {

unsigned source = 0;

// The pipe is written once per end request; what it holds is read and the end posted.
void on_end_request(void*, int descriptor, short) {
    char sink[16];
    while (::read(descriptor, sink, sizeof sink) > 0) {
    }
    if (int number = end_request(); number != 0) {
        PostQuitMessage(128 + number);
    }
}

}  // namespace

bool end_loop_on_signals() {
    if (source != 0) {
        return true;
    }
    const int descriptor = start_end_requests();
    if (descriptor < 0) {
        return false;
    }
    source = user::add_io_source(descriptor, POLLIN, on_end_request, nullptr);
    return true;
}

void stop_ending_loop_on_signals() {
    if (source != 0) {
        user::remove_io_source(source);
        source = 0;
        stop_end_requests();
    }
}

int loop_end_signal() {
    return end_request();
}

}  // namespace zirt::platform
