// Host names, dotted addresses and byte order.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winsock/net.h"
#include "platform/winsock/socket_internal.h"

namespace zirt::platform::winsock {
namespace {

// Further addresses are dropped by fill_host_entry, in the order the lookup gave them.
constexpr size_t MAX_HOST_ADDRESSES = 35;

// The one host entry gethostbyname returns; its pointers lead into this record, which the next
// call overwrites.
struct HostEntry {
    hostent entry{};
    std::string name;
    std::vector<std::array<char, 4>> addresses;
    std::vector<char*> addressList;
    // No aliases are kept: the list is just its terminating null.
    char* aliases[1] = {nullptr};
};

HostEntry& host_entry() {
    static HostEntry instance;
    return instance;
}

// Copies the lookup result into the static record, so the caller's HostAddresses may go away
// afterwards. Both vectors get their final size before any pointer is taken; growing one later
// would leave h_addr_list pointing at freed memory.
hostent* fill_host_entry(const net::HostAddresses& found) {
    HostEntry& host = host_entry();
    host.name = found.name;
    size_t count = std::min(found.addresses.size(), MAX_HOST_ADDRESSES);
    host.addresses.assign(count, {});
    // One slot more than there are addresses: with two found, the list has three entries and the
    // last null ends it.
    host.addressList.assign(count + 1, nullptr);
    for (size_t i = 0; i < count; ++i) {
        // The four bytes are already in network order and are copied as they lie.
        std::memcpy(host.addresses[i].data(), &found.addresses[i], 4);
        host.addressList[i] = host.addresses[i].data();
    }
    host.entry.h_name = host.name.data();
    host.entry.h_aliases = host.aliases;
    host.entry.h_addrtype = AF_INET;
    host.entry.h_length = 4;
    host.entry.h_addr_list = host.addressList.data();
    return &host.entry;
}

// One decimal part of a dotted address, 0..255; advances past it.
bool parse_part(const char*& text, unsigned* value) {
    if (*text < '0' || *text > '9') {
        return false;
    }
    unsigned number = 0;
    while (*text >= '0' && *text <= '9') {
        number = number * 10 + static_cast<unsigned>(*text - '0');
        // Tested after each digit, so a long run of digits cannot overflow: "256" goes 2, 25, 256
        // and is refused. Leading zeros are allowed and stay decimal, so "010" is 10.
        if (number > 255) {
            return false;
        }
        ++text;
    }
    *value = number;
    return true;
}

// Swapping twice gives the value back, so the same function serves both directions. On a
// little-endian machine the 16-bit value 0x1234 becomes 0x3412; the cast drops the bits that the
// shift, done in int, pushes above the low 16.
template <typename T>
T to_network(T value) {
    if constexpr (std::endian::native == std::endian::big) {
        return value;
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>((value >> 8) | (value << 8));
    } else {
        return static_cast<T>(__builtin_bswap32(value));
    }
}

}  // namespace

}  // namespace zirt::platform::winsock

using namespace zirt::platform::winsock;

int gethostname(char* name, int size) {
    if (!check_started()) {
        return SOCKET_ERROR;
    }
    if (name == nullptr || size <= 0) {
        return fail(WSAEFAULT);
    }
    // Zero-filled and offered one byte short, so the text stays terminated for strlen even if the
    // system cuts the name.
    char own[256] = {};
    if (zirt::platform::net::host_name(own, sizeof own - 1) != 0) {
        return fail(WSAENETDOWN);
    }
    size_t length = std::strlen(own);
    // The terminator must fit too: a name of 4 characters needs a size of 5. A smaller buffer is
    // left untouched instead of getting a cut name.
    if (length + 1 > static_cast<size_t>(size)) {
        return fail(WSAEFAULT);
    }
    std::memcpy(name, own, length + 1);
    return 0;
}

hostent* gethostbyname(const char* name) {
    if (!check_started()) {
        return nullptr;
    }
    if (name == nullptr) {
        fail(WSAEFAULT);
        return nullptr;
    }
    zirt::platform::net::HostAddresses found;
    // The lookup blocks the caller until the resolver answers.
    switch (zirt::platform::net::resolve_ipv4(name, &found)) {
        case zirt::platform::net::Lookup::Found:
            return fill_host_entry(found);
        case zirt::platform::net::Lookup::NotFound:
            fail(WSAHOST_NOT_FOUND);
            return nullptr;
        case zirt::platform::net::Lookup::TryAgain:
            fail(WSATRY_AGAIN);
            return nullptr;
        case zirt::platform::net::Lookup::Failed:
            break;
    }
    fail(WSANO_RECOVERY);
    return nullptr;
}

// Accepts exactly four decimal parts. The bytes are stored in the order of the text, which is
// network order in memory, so the result needs no htonl.
std::uint32_t inet_addr(const char* text) {
    if (!check_started() || text == nullptr) {
        return INADDR_NONE;
    }
    std::array<unsigned char, 4> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned part = 0;
        if (!parse_part(text, &part) || *text != (i + 1 < bytes.size() ? '.' : '\0')) {
            return INADDR_NONE;
        }
        bytes[i] = static_cast<unsigned char>(part);
        // Steps over the dot; after the last part the pointer stays on the terminator.
        text += i + 1 < bytes.size() ? 1 : 0;
    }
    std::uint32_t address = 0;
    std::memcpy(&address, bytes.data(), sizeof address);
    return address;
}

u_short htons(u_short value) {
    return to_network(value);
}
u_short ntohs(u_short value) {
    return to_network(value);
}
std::uint32_t htonl(std::uint32_t value) {
    return to_network(value);
}
std::uint32_t ntohl(std::uint32_t value) {
    return to_network(value);
}
