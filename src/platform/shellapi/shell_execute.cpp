// ShellExecute: the file is resolved here, then started by a double fork. The first child forks
// the program and exits at once; we reap it before returning, so the program is adopted by init
// and never stays a zombie of ours, and the program loop needs no SIGCHLD handling. Whether the
// program's exec succeeded comes back through a close-on-exec pipe: end of file means it did, a
// ChildFailure means it did not.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/shellapi/shellapi.h"

namespace zirt::platform::shell {
namespace {

constexpr const char* OPENER = "xdg-open";

enum class FileKind { Program, Document };

// The file found, or the reason it was not (path empty).
struct Resolved {
    FileKind kind = FileKind::Document;
    std::string path;  // absolute
    HINSTANCE failure = SE_ERR_FAILED;
};

// What the child passes through the pipe when it cannot go on.
enum class ChildStep { Fork, EnterDirectory, RedirectOutput, Exec };
struct ChildFailure {
    ChildStep step;
    int error;
};

// Everything the child needs, prepared before the fork: after it only async-signal-safe calls.
struct Launch {
    const char* path;
    std::vector<char*> argv;  // ends with a null
    const char* directory;    // null: the current one
    int nullDescriptor;
    int reportPipe;
    unsigned descriptorLimit;  // for the sweep when close_range is not there
};

HINSTANCE result_of_errno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return SE_ERR_FNF;
        case EACCES:
        case EPERM:
            return SE_ERR_ACCESSDENIED;
        case ENOMEM:
        case EAGAIN:
            return SE_ERR_OOM;
        case ENOEXEC:
            return SE_ERR_BADFORMAT;
        default:
            return SE_ERR_FAILED;
    }
}

bool is_default_operation(LPCSTR operation) {
    return operation == nullptr || operation[0] == '\0' || strcasecmp(operation, "open") == 0;
}

bool is_program(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string absolute(const std::string& path) {
    std::error_code ignored;
    std::filesystem::path made = std::filesystem::absolute(path, ignored);
    return made.empty() ? path : made.string();
}

std::optional<std::string> find_on_path(const std::string& name) {
    const char* search = std::getenv("PATH");
    if (search == nullptr) {
        return std::nullopt;
    }
    std::string entries = search;
    size_t start = 0;
    while (start <= entries.size()) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos) {
            end = entries.size();
        }
        if (end > start) {
            std::string candidate = entries.substr(start, end - start) + "/" + name;
            if (is_program(candidate)) {
                return absolute(candidate);
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// A bare name that PATH does not hold falls through to a relative name, but it can only be a
// document then: like a shell, we never run a program from the current directory by a bare name.
Resolved resolve(const std::string& file, LPCSTR directory) {
    bool bare = file.find('/') == std::string::npos;
    if (bare) {
        if (std::optional<std::string> program = find_on_path(file)) {
            return {FileKind::Program, *program, SE_ERR_FAILED};
        }
    }
    bool hasDirectory = directory != nullptr && directory[0] != '\0';
    std::string path = file[0] != '/' && hasDirectory ? std::string(directory) + "/" + file : file;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return {FileKind::Document, {}, result_of_errno(errno)};
    }
    FileKind kind = !bare && is_program(path) ? FileKind::Program : FileKind::Document;
    return {kind, absolute(path), SE_ERR_FAILED};
}

// Appends the words of the parameters, split at blanks, to the program's argument list.
void add_parameters(std::vector<std::string>& words, LPCSTR parameters) {
    if (parameters == nullptr) {
        return;
    }
    std::string text = parameters;
    size_t start = text.find_first_not_of(" \t");
    while (start != std::string::npos) {
        size_t end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(" \t", end);
    }
}

[[noreturn]] void fail_in_child(int reportPipe, ChildStep step, int error) {
    ChildFailure failure{step, error};
    ssize_t written = write(reportPipe, &failure, sizeof failure);
    (void)written;  // nothing more can be done about it in the child
    _exit(127);
}

// Marks every descriptor above standard error close-on-exec (the report pipe is already), so the
// program inherits none of ours, sockets included.
void keep_descriptors_from_program(unsigned limit) {
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    for (unsigned descriptor = 3; descriptor < limit; ++descriptor) {
        fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC);
    }
}

[[noreturn]] void run_program(const Launch& launch) {
    setsid();  // out of the terminal's session: its keys and hang-up are not the program's
    if (launch.directory != nullptr && chdir(launch.directory) != 0) {
        fail_in_child(launch.reportPipe, ChildStep::EnterDirectory, errno);
    }
    for (int standard = 0; standard < 3; ++standard) {
        if (dup2(launch.nullDescriptor, standard) < 0) {
            fail_in_child(launch.reportPipe, ChildStep::RedirectOutput, errno);
        }
    }
    keep_descriptors_from_program(launch.descriptorLimit);
    execv(launch.path, launch.argv.data());
    fail_in_child(launch.reportPipe, ChildStep::Exec, errno);
}

[[noreturn]] void run_intermediate(const Launch& launch) {
    pid_t program = fork();
    if (program < 0) {
        fail_in_child(launch.reportPipe, ChildStep::Fork, errno);
    }
    if (program == 0) {
        run_program(launch);
    }
    _exit(0);
}

void reap(pid_t child) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Blocks until the program has executed or failed to: the pipe's last writer is the program
// itself, which closes it by exec or writes why it could not.
HINSTANCE read_report(int reportPipe) {
    ChildFailure failure{};
    ssize_t got;
    do {
        got = read(reportPipe, &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {
        return SE_STARTED;
    }
    if (got != static_cast<ssize_t>(sizeof failure)) {
        return SE_ERR_FAILED;
    }
    if (failure.step == ChildStep::EnterDirectory &&
        (failure.error == ENOENT || failure.error == ENOTDIR)) {
        return SE_ERR_PNF;
    }
    return result_of_errno(failure.error);
}

HINSTANCE start(const std::string& path, std::vector<std::string>& arguments, LPCSTR directory) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return result_of_errno(errno);
    }
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
        int error = errno;
        close(report[0]);
        close(report[1]);
        return result_of_errno(error);
    }
    Launch launch{path.c_str(), {}, nullptr, null, report[1], 0};
    for (std::string& argument : arguments) {
        launch.argv.push_back(argument.data());
    }
    launch.argv.push_back(nullptr);
    if (directory != nullptr && directory[0] != '\0') {
        launch.directory = directory;
    }
    long limit = sysconf(_SC_OPEN_MAX);
    launch.descriptorLimit = limit > 0 ? static_cast<unsigned>(limit) : 1024;

    pid_t intermediate = fork();
    int forkError = errno;
    if (intermediate == 0) {
        close(report[0]);
        run_intermediate(launch);
    }
    close(report[1]);
    close(null);
    HINSTANCE result = SE_ERR_FAILED;
    if (intermediate < 0) {
        result = result_of_errno(forkError);
    } else {
        result = read_report(report[0]);
        reap(intermediate);
    }
    close(report[0]);
    return result;
}

}  // namespace
}  // namespace zirt::platform::shell

using namespace zirt::platform::shell;

HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, int showCommand) {
    (void)owner;
    (void)showCommand;
    if (file == nullptr || file[0] == '\0') {
        return SE_ERR_FNF;
    }
    Resolved target = resolve(file, directory);
    if (target.path.empty()) {
        return target.failure;
    }
    if (!is_default_operation(operation)) {
        return SE_ERR_NOASSOC;
    }
    if (target.kind == FileKind::Program) {
        std::vector<std::string> arguments{file};
        add_parameters(arguments, parameters);
        return start(target.path, arguments, directory);
    }
    std::optional<std::string> opener = find_on_path(OPENER);
    if (!opener) {
        return SE_ERR_NOASSOC;
    }
    std::vector<std::string> arguments = {OPENER, target.path};
    return start(*opener, arguments, directory);
}
