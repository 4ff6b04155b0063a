#include "support/fuzz_input.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/user/input.h"
#include "support/fresh_state.h"

namespace zirt::fuzzing {
namespace {

// The test support's failures (EXPECT_ and ADD_FAILURE outside of a test) gather here.
::testing::TestPartResultArray& failures() {
    static ::testing::TestPartResultArray results;
    static ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    return results;
}

void abort_on_failures() {
    ::testing::TestPartResultArray& results = failures();
    if (results.size() == 0) {
        return;
    }
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.message());
    }
    std::abort();
}

}  // namespace

FreshInput::FreshInput() {
    failures();
    zirt::testing::begin_fresh_state();
}

FreshInput::~FreshInput() {
    zirt::testing::end_fresh_state();
    abort_on_failures();
}

ModalPerson::ModalPerson(zirt::testing::TestUser& user, std::string_view choices)
    : user_(user), choices_(choices) {
    user_.backend().set_idle_handler([this](zirt::display::HeadlessBackend&) { answer(); });
}

ModalPerson::~ModalPerson() {
    user_.backend().set_idle_handler(nullptr);
}

void ModalPerson::answer() {
    if (++answers_ > MAX_ANSWERS) {
        std::fprintf(stderr, "a modal box stays open after %d answers:\n%s\n", MAX_ANSWERS,
                     user_.screen().c_str());
        std::abort();
    }
    auto choice = choices_.empty()
                      ? 0
                      : static_cast<unsigned char>(
                            choices_[static_cast<size_t>(answers_ - 1) % choices_.size()]);
    switch (choice % 4) {
        case 1:
            user_.queue_press(VK_ESCAPE);
            break;
        case 2:
            user_.queue_type("north");
            break;
        case 3:
            user_.queue_press(VK_TAB);
            break;
        default:
            user_.queue_press(VK_RETURN);
            break;
    }
}

bool is_contained_script_text(std::string_view text) {
    if (text.find_first_of("/\\") != std::string_view::npos) {
        return false;
    }
    for (size_t at = 0; at + 4 <= text.size(); ++at) {
        if (strncasecmp(text.data() + at, "exec", 4) == 0) {
            return false;
        }
    }
    return true;
}

std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zirt::fuzzing
