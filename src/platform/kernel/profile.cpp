// Private profile files.
//
// Reading
//   - Parsing follows profile_document.cpp: LF line ends (CR LF and a missing last line end
//     accepted), ";" comments, "[name]" headers, key=value lines, blanks trimmed, quotes kept,
//     names without regard to ASCII case, the first of duplicate keys wins, repeated sections
//     merge.
//   - The section and key arguments are trimmed like the names in the file.
//   - A file that is missing, unreadable, not a regular file or larger than 16 MiB reads as a file
//     with no sections. So does a null or empty file name.
//   - A listing stops at the first name that does not fit whole, so the names placed are always the
//     first ones in file order.
//   - GetPrivateProfileInt works in unsigned 32-bit arithmetic that wraps: "-65" gives (UINT)-65.
//
// Cache
//   Script files are read again for every script label run, so each file stays parsed, keyed by
//   its resolved path, and is looked at on disk once a turn of the message loop: the first call of
//   a turn stat()s it, later calls of the same turn take the entry as it is (a flood fires labels
//   by the hundred within one turn). The turn also ends when this process writes a file of its
//   own (begin_profile_turn), so what it writes shows at once. The entry is used while the file's
//   signature (device, inode, size, mtime, ctime) is unchanged. Timestamps are coarse, so a rewrite
//   of the same size soon after a read may keep the signature: while the later of mtime and ctime
//   is within 2 s of the wall-clock time of our last read, the entry is "racy" and each call reads
//   the bytes again and compares them (reparsing only when they differ). A read made more than
//   2 s after both stamps marks the entry clean: any later change gets newer stamps. ctime counts
//   as well as mtime because tools that restore a file's mtime cannot set its ctime back. At most
//   64 files are kept, the least recently used dropped first.
//
// Writing
//   - A replaced value keeps the key's spelling and the blanks around it. A new key goes after the
//     last key line of its section (counting repeated headers), or after its first header when it
//     has none. A new section goes at the end, after a blank line unless the file is empty or
//     already ends with one. New lines take the file's first line end (CR LF or LF; LF when new).
//   - A null value removes every line of the key in the section, a null key every block of the
//     section: its headers and all lines up to the next header.
//   - The file is read afresh, edited by ProfileDocument (only the concerned lines change) and
//     replaced atomically: a temporary file beside it (mkstemp), fsync, rename over the target
//     (refused when the temporary name no longer leads to that file), then a best-effort fsync of
//     the folder. Nothing is left behind on failure, nor on a fatal signal (process_signals.h).
//     What a process killed outright leaves, the next write of the same file in a later process
//     removes (see sweep_stale_temporaries).
//   - A symbolic link is followed, so the file it points to is replaced and the link is kept.
//   - Permission bits of an existing file are kept; a new ZIRT.INI is 0600 (it may hold
//     passwords), any other new file 0644. The settings folder and its parents are made, 0700.
//   - The value is trimmed like values read back. Refused (FALSE, the file untouched): a null
//     section, names that are empty or would change the file's structure (see is_writable_*), an
//     existing file that cannot be read or that we may not write, a result over 16 MiB. An edit
//     that changes nothing (value already set, deleting what is absent) returns TRUE without
//     touching the file.
//   - The path's cache entry is replaced by the written document, racy until verified.
#include "platform/kernel/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/kernel/profile_document.h"
#include "platform/kernel/settings_path.h"

namespace zirt::platform {
namespace {

constexpr off_t SIZE_LIMIT = off_t{16} << 20;
// How long after a file's stamps a rewrite may still leave them as they were: two seconds for
// file systems whose stamps are coarse (whole seconds, or the two of FAT), 50 ms for those that
// keep fine stamps, which take the kernel's tick clock (a tick is 10 ms at most).
constexpr std::int64_t RACY_WINDOW_NS = 2'000'000'000;
constexpr std::int64_t FINE_RACY_WINDOW_NS = 50'000'000;
constexpr size_t CACHE_FILES = 64;

using Document = std::shared_ptr<const ProfileDocument>;

const Document& empty_document() {
    static const Document empty = std::make_shared<const ProfileDocument>(std::string());
    return empty;
}

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t wall_clock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// A stamp whose sub-second part is no multiple of 10 ms comes from a file system with fine
// stamps; one that is could be from either, and gets the wide window.
std::int64_t racy_window(const struct stat& info) {
    constexpr long STEP = 10'000'000;
    const bool fine = info.st_mtim.tv_nsec % STEP != 0 && info.st_ctim.tv_nsec % STEP != 0;
    return fine ? FINE_RACY_WINDOW_NS : RACY_WINDOW_NS;
}

struct Signature {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modified;
    std::int64_t changed;

    explicit Signature(const struct stat& info)
        : device(info.st_dev),
          inode(info.st_ino),
          size(info.st_size),
          modified(nanoseconds(info.st_mtim)),
          changed(nanoseconds(info.st_ctim)) {}
    bool operator==(const Signature&) const = default;
};

bool readable_kind(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_size <= SIZE_LIMIT;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now, so that a failing close can be seen.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

enum class ReadResult { read, missing, unreadable };

// The whole file into bytes, with the status of what was read. O_NONBLOCK keeps a FIFO from
// blocking the open; the file kind is checked before anything is read.
ReadResult read_profile(const std::string& path, std::string& bytes, struct stat& info) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::missing : ReadResult::unreadable;
    }
    if (fstat(file.get(), &info) != 0 || !readable_kind(info)) {
        return ReadResult::unreadable;
    }
    // The file may grow while it is read: read up to the limit and one byte more.
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > static_cast<size_t>(SIZE_LIMIT)) {
                return ReadResult::unreadable;
            }
            bytes.resize(std::min(bytes.size() * 2, static_cast<size_t>(SIZE_LIMIT) + 1));
        }
        ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ReadResult::unreadable;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<size_t>(got);
    }
    bytes.resize(used);
    return ReadResult::read;
}

// Counts the documents put in the cache and its clearings, for load's memory of its last answer.
std::atomic<std::uint64_t> cacheChanges{0};

class ProfileCache {
  public:
    Document get(const std::string& path);
    void put(const std::string& path, Document document);
    void clear() {
        std::lock_guard lock(mutex_);
        cacheChanges.fetch_add(1, std::memory_order_relaxed);
        index_.clear();
        entries_.clear();
    }

  private:
    struct Entry {
        std::string path;
        Signature signature;
        Document document;
        bool clean;
        std::uint64_t lookedAt;  // the turn in which the file was last looked at on disk
    };
    using Entries = std::list<Entry>;

    Document refresh(const std::string& path, Entries::iterator found);
    void store(const std::string& path, const Signature& signature, Document document, bool clean);
    void erase(const std::string& path);

    std::mutex mutex_;
    Entries entries_;                                                // most recently used first
    std::unordered_map<std::string_view, Entries::iterator> index_;  // views of Entry::path
};

ProfileCache& cache() {
    static ProfileCache instance;
    return instance;
}

std::atomic<std::uint64_t> currentTurn{1};

std::uint64_t turn() {
    return currentTurn.load(std::memory_order_relaxed);
}

Document ProfileCache::get(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto known = index_.find(path);
    if (known != index_.end() && known->second->lookedAt == turn()) {
        entries_.splice(entries_.begin(), entries_, known->second);
        return known->second->document;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !readable_kind(info)) {
        erase(path);
        return empty_document();
    }
    auto found = index_.find(path);
    if (found == index_.end()) {
        return refresh(path, entries_.end());
    }
    Entries::iterator entry = found->second;
    entries_.splice(entries_.begin(), entries_, entry);
    if (entry->clean && entry->signature == Signature(info)) {
        entry->lookedAt = turn();
        return entry->document;
    }
    return refresh(path, entry);
}

// Reads the file again; the cached document is kept when the bytes are the same.
Document ProfileCache::refresh(const std::string& path, Entries::iterator found) {
    std::int64_t read_at = wall_clock();
    std::string bytes;
    struct stat info {};
    if (read_profile(path, bytes, info) != ReadResult::read) {
        erase(path);
        return empty_document();
    }
    Document document;
    if (found != entries_.end() && found->document->bytes() == bytes) {
        document = found->document;
    } else {
        document = std::make_shared<const ProfileDocument>(std::move(bytes));
    }
    // A later change lands after read_at, so it shows in the signature once the stamps we saw are
    // older than the timestamp granularity could hide.
    std::int64_t stamped = std::max(nanoseconds(info.st_mtim), nanoseconds(info.st_ctim));
    store(path, Signature(info), document, read_at - stamped > racy_window(info));
    return document;
}

void ProfileCache::put(const std::string& path, Document document) {
    std::lock_guard lock(mutex_);
    cacheChanges.fetch_add(1, std::memory_order_relaxed);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !readable_kind(info)) {
        erase(path);
        return;
    }
    // Not clean: someone else may have changed the file since our rename.
    store(path, Signature(info), std::move(document), false);
}

void ProfileCache::store(const std::string& path, const Signature& signature, Document document,
                         bool clean) {
    auto found = index_.find(path);
    if (found != index_.end()) {
        Entry& entry = *found->second;
        entry.signature = signature;
        entry.document = std::move(document);
        entry.clean = clean;
        entry.lookedAt = turn();
        entries_.splice(entries_.begin(), entries_, found->second);
        return;
    }
    if (entries_.size() >= CACHE_FILES) {
        index_.erase(entries_.back().path);
        entries_.pop_back();
    }
    entries_.push_front(Entry{path, signature, std::move(document), clean, turn()});
    index_.emplace(entries_.front().path, entries_.begin());
}

void ProfileCache::erase(const std::string& path) {
    auto found = index_.find(path);
    if (found != index_.end()) {
        Entries::iterator entry = found->second;
        index_.erase(found);
        entries_.erase(entry);
    }
}

Document load(LPCSTR fileName) {
    if (fileName == nullptr) {
        return empty_document();
    }
    // A flood asks the same script file for labels over and over within a turn, where the cache
    // would give the same document again (unless it took a document of ours meanwhile): the name
    // is not resolved and looked up again for that.
    struct LastLoad {
        std::string name;
        std::uint64_t turn = 0;
        std::uint64_t changes = 0;
        Document document;
    };
    thread_local LastLoad last;
    const std::uint64_t changes = cacheChanges.load(std::memory_order_relaxed);
    if (last.document != nullptr && last.turn == turn() && last.changes == changes &&
        last.name == fileName) {
        return last.document;
    }
    std::string path = resolve_profile_path(fileName);
    Document document = path.empty() ? empty_document() : cache().get(path);
    last = {fileName, turn(), changes, document};
    return document;
}

int place_text(std::string_view text, LPSTR buffer, int size) {
    size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memmove(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int place_default(LPCSTR defaultValue, LPSTR buffer, int size) {
    if (defaultValue == nullptr) {
        defaultValue = "";
    }
    return place_text({defaultValue, strnlen(defaultValue, static_cast<size_t>(size) - 1)}, buffer,
                      size);
}

// Each name and its terminator, then one more terminator, all within size.
int place_list(std::span<const std::string_view> names, LPSTR buffer, int size) {
    const auto room = static_cast<size_t>(size);
    size_t used = 0;
    for (std::string_view name : names) {
        if (used + name.size() + 2 > room) {
            break;
        }
        std::memcpy(buffer + used, name.data(), name.size());
        used += name.size();
        buffer[used++] = '\0';
    }
    buffer[used] = '\0';
    if (used == 0 && room > 1) {
        buffer[1] = '\0';
    }
    return static_cast<int>(used);
}

UINT parse_int(std::string_view text) {
    text = trim_blanks(text);
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    std::uint32_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        result = result * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return negative ? 0u - result : result;
}

std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The file that a path names once symbolic links are followed, so that writing it keeps the links;
// the last name reached when it does not exist. Empty for a loop of links.
std::string follow_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::string target(std::max<size_t>(static_cast<size_t>(info.st_size) + 1, 256), '\0');
        ssize_t length = 0;
        while ((length = ::readlink(path.c_str(), target.data(), target.size())) >= 0 &&
               static_cast<size_t>(length) == target.size()) {
            target.resize(target.size() * 2);
        }
        if (length <= 0) {
            return path;
        }
        target.resize(static_cast<size_t>(length));
        path = target.front() == '/' ? target : parent_of(path) + "/" + target;
    }
    return {};
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Temporary files are named ".NAME.zirt-PID-XXXXXX" beside the file NAME they replace, so that a
// later write of the same file can tell the ones left behind by a writer that ended before its
// rename (see sweep_stale_temporaries). Names too long for that are cut.
constexpr size_t TEMPORARY_NAME_MAX = NAME_MAX - 24;
constexpr const char* TEMPORARY_MARK = ".zirt-";
constexpr std::int64_t STALE_AFTER_NS = 60'000'000'000;

std::string temporary_prefix(const std::string& target) {
    std::string name = target.substr(target.rfind('/') + 1);
    name.resize(std::min(name.size(), TEMPORARY_NAME_MAX));
    return "." + name + TEMPORARY_MARK;
}

// The temporary file of the write under way, for the fatal-signal path.
struct SignalTemporary {
    char path[PATH_MAX] = {};
    std::atomic<bool> active{false};
};
SignalTemporary signalTemporary;

void (*beforeRename)() = nullptr;

// A temporary file that is removed unless it was renamed into place.
class TempFile {
  public:
    TempFile(const std::string& folder, const std::string& prefix)
        : path_(folder + "/" + prefix + std::to_string(::getpid()) + "-XXXXXX"),
          file_(::mkostemp(path_.data(), O_CLOEXEC)) {
        if (file_.get() < 0) {
            path_.clear();
        } else if (path_.size() < sizeof signalTemporary.path) {
            std::memcpy(signalTemporary.path, path_.c_str(), path_.size() + 1);
            signalTemporary.active.store(true, std::memory_order_release);
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
        signalTemporary.active.store(false, std::memory_order_release);
    }
    int fd() const { return file_.get(); }
    // Closes the file and renames it over the target, unless its name no longer leads to the file
    // we wrote: what stands there (a link planted in its place, say) is never renamed into place.
    // The file is still open while that is checked, so its inode cannot have been reused.
    bool rename_to(const std::string& target) {
        if (beforeRename != nullptr) {
            beforeRename();
        }
        struct stat named {};
        struct stat held {};
        if (::lstat(path_.c_str(), &named) != 0 || ::fstat(file_.get(), &held) != 0 ||
            !S_ISREG(named.st_mode) || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
            path_.clear();  // not ours to remove
            return false;
        }
        if (!file_.close() || ::rename(path_.c_str(), target.c_str()) != 0) {
            return false;
        }
        path_.clear();
        return true;
    }

  private:
    std::string path_;  // before file_, which is made from it
    FileDescriptor file_;
};

// The process that made a temporary file of ours, from the part of its name after the prefix
// ("PID-XXXXXX"); 0 when the name is not one of ours.
pid_t temporary_owner(std::string_view rest) {
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || rest.size() != dash + 7) {
        return 0;
    }
    long long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

// Stale: made by this process (which writes one file at a time, so none of its own is in use
// now), or by a process that no longer runs and not touched for a minute (the age keeps a writer
// on another machine sharing the folder safe, whose process cannot be seen from here).
bool is_stale(int folder, const char* name, pid_t owner) {
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (owner == ::getpid()) {
        return true;
    }
    bool gone = ::kill(owner, 0) != 0 && errno == ESRCH;
    return gone && wall_clock() - nanoseconds(info.st_mtim) >= STALE_AFTER_NS;
}

// Removes what earlier writes of the same file left behind; once per file per process.
void sweep_stale_temporaries(const std::string& folder, const std::string& prefix) {
    static std::unordered_set<std::string> swept;
    if (!swept.insert(folder + "/" + prefix).second) {
        return;
    }
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
            continue;
        }
        pid_t owner = temporary_owner(name.substr(prefix.size()));
        if (owner != 0 && is_stale(::dirfd(listing), entry->d_name, owner)) {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

bool replace_file(const std::string& target, std::string_view bytes, mode_t mode) {
    std::string folder = parent_of(target);
    std::string prefix = temporary_prefix(target);
    sweep_stale_temporaries(folder, prefix);
    TempFile temp(folder, prefix);
    if (temp.fd() < 0 || !write_all(temp.fd(), bytes) || ::fchmod(temp.fd(), mode) != 0 ||
        ::fsync(temp.fd()) != 0 || !temp.rename_to(target)) {
        return false;
    }
    // The rename is done; syncing the folder only makes it durable sooner.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
    return true;
}

std::string edited(const ProfileDocument& document, std::string_view section, LPCSTR key,
                   LPCSTR value) {
    if (key == nullptr) {
        return document.without_section(section);
    }
    if (value == nullptr) {
        return document.without_key(section, trim_blanks(key));
    }
    return document.with_value(section, trim_blanks(key), trim_blanks(value));
}

bool write_profile(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (section == nullptr || fileName == nullptr || !is_writable_section(trim_blanks(section)) ||
        (key != nullptr && !is_writable_key(trim_blanks(key))) ||
        (value != nullptr && !is_writable_value(value))) {
        return false;
    }
    std::string path = resolve_profile_path(fileName);
    if (path.empty()) {
        return false;
    }
    std::string target = follow_links(path);
    std::string bytes;
    struct stat info {};
    ReadResult read = target.empty() ? ReadResult::unreadable : read_profile(target, bytes, info);
    // Replacing the file needs only the folder's permission; a read-only file stays read-only.
    if (read == ReadResult::unreadable ||
        (read == ReadResult::read && ::access(target.c_str(), W_OK) != 0)) {
        return false;
    }
    ProfileDocument document(std::move(bytes));
    std::string updated = edited(document, trim_blanks(section), key, value);
    if (updated == document.bytes()) {
        return true;
    }
    bool settings = is_settings_file_name(fileName);
    mode_t mode = read == ReadResult::read ? info.st_mode & 07777 : settings ? 0600 : 0644;
    if (updated.size() > static_cast<size_t>(SIZE_LIMIT) ||
        (settings && !make_settings_directory()) || !replace_file(target, updated, mode)) {
        return false;
    }
    cache().put(path, std::make_shared<const ProfileDocument>(std::move(updated)));
    return true;
}

}  // namespace

bool profile_file_refused(LPCSTR fileName) {
    std::string path = fileName != nullptr ? resolve_profile_path(fileName) : std::string();
    struct stat info {};
    if (path.empty()) {
        return false;
    }
    if (::stat(path.c_str(), &info) != 0) {
        // Missing reads as empty, and a write makes it; a folder on the way that may not be
        // entered hides a file that may well be there.
        return errno != ENOENT && errno != ENOTDIR;
    }
    if (!readable_kind(info)) {
        return true;
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    return file.get() < 0;
}

void begin_profile_turn() {
    currentTurn.fetch_add(1, std::memory_order_relaxed);
}

void clear_profile_cache() {
    cache().clear();
}

void set_profile_rename_seam(void (*seam)()) {
    beforeRename = seam;
}

void remove_profile_temporary_from_signal() {
    if (signalTemporary.active.load(std::memory_order_acquire)) {
        ::unlink(signalTemporary.path);
    }
}

}  // namespace zirt::platform

namespace zp = zirt::platform;

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    bool listing = section == nullptr || key == nullptr;
    try {
        zp::Document document = zp::load(fileName);
        if (section == nullptr) {
            return zp::place_list(document->section_names(), buffer, size);
        }
        if (key == nullptr) {
            return zp::place_list(document->key_names(zp::trim_blanks(section)), buffer, size);
        }
        auto value = document->value(zp::trim_blanks(section), zp::trim_blanks(key));
        return value ? zp::place_text(*value, buffer, size)
                     : zp::place_default(defaultValue, buffer, size);
    } catch (...) {
        // Out of memory while reading the file: it reads as having no sections.
        return listing ? zp::place_list({}, buffer, size)
                       : zp::place_default(defaultValue, buffer, size);
    }
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    const auto fallback = static_cast<UINT>(defaultValue);
    if (section == nullptr || key == nullptr) {
        return fallback;
    }
    try {
        zp::Document document = zp::load(fileName);
        auto value = document->value(zp::trim_blanks(section), zp::trim_blanks(key));
        return value && !value->empty() ? zp::parse_int(*value) : fallback;
    } catch (...) {
        return fallback;
    }
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    try {
        return zp::write_profile(section, key, value, fileName) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}
