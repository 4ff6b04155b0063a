/*
 * Holds the lock through one open descriptor, kept in heldDescriptor from a successful take until
 * release closes it. The settings folder is made before the lock file is opened inside it, and the
 * file stays on disk after release.
 */
#include "platform/kernel/single_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/settings_path.h"

namespace zirt::platform {
namespace {

// -1 while this process holds no lock.
int heldDescriptor = -1;

}  // namespace

std::string single_copy_lock_path() {
    return settings_directory() + "/ZIRT.INI.lock";
}

CopyLock take_single_copy_lock() {
    if (heldDescriptor >= 0) {
        return CopyLock::Taken;
    }
    if (!make_settings_directory()) {
        return CopyLock::Unavailable;
    }
    int descriptor =
        ::open(single_copy_lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0) {
        return CopyLock::Unavailable;
    }
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is read before close, which may overwrite it.
        bool held = errno == EWOULDBLOCK;
        ::close(descriptor);
        return held ? CopyLock::AlreadyRunning : CopyLock::Unavailable;
    }
    heldDescriptor = descriptor;
    return CopyLock::Taken;
}

void release_single_copy_lock() {
    if (heldDescriptor >= 0) {
        ::close(heldDescriptor);
        heldDescriptor = -1;
    }
}

}  // namespace zirt::platform
