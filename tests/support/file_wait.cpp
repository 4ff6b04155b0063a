/*
 * Sleeps in poll() on an inotify watch of the file's folder and looks for the path again after
 * each batch of events, until it exists or the deadline passes. The events only wake the loop;
 * fs::exists alone decides the result. If inotify cannot start, a single look answers at once.
 */
#include "support/file_wait.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace zirt::testing {

bool await_file(const std::string& path, int timeoutMilliseconds) {
    namespace fs = std::filesystem;
    int notifications = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifications < 0) {
        return fs::exists(path);
    }
    std::string folder = fs::path(path).parent_path().string();
    inotify_add_watch(notifications, folder.empty() ? "." : folder.c_str(),
                      IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // Looked at after the watch is set, so that a file made in between is not missed.
    bool found = fs::exists(path);
    while (!found) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{notifications, POLLIN, 0};
        // The time left is worked out anew each round, so other files changing in the folder
        // cannot stretch the wait.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            found = fs::exists(path);
            break;
        }
        char events[4096];
        // Drains the queue, since events left unread would make the next poll() return at once.
        // IN_NONBLOCK lets the last read fail instead of hanging.
        while (read(notifications, events, sizeof events) > 0) {
        }
        found = fs::exists(path);
    }
    close(notifications);
    return found;
}

}  // namespace zirt::testing
