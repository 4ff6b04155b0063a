// The program ShellExecute's tests start. It writes a report to the file that
// ZIRT_ARGUMENTS_FILE names, complete or not at all (written aside, then renamed over it):
//   line 1: its working directory
//   line 2: its open descriptors with what they lead to, e.g. "0=/dev/null 1=/dev/null 2=/dev/null"
//   then: each argv[i], i from 0, on a line of its own
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string working_directory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "?";
}

std::string open_descriptors() {
    std::map<int, std::string> found;
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) {
        return "?";
    }
    while (dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        int descriptor = std::atoi(entry->d_name);
        if (descriptor == dirfd(listing)) {
            continue;
        }
        char target[PATH_MAX];
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        found[descriptor] = length < 0 ? "?" : std::string(target, static_cast<size_t>(length));
    }
    closedir(listing);
    std::string text;
    for (const auto& [descriptor, leadsTo] : found) {
        text += (text.empty() ? "" : " ") + std::to_string(descriptor) + "=" + leadsTo;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const char* reportPath = std::getenv("ZIRT_ARGUMENTS_FILE");
    if (reportPath == nullptr) {
        return 2;
    }
    std::string report = working_directory() + "\n" + open_descriptors() + "\n";
    for (int i = 0; i < argc; ++i) {
        report += std::string(argv[i]) + "\n";
    }
    // Aside under a name of its own, as several copies may report to the same file.
    std::string aside = std::string(reportPath) + "." + std::to_string(getpid());
    std::FILE* out = std::fopen(aside.c_str(), "wb");
    if (out == nullptr) {
        return 1;
    }
    bool written = std::fwrite(report.data(), 1, report.size(), out) == report.size();
    if (std::fclose(out) != 0 || !written) {
        return 1;
    }
    return std::rename(aside.c_str(), reportPath) == 0 ? 0 : 1;
}
