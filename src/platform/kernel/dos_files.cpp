#include "platform/kernel/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/settings_path.h"

namespace {

// At most this many files are open at once, as the original platform's handle table allowed.
constexpr int MAX_OPEN_FILES = 255;

// DOS error codes reported in OFSTRUCT::nErrCode.
constexpr WORD DOS_FILE_NOT_FOUND = 2;
constexpr WORD DOS_PATH_NOT_FOUND = 3;
constexpr WORD DOS_TOO_MANY_OPEN_FILES = 4;
constexpr WORD DOS_ACCESS_DENIED = 5;
constexpr WORD DOS_GENERAL_FAILURE = 31;

// Writes are gathered per handle up to this many bytes and handed to the operating system when
// the buffer fills, before any other operation on the handle, at close, when the message loop is
// about to wait (flush_dos_files), and at exit: a flood of small log writes then costs a copy each
// instead of a system call each. The price: what is in a buffer when the process is killed is lost,
// and a write error found at a flush is not reported (the program never checks its writes).
constexpr size_t WRITE_BUFFER = 64 * 1024;

struct Handle {
    int fd = -1;  // -1: free
    bool writable = false;
    std::string pending;
};

bool flush(Handle& handle);

struct HandleTable {
    std::vector<Handle> handles = std::vector<Handle>(MAX_OPEN_FILES + 1);  // 0 is never used
    ~HandleTable() {
        for (Handle& handle : handles) {
            flush(handle);
        }
    }
};

std::vector<Handle>& handles() {
    static HandleTable table;
    return table.handles;
}

Handle* handle_of(HFILE file) {
    if (file <= 0 || file > MAX_OPEN_FILES) {
        return nullptr;
    }
    Handle& handle = handles()[static_cast<size_t>(file)];
    return handle.fd >= 0 ? &handle : nullptr;
}

bool write_out(int fd, const char* bytes, size_t count, size_t* written) {
    *written = 0;
    while (*written < count) {
        ssize_t put = write(fd, bytes + *written, count - *written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        *written += static_cast<size_t>(put);
    }
    return true;
}

bool flush(Handle& handle) {
    if (handle.pending.empty()) {
        return true;
    }
    size_t written = 0;
    bool whole = write_out(handle.fd, handle.pending.data(), handle.pending.size(), &written);
    handle.pending.clear();
    return whole;
}

// The descriptor of an open handle with its buffered writes handed over first; -1 otherwise.
int settled_descriptor(HFILE file) {
    Handle* handle = handle_of(file);
    if (handle == nullptr) {
        return -1;
    }
    flush(*handle);
    return handle->fd;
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

// Opens without ever blocking (O_NONBLOCK until the file's kind is known) and admits only regular
// files and character devices. errno tells why on failure.
int open_descriptor(const char* path, int flags, mode_t permissions) {
    int fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, permissions);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
        int reason = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
        close(fd);
        errno = reason;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

HFILE issue_handle(int fd, bool writable) {
    std::vector<Handle>& table = handles();
    for (int number = 1; number <= MAX_OPEN_FILES; ++number) {
        Handle& handle = table[static_cast<size_t>(number)];
        if (handle.fd < 0) {
            handle.fd = fd;
            handle.writable = writable;
            handle.pending.clear();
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
    int fd = open_descriptor(path, flags, 0);
    return fd < 0 ? HFILE_ERROR : issue_handle(fd, flags != O_RDONLY);
}

HFILE create_file(const char* path, int attribute) {
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return HFILE_ERROR;
    }
    mode_t permissions = (attribute & ATTR_READONLY) ? 0444 : 0666;
    int fd = open_descriptor(path, O_RDWR | O_CREAT | O_TRUNC, permissions);
    return fd < 0 ? HFILE_ERROR : issue_handle(fd, true);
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
// so that an empty text written to a log can never cut the log.
UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    Handle* handle = handle_of(file);
    if (handle == nullptr || !handle->writable || (buffer == nullptr && count > 0)) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    const auto* bytes = static_cast<const char*>(buffer);
    if (handle->pending.size() + count > WRITE_BUFFER) {
        flush(*handle);
    }
    if (count < WRITE_BUFFER) {
        handle->pending.append(bytes, count);
        return count;
    }
    size_t written = 0;
    if (!write_out(handle->fd, bytes, count, &written) && written == 0) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    return static_cast<UINT>(written);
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

HFILE _lclose(HFILE file) {
    int fd = settled_descriptor(file);
    if (fd < 0) {
        return HFILE_ERROR;
    }
    handles()[static_cast<size_t>(file)].fd = -1;
    close(fd);
    return 0;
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
        _lclose(file);
    }
    return file;
}

namespace zirt::platform {

unsigned open_dos_files() {
    unsigned count = 0;
    for (const Handle& handle : handles()) {
        count += handle.fd >= 0 ? 1 : 0;
    }
    return count;
}

void flush_dos_files() {
    for (Handle& handle : handles()) {
        if (handle.fd >= 0) {
            flush(handle);
        }
    }
}

bool same_dos_file(HFILE first, HFILE second) {
    const Handle* one = handle_of(first);
    const Handle* other = handle_of(second);
    struct stat oneInfo {};
    struct stat otherInfo {};
    return one != nullptr && other != nullptr && fstat(one->fd, &oneInfo) == 0 &&
           fstat(other->fd, &otherInfo) == 0 && oneInfo.st_dev == otherInfo.st_dev &&
           oneInfo.st_ino == otherInfo.st_ino;
}

}  // namespace zirt::platform
