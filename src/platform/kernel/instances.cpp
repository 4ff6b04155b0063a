/*
 * Counts outstanding instances by procedure address, raised by register_proc_instance and lowered
 * by release_proc_instance, and keeps beside them one fixed module handle and a countdown for
 * injected failures.
 */
#include "platform/kernel/instances.h"

#include <unordered_map>

namespace zirt::platform {
namespace {

constexpr HINSTANCE PROGRAM_INSTANCE = 0xC001;

// Outstanding instances per procedure; one procedure may have several at once.
std::unordered_map<const void*, unsigned>& proc_instances() {
    static std::unordered_map<const void*, unsigned> instances;
    return instances;
}

unsigned failCountdown = 0;

}  // namespace

void fail_nth_proc_instance(unsigned nth) {
    failCountdown = nth;
}

unsigned pending_proc_instance_failure() {
    return failCountdown;
}

// The zero test comes first so that an idle countdown does not wrap; with 1 set, the next call
// returns true and leaves it idle.
bool proc_instance_failure_due() {
    return failCountdown != 0 && --failCountdown == 0;
}

HINSTANCE program_instance() {
    return PROGRAM_INSTANCE;
}

bool is_module_instance(HINSTANCE instance) {
    return instance == PROGRAM_INSTANCE;
}

void register_proc_instance(const void* procedure) {
    ++proc_instances()[procedure];
}

bool release_proc_instance(const void* procedure) {
    auto found = proc_instances().find(procedure);
    if (found == proc_instances().end()) {
        return false;
    }
    // Erasing the entry at 0 makes a further release fail the lookup and return false.
    if (--found->second == 0) {
        proc_instances().erase(found);
    }
    return true;
}

unsigned live_proc_instances() {
    unsigned total = 0;
    for (const auto& [procedure, count] : proc_instances()) {
        total += count;
    }
    return total;
}

}  // namespace zirt::platform
