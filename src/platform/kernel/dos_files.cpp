#include "platform/kernel/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "platform/kernel/profile.h"
#include "platform/kernel/settings_path.h"
#include "platform/kernel/tick_clock.h"

namespace {

// At most this many files are open at once, as the original platform's handle table allowed.
constexpr int MAX_OPEN_FILES = 255;

// DOS error codes reported in OFSTRUCT::nErrCode.
constexpr WORD DOS_FILE_NOT_FOUND = 2;
constexpr WORD DOS_PATH_NOT_FOUND = 3;
constexpr WORD DOS_TOO_MANY_OPEN_FILES = 4;
constexpr WORD DOS_ACCESS_DENIED = 5;
constexpr WORD DOS_GENERAL_FAILURE = 31;

// Writes are gathered per handle up to this many bytes, so that a flood of small log writes costs
// a copy each instead of a system call each. They are handed to the operating system when the
// buffer fills, before any other operation on the handle or on another handle of the same file,
// at close, once the oldest of them is FLUSH_AFTER old (looked at by _lwrite and the message
// loop), when the loop is about to wait, at exit, and on a fatal signal. A failed hand-over is
// kept on the handle and reported by its next _lwrite or _lclose.
constexpr size_t WRITE_BUFFER = 64 * 1024;
constexpr DWORD FLUSH_AFTER = 100;
// _lwrite looks at the clock on one call in this many.
constexpr unsigned WRITES_PER_LOOK = 64;

// The fatal-signal path reads fd, buffer, used and sent, so ordinary code changes them with
// single stores in an order that keeps what it reads consistent: bytes are copied before `used`
// counts them, `fd` is -1 before the buffer goes.
struct Handle {
    std::atomic<int> fd{-1};  // -1: free
    bool writable = false;
    bool regular = false;  // false for the null device
    bool shared = false;   // another open handle is on the same file
    dev_t device = 0;
    ino_t inode = 0;
    std::atomic<char*> buffer{nullptr};  // WRITE_BUFFER bytes, made at the first small write
    std::atomic<size_t> used{0};         // bytes waiting in buffer
    std::atomic<size_t> sent{0};         // of those, handed over by a flush under way
    int error = 0;                       // errno of a failed hand-over, not yet reported
};

// A plain array, so that it is in place before any constructor runs and after every destructor.
Handle table[MAX_OPEN_FILES + 1];  // 0 is never used

struct Pending {
    bool any = false;  // some buffer may hold bytes
    DWORD since = 0;   // when the first of them was taken
    unsigned writesSinceLook = 0;
};
Pending pending;

struct FlushAtExit {
    ~FlushAtExit() { zirt::platform::flush_dos_files(); }
};
FlushAtExit flushAtExit;

Handle* handle_of(HFILE file) {
    if (file <= 0 || file > MAX_OPEN_FILES) {
        return nullptr;
    }
    Handle& handle = table[file];
    return handle.fd.load(std::memory_order_relaxed) >= 0 ? &handle : nullptr;
}

bool write_out(int fd, const char* bytes, size_t count, size_t* written) {
    zirt::platform::begin_profile_turn();  // the file written may be a profile read this turn
    *written = 0;
    while (*written < count) {
        ssize_t put = write(fd, bytes + *written, count - *written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            errno = put < 0 ? errno : EIO;
            return false;
        }
        *written += static_cast<size_t>(put);
    }
    return true;
}

// Hands the buffer over; what cannot be written is dropped and the error kept on the handle.
bool flush(Handle& handle) {
    size_t used = handle.used.load(std::memory_order_relaxed);
    if (used == 0) {
        return true;
    }
    zirt::platform::begin_profile_turn();
    const int fd = handle.fd.load(std::memory_order_relaxed);
    const char* bytes = handle.buffer.load(std::memory_order_relaxed);
    size_t sent = 0;
    bool whole = true;
    while (sent < used) {
        ssize_t put = write(fd, bytes + sent, used - sent);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            handle.error = put < 0 ? errno : EIO;
            whole = false;
            break;
        }
        sent += static_cast<size_t>(put);
        handle.sent.store(sent, std::memory_order_release);
    }
    handle.used.store(0, std::memory_order_release);
    handle.sent.store(0, std::memory_order_release);
    return whole;
}

bool same_file(const Handle& a, const Handle& b) {
    return &a != &b && b.fd.load(std::memory_order_relaxed) >= 0 && a.device == b.device &&
           a.inode == b.inode;
}

// What other handles of the file hold goes first, so that every handle sees it and writes keep
// their order.
void flush_same_file(const Handle& handle) {
    if (!handle.shared) {
        return;
    }
    for (Handle& other : table) {
        if (same_file(handle, other)) {
            flush(other);
        }
    }
}

// The handle's kept error, reported once (in errno too).
bool take_error(Handle& handle) {
    const bool failed = handle.error != 0;
    if (failed) {
        errno = handle.error;
    }
    handle.error = 0;
    return failed;
}

// The descriptor of an open handle with the file's buffered writes handed over first; -1
// otherwise. An error found on the way waits for the writer's next _lwrite or _lclose.
int settled_descriptor(HFILE file) {
    Handle* handle = handle_of(file);
    if (handle == nullptr) {
        return -1;
    }
    flush(*handle);
    flush_same_file(*handle);
    return handle->fd.load(std::memory_order_relaxed);
}

void note_pending() {
    if (!pending.any) {
        pending.any = true;
        pending.since = GetTickCount();
        pending.writesSinceLook = 0;
    } else if (++pending.writesSinceLook >= WRITES_PER_LOOK) {
        pending.writesSinceLook = 0;
        zirt::platform::flush_due_dos_files();
    }
}

// A write too large to gather goes straight to the file, after what waits.
UINT write_through(Handle& handle, const char* bytes, UINT count) {
    if (!flush(handle)) {
        take_error(handle);
        return static_cast<UINT>(HFILE_ERROR);
    }
    size_t written = 0;
    const int fd = handle.fd.load(std::memory_order_relaxed);
    if (!write_out(fd, bytes, count, &written) && written == 0) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    return static_cast<UINT>(written);
}

WORD dos_error_from_errno(int error) {
    switch (error) {
        case ENOENT:
            return DOS_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return DOS_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return DOS_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return DOS_ACCESS_DENIED;
        default:
            return DOS_GENERAL_FAILURE;
    }
}

bool is_null_device(const struct stat& info) {
    static const dev_t nullDevice = [] {
        struct stat null {};
        return stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) ? null.st_rdev
                                                                      : makedev(1, 3);
    }();
    return S_ISCHR(info.st_mode) && info.st_rdev == nullDevice;
}

// Only regular files and the null device are files here: a terminal, a FIFO, /dev/zero or any
// other device would block the loop, never end, or pass bytes to the terminal.
bool admitted(const struct stat& info) {
    return S_ISREG(info.st_mode) || is_null_device(info);
}

int refusal(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? EISDIR : EACCES;
}

// Opens without ever blocking (O_NONBLOCK until the file's kind is known) and admits only regular
// files and the null device. A name that already names anything else is refused before it is
// opened, since opening some devices does something; what was opened is checked again, since the
// name may have changed in between. errno tells why on failure.
int open_descriptor(const char* path, int flags, mode_t permissions, struct stat* info) {
    struct stat named {};
    if (stat(path, &named) == 0 && !admitted(named)) {
        errno = refusal(named);
        return -1;
    }
    int fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, permissions);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, info) != 0 || !admitted(*info)) {
        int reason = refusal(*info);
        close(fd);
        errno = reason;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A new handle and those already open on its file are shared.
void join_sharing(Handle& handle) {
    handle.shared = false;
    for (Handle& other : table) {
        if (same_file(handle, other)) {
            other.shared = true;
            handle.shared = true;
        }
    }
}

// After `handle` was closed: a handle left alone on the file is no longer shared.
void leave_sharing(Handle& handle) {
    Handle* last = nullptr;
    int count = 0;
    for (Handle& other : table) {
        if (same_file(handle, other)) {
            last = &other;
            ++count;
        }
    }
    if (count == 1) {
        last->shared = false;
    }
    handle.shared = false;
}

HFILE issue_handle(int fd, bool writable, const struct stat& info) {
    for (int number = 1; number <= MAX_OPEN_FILES; ++number) {
        Handle& handle = table[number];
        if (handle.fd.load(std::memory_order_relaxed) < 0) {
            handle.writable = writable;
            handle.regular = S_ISREG(info.st_mode);
            handle.device = info.st_dev;
            handle.inode = info.st_ino;
            handle.error = 0;
            handle.used.store(0, std::memory_order_relaxed);
            handle.sent.store(0, std::memory_order_relaxed);
            handle.fd.store(fd, std::memory_order_release);
            join_sharing(handle);
            return static_cast<HFILE>(number);
        }
    }
    close(fd);
    errno = EMFILE;
    return HFILE_ERROR;
}

int access_flags(int mode) {
    switch (mode & 0x3) {
        case OF_READ:
            return O_RDONLY;
        case OF_WRITE:
            return O_WRONLY;
        case OF_READWRITE:
            return O_RDWR;
        default:
            return -1;
    }
}

HFILE open_file(const char* path, int mode) {
    int flags = access_flags(mode);
    if (path == nullptr || path[0] == '\0' || flags < 0) {
        errno = path == nullptr || path[0] == '\0' ? ENOENT : EINVAL;
        return HFILE_ERROR;
    }
    struct stat info {};
    int fd = open_descriptor(path, flags, 0, &info);
    return fd < 0 ? HFILE_ERROR : issue_handle(fd, flags != O_RDONLY, info);
}

HFILE create_file(const char* path, int attribute) {
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return HFILE_ERROR;
    }
    mode_t permissions = (attribute & ATTR_READONLY) ? 0444 : 0666;
    struct stat info {};
    int fd = open_descriptor(path, O_RDWR | O_CREAT | O_TRUNC, permissions, &info);
    zirt::platform::begin_profile_turn();
    return fd < 0 ? HFILE_ERROR : issue_handle(fd, true, info);
}

bool has_overlong_component(const std::string& path) {
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end - start > NAME_MAX) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

HFILE fail_open_file(OFSTRUCT* record, WORD error) {
    record->nErrCode = error;
    return HFILE_ERROR;
}

}  // namespace

HFILE _lopen(LPCSTR path, int mode) {
    return open_file(path, mode);
}

HFILE _lcreat(LPCSTR path, int attribute) {
    return create_file(path, attribute);
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    int fd = settled_descriptor(file);
    if (fd < 0 || (buffer == nullptr && count > 0)) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    auto* bytes = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t got = read(fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return done > 0 ? done : static_cast<UINT>(HFILE_ERROR);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<UINT>(got);
    }
    return done;
}

// A write of 0 bytes did truncate the file at the current position under DOS; here it does nothing,
// so that an empty text written to a log can never cut the log. A hand-over that failed since the
// last call makes this call fail, taking nothing.
UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    Handle* handle = handle_of(file);
    if (handle == nullptr || !handle->writable || (buffer == nullptr && count > 0) ||
        take_error(*handle)) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    flush_same_file(*handle);
    const auto* bytes = static_cast<const char*>(buffer);
    size_t used = handle->used.load(std::memory_order_relaxed);
    if (used + count > WRITE_BUFFER) {
        if (!flush(*handle)) {
            take_error(*handle);
            return static_cast<UINT>(HFILE_ERROR);
        }
        used = 0;
    }
    char* gathered = handle->buffer.load(std::memory_order_relaxed);
    if (gathered == nullptr && count < WRITE_BUFFER) {
        gathered = new (std::nothrow) char[WRITE_BUFFER];
        handle->buffer.store(gathered, std::memory_order_release);
    }
    if (count >= WRITE_BUFFER || gathered == nullptr) {
        return write_through(*handle, bytes, count);
    }
    if (count > 0) {
        std::memcpy(gathered + used, bytes, count);
        handle->used.store(used + count, std::memory_order_release);
        note_pending();
    }
    return count;
}

// The position moves even when it no longer fits a LONG; only the answer is then an error.
LONG _llseek(HFILE file, LONG offset, int origin) {
    int fd = settled_descriptor(file);
    int whence = origin == FILE_BEGIN ? SEEK_SET : origin == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    if (fd < 0 || origin < FILE_BEGIN || origin > FILE_END) {
        return HFILE_ERROR;
    }
    off_t position = lseek(fd, offset, whence);
    if (position < 0 || position > INT32_MAX) {
        return HFILE_ERROR;
    }
    return static_cast<LONG>(position);
}

// HFILE_ERROR also when what was written through the handle did not all reach the file; the
// handle is closed either way.
HFILE _lclose(HFILE file) {
    Handle* handle = handle_of(file);
    if (handle == nullptr) {
        return HFILE_ERROR;
    }
    bool whole = flush(*handle);
    whole = !take_error(*handle) && whole;
    const int fd = handle->fd.exchange(-1);
    delete[] handle->buffer.exchange(nullptr);
    if (handle->shared) {
        leave_sharing(*handle);
    }
    if (close(fd) != 0 && errno != EINTR) {
        whole = false;
    }
    return whole ? 0 : HFILE_ERROR;
}

HFILE OpenFile(LPCSTR name, OFSTRUCT* record, UINT style) {
    if (record == nullptr) {
        return HFILE_ERROR;
    }
    std::memset(record, 0, sizeof *record);
    record->cBytes = sizeof *record;
    record->fFixedDisk = 1;
    std::string path = zirt::platform::full_path(name == nullptr ? "" : name);
    if (path.empty() || path.size() >= sizeof record->szPathName) {
        return fail_open_file(record, DOS_PATH_NOT_FOUND);
    }
    if (has_overlong_component(path)) {
        return fail_open_file(record, DOS_PATH_NOT_FOUND);
    }
    std::memcpy(record->szPathName, path.c_str(), path.size() + 1);
    if (style & OF_PARSE) {
        return 0;
    }
    int mode = static_cast<int>(style & 0x3);
    HFILE file = (style & OF_CREATE) ? create_file(path.c_str(), ATTR_NORMAL)
                                     : open_file(path.c_str(), mode);
    if (file == HFILE_ERROR) {
        return fail_open_file(record, dos_error_from_errno(errno));
    }
    if (style & OF_EXIST) {
        const bool regular = table[file].regular;
        _lclose(file);
        if (!regular) {
            return fail_open_file(record, DOS_ACCESS_DENIED);
        }
    }
    return file;
}

namespace zirt::platform {

unsigned open_dos_files() {
    unsigned count = 0;
    for (const Handle& handle : table) {
        count += handle.fd.load(std::memory_order_relaxed) >= 0 ? 1 : 0;
    }
    return count;
}

void flush_dos_files() {
    for (Handle& handle : table) {
        if (handle.fd.load(std::memory_order_relaxed) >= 0) {
            flush(handle);
        }
    }
    pending.any = false;
}

void flush_due_dos_files() {
    if (pending.any && GetTickCount() - pending.since >= FLUSH_AFTER) {
        flush_dos_files();
    }
}

// write() alone. What a flush under way in ordinary code has handed over (`sent`) is not written
// again; only a piece whose write() the signal interrupted on its return can be written twice.
void flush_dos_files_from_signal() {
    for (const Handle& handle : table) {
        const int fd = handle.fd.load(std::memory_order_acquire);
        const char* bytes = handle.buffer.load(std::memory_order_acquire);
        if (fd < 0 || bytes == nullptr) {
            continue;
        }
        size_t sent = handle.sent.load(std::memory_order_acquire);
        const size_t used = handle.used.load(std::memory_order_acquire);
        while (sent < used) {
            const ssize_t put = write(fd, bytes + sent, used - sent);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                break;
            }
            sent += static_cast<size_t>(put);
        }
    }
}

bool same_dos_file(HFILE first, HFILE second) {
    const Handle* one = handle_of(first);
    const Handle* other = handle_of(second);
    return one != nullptr && other != nullptr && one->device == other->device &&
           one->inode == other->inode;
}

}  // namespace zirt::platform
