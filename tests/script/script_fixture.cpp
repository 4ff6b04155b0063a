/*
 * Builds variable entries by hand and lends them to an open session, so that tokens can be
 * evaluated without loading a script file. The fixture owns the entries and their memory; the
 * session just points at them, and the destructor withdraws that pointer before freeing the
 * blocks.
 */
#include "script_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zirt::testing {

ScriptFixture::ScriptFixture(std::vector<Declared> variables, const char* character,
                             const char* password)
    : harness_(character, password) {
    EXPECT_TRUE(harness_.open());
    reset_random();
    for (const Declared& declared : variables) {
        VariableEntry entry{};
        std::strncpy(entry.name, declared.name, VARIABLE_NAME_SIZE - 1);
        entry.capacity = declared.capacity;
        if (declared.capacity > 0) {
            // The extra byte holds the terminator, and GHND zeroes the block, so each value starts
            // as an empty string.
            entry.valueHandle = GlobalAlloc(GHND, static_cast<DWORD>(declared.capacity) + 1);
            entry.value = static_cast<char*>(GlobalLock(entry.valueHandle));
            entry.allocated = 1;
        }
        entries_.push_back(entry);
    }
    // Taken after the last push_back, since a growing vector would move its entries.
    session()->variables = entries_.data();
    session()->variableCount = static_cast<short>(entries_.size());
}

ScriptFixture::~ScriptFixture() {
    if (Session* s = session()) {
        s->variables = nullptr;
        s->variableCount = 0;
    }
    for (VariableEntry& entry : entries_) {
        GlobalFree(entry.valueHandle);
    }
}

void ScriptFixture::set(int index, const char* value) {
    std::strcpy(entries_[static_cast<size_t>(index)].value, value);
}

std::vector<std::string> ScriptFixture::values(const std::string& line, bool raw) {
    std::string writable = line;
    char* cursor = writable.data();
    std::vector<std::string> result;
    while (char* value = evaluate_token(session(), &cursor, raw)) {
        result.emplace_back(value);
    }
    return result;
}

}  // namespace zirt::testing
