/*
 * Makes the shortage in the constructor and takes it away in the destructor, which acts only if
 * ready_ was set as the last step of setup. The size limit and signal handler belong to the whole
 * process, so overlapping limits must end in reverse order.
 */
#include "faults/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

// Once per process: mounts made from then on are seen by no other process.
bool own_mount_namespace(std::string* why) {
    // The outcome is kept, so a failed first try is reported again on later calls without a retry.
    static int result = [why] {
        if (::unshare(CLONE_NEWNS) != 0) {
            return errno;
        }
        // A new namespace may inherit shared propagation; without this, mounts could still spread
        // to the parent's.
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;
    }();
    if (result != 0) {
        *why = std::string("no mount namespace of our own: ") + std::strerror(result);
    }
    return result == 0;
}

}  // namespace

const char* kind_name(SmallDisk::Kind kind) {
    return kind == SmallDisk::Kind::tmpfs ? "a full tmpfs" : "a file size limit";
}

SmallDisk::SmallDisk(Kind kind, std::size_t bytes)
    : kind_(kind), folder_(test_directory() + "/disk") {
    ::mkdir(folder_.c_str(), 0755);
    if (kind_ == Kind::tmpfs) {
        if (!own_mount_namespace(&why_)) {
            return;
        }
        std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("zirt-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
            0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
    } else {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
        rlimit limit = oldLimit_;
        // Only the soft limit drops; keeping the hard one lets an unprivileged process raise it
        // back.
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            why_ = std::string("cannot limit file sizes: ") + std::strerror(errno);
            std::signal(SIGXFSZ, oldHandler_);
            return;
        }
    }
    ready_ = true;
}

SmallDisk::~SmallDisk() {
    if (!ready_) {
        return;
    }
    if (kind_ == Kind::tmpfs) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    } else {
        ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
        // Restored after the limit, so no write meets the low limit with the old handler in place.
        std::signal(SIGXFSZ, oldHandler_);
    }
}

}  // namespace zirt::testing
