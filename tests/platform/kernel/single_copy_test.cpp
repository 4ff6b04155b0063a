/*
 * Checks the lock that keeps two copies of the program from running on the same settings folder.
 * OtherCopy plays the rival: it opens the same lock file through a descriptor of its own and
 * competes for it with flock, all within one process. The code under test keeps its hold between
 * calls, so the fixture releases it after each test.
 */
#include "platform/kernel/single_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

using zirt::platform::CopyLock;
using zirt::platform::release_single_copy_lock;
using zirt::platform::single_copy_lock_path;
using zirt::platform::take_single_copy_lock;

// Another copy's hold on the lock file: a descriptor of its own, as a second process has.
class OtherCopy {
  public:
    OtherCopy() {
        // O_CREAT makes only the file itself, so the folder has to exist before the open.
        std::filesystem::create_directories(settings_folder());
        // An flock hold belongs to one open of the file, so this second open conflicts with the
        // program's even inside the same process.
        descriptor_ = ::open(single_copy_lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    ~OtherCopy() { ::close(descriptor_); }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    // Whether this copy got the lock.
    bool take() { return ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0; }
    void let_go() { ::flock(descriptor_, LOCK_UN); }

  private:
    int descriptor_ = -1;
};

class SingleCopy : public ::testing::Test {
  protected:
    void TearDown() override { release_single_copy_lock(); }
};

TEST_F(SingleCopy, TheLockLivesBesideTheSettingsFileInAFolderMadePrivate) {
    EXPECT_EQ(single_copy_lock_path(), settings_folder() + "/ZIRT.INI.lock");
    ASSERT_EQ(take_single_copy_lock(), CopyLock::Taken);
    EXPECT_TRUE(std::filesystem::exists(single_copy_lock_path()));
    struct stat info {};
    ASSERT_EQ(::stat(settings_folder().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 lets only the owner in.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SingleCopy, WhileOneCopyHoldsItTheOtherIsRefused) {
    OtherCopy other;
    ASSERT_TRUE(other.take());
    EXPECT_EQ(take_single_copy_lock(), CopyLock::AlreadyRunning);
    other.let_go();
    EXPECT_EQ(take_single_copy_lock(), CopyLock::Taken);
    EXPECT_EQ(take_single_copy_lock(), CopyLock::Taken);  // asking again keeps it
    EXPECT_FALSE(other.take());
    release_single_copy_lock();
    EXPECT_TRUE(other.take());
}

TEST_F(SingleCopy, NoFolderMeansNoLockAndNoRefusal) {
    // A plain file stands where the configuration directory should be, so no settings folder can
    // be made beneath it.
    write_file(test_directory() + "/plain-file", "");
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string previous = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", (test_directory() + "/plain-file").c_str(), 1);
    EXPECT_EQ(take_single_copy_lock(), CopyLock::Unavailable);
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
}

}  // namespace
}  // namespace zirt::testing
