// A folder in which writes run out of room after a given size, in one of two real ways: a tmpfs
// of that size mounted in a mount namespace of the test process's own (when the process may
// mount), or a limit on the size of any file the process writes (RLIMIT_FSIZE, with SIGXFSZ
// ignored so that the write fails with EFBIG instead of ending the process).
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <string>

namespace zirt::testing {

class SmallDisk {
  public:
    enum class Kind { tmpfs, sizeLimit };

    // The folder "disk" in the test's directory.
    SmallDisk(Kind kind, std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False when this kind is not to be had here (the tmpfs without the right to mount); why().
    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    // The name of a file on the disk, relative to the test's directory.
    static std::string file(const std::string& name) { return "disk/" + name; }

  private:
    Kind kind_;
    bool ready_ = false;
    std::string why_;
    std::string folder_;
    rlimit oldLimit_{};
    void (*oldHandler_)(int) = nullptr;
};

const char* kind_name(SmallDisk::Kind kind);

}  // namespace zirt::testing
