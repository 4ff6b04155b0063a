// One copy of the program per settings file: an advisory lock (flock) on a file beside ZIRT.INI,
// held from start-up until the process ends. The lock goes with the process however it ends, so a
// crashed copy never blocks the next one.
#pragma once

#include <string>

namespace zirt::platform {

// The lock file: "ZIRT.INI.lock" in the settings folder.
std::string single_copy_lock_path();

enum class CopyLock {
    Taken,           // this process holds the lock now
    AlreadyRunning,  // another process holds it
    Unavailable,     // no lock can be had (the folder or the file cannot be made)
};

// Takes the lock without waiting; the settings folder is made when missing. Calling it again
// while the lock is held answers Taken. The descriptor is not inherited by programs the process
// starts, so they cannot keep the lock after it ends.
CopyLock take_single_copy_lock();
// Lets go of the lock (for tests; a running program keeps it until it ends).
void release_single_copy_lock();

}  // namespace zirt::platform
