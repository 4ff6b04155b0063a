// The profile file reader on random file contents, then a random run of listings, lookups and
// writes on that file. Besides not crashing: every answer fits its buffer, and a write that
// succeeds is what the next lookup reads, from the cache and from the file read afresh.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/profile.h"
#include "platform/kernel/profile_document.h"
#include "support/fresh_state.h"
#include "support/fuzz_input.h"

namespace {

constexpr const char* FILE_NAME = "game.ini";
constexpr int LARGEST_BUFFER = 512;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// A name or value: most often one the file is likely to have, so that lookups hit.
std::string next_name(FuzzedDataProvider& provider) {
    static const char* const COMMON[] = {"Options", "Fonts", "key", "KEY", " key ", "a", ""};
    if (provider.ConsumeBool()) {
        return COMMON[provider.ConsumeIntegralInRange<size_t>(0, std::size(COMMON) - 1)];
    }
    return provider.ConsumeRandomLengthString(40).c_str();  // as the program passes names
}

// The answer must end within the buffer with the count it reports: a list of names ends with
// two terminators, a value with one.
void check_placed(const std::vector<char>& buffer, int placed, bool listing) {
    int size = static_cast<int>(buffer.size()) - 1;  // the last byte is a guard
    if (buffer.back() != '\x5a') {
        fail("the answer ran past its buffer", std::to_string(size));
    }
    if (size == 0) {
        return;
    }
    if (placed < 0 || placed >= size) {
        fail("a count outside the buffer", std::to_string(placed) + " of " + std::to_string(size));
    }
    if (buffer[static_cast<size_t>(placed)] != '\0') {
        fail("an answer without its terminator", std::to_string(placed));
    }
    if (!listing && std::strlen(buffer.data()) != static_cast<size_t>(placed)) {
        fail("a value's count is not its length", std::to_string(placed));
    }
}

int lookup(const std::string& section, const char* key, std::vector<char>& buffer) {
    std::fill(buffer.begin(), buffer.end(), '\x5a');
    return GetPrivateProfileString(section.c_str(), key, "", buffer.data(),
                                   static_cast<int>(buffer.size()) - 1, FILE_NAME);
}

void check_written(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<char> buffer(32768 + 1);
    int placed = lookup(section, key.c_str(), buffer);
    check_placed(buffer, placed, false);
    std::string_view expected = zirt::platform::trim_blanks(value);
    if (std::string_view(buffer.data(), static_cast<size_t>(placed)) != expected) {
        fail("a written value reads back otherwise",
             "[" + section + "] " + key + "=" + std::string(expected) + " reads " +
                 std::string(buffer.data(), static_cast<size_t>(placed)));
    }
}

void run_operation(FuzzedDataProvider& provider) {
    std::vector<char> buffer(provider.ConsumeIntegralInRange(0, LARGEST_BUFFER) + 1);
    switch (provider.ConsumeIntegralInRange(0, 6)) {
        case 0: {  // the sections
            std::fill(buffer.begin(), buffer.end(), '\x5a');
            int placed = GetPrivateProfileString(nullptr, nullptr, "", buffer.data(),
                                                 static_cast<int>(buffer.size()) - 1, FILE_NAME);
            check_placed(buffer, placed, true);
            break;
        }
        case 1: {  // a section's keys
            int placed = lookup(next_name(provider), nullptr, buffer);
            check_placed(buffer, placed, true);
            break;
        }
        case 2: {
            std::string section = next_name(provider);
            std::string key = next_name(provider);
            check_placed(buffer, lookup(section, key.c_str(), buffer), false);
            break;
        }
        case 3: {
            std::string section = next_name(provider);
            std::string key = next_name(provider);
            GetPrivateProfileInt(section.c_str(), key.c_str(), provider.ConsumeIntegral<int>(),
                                 FILE_NAME);
            break;
        }
        case 4: {
            std::string section = next_name(provider);
            std::string key = next_name(provider);
            std::string value = provider.ConsumeRandomLengthString(200).c_str();
            if (WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), FILE_NAME)) {
                check_written(section, key, value);
                zirt::platform::clear_profile_cache();
                check_written(section, key, value);
            }
            break;
        }
        case 5: {  // a key or a whole section removed
            std::string section = next_name(provider);
            std::string key = next_name(provider);
            bool whole = provider.ConsumeBool();
            if (WritePrivateProfileString(section.c_str(), whole ? nullptr : key.c_str(), nullptr,
                                          FILE_NAME)) {
                int placed = lookup(section, whole ? nullptr : key.c_str(), buffer);
                if (buffer.size() > 1 && placed != 0) {
                    fail("a removed key or section is still there", "[" + section + "] " + key);
                }
            }
            break;
        }
        default:
            zirt::platform::clear_profile_cache();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zirt::fuzzing::FreshInput fresh;
    FuzzedDataProvider provider(data, size);
    zirt::testing::write_file(FILE_NAME, provider.ConsumeRandomLengthString(8192));
    while (provider.remaining_bytes() > 0) {
        run_operation(provider);
    }
    return 0;
}
