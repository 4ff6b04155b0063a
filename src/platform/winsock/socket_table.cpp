// The socket handle table, the output buffer and the error numbering.
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/winsock/net.h"
#include "platform/winsock/socket_internal.h"

namespace zirt::platform::winsock {
namespace {

// Handles stay below 0x8000: the program keeps them in a signed 16-bit field, where only -1 may
// look negative. A freed handle comes back only after every other one was issued.
constexpr SOCKET FIRST_HANDLE = 1;
constexpr SOCKET LAST_HANDLE = 0x7FFF;
constexpr unsigned short MAX_SOCKETS = 256;

struct Table {
    std::unordered_map<SOCKET, std::unique_ptr<Socket>> sockets;
    SOCKET next = FIRST_HANDLE;
};

Table& table() {
    static Table instance;
    return instance;
}

SOCKET take_handle() {
    Table& t = table();
    for (;;) {
        SOCKET handle = t.next;
        t.next = handle == LAST_HANDLE ? FIRST_HANDLE : static_cast<SOCKET>(handle + 1);
        if (!t.sockets.contains(handle)) {
            return handle;
        }
    }
}

}  // namespace

void OutputBuffer::append(const char* data, std::size_t length) {
    // Move the unsent part to the front once the sent part is the larger, so that the buffer
    // never grows past twice what it holds.
    if (head_ > 0 && head_ >= bytes_.size() - head_) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    bytes_.insert(bytes_.end(), data, data + length);
}

void OutputBuffer::clear() {
    std::vector<char>().swap(bytes_);
    head_ = 0;
}

int OutputBuffer::flush_to(int descriptor) {
    while (!empty()) {
        long written = net::transmit(descriptor, bytes_.data() + head_, size());
        if (written == -EINTR) {
            continue;
        }
        if (written == -EAGAIN) {
            return 0;
        }
        if (written < 0) {
            return static_cast<int>(-written);
        }
        head_ += static_cast<std::size_t>(written);
    }
    clear();
    return 0;
}

Socket* find_socket(SOCKET handle) {
    auto found = table().sockets.find(handle);
    return found == table().sockets.end() ? nullptr : found->second.get();
}

Socket* add_socket(int descriptor) {
    Table& t = table();
    if (t.sockets.size() >= MAX_SOCKETS) {
        return nullptr;
    }
    auto record = std::make_unique<Socket>();
    record->handle = take_handle();
    record->descriptor = descriptor;
    Socket* socket = record.get();
    t.sockets.emplace(socket->handle, std::move(record));
    return socket;
}

void remove_socket(SOCKET handle) {
    table().sockets.erase(handle);
}

std::vector<Socket*> all_sockets() {
    std::vector<Socket*> sockets;
    sockets.reserve(table().sockets.size());
    for (auto& entry : table().sockets) {
        sockets.push_back(entry.second.get());
    }
    return sockets;
}

unsigned short max_sockets() {
    return MAX_SOCKETS;
}

namespace {

struct ErrnoName {
    int error;
    int wsaError;
};

constexpr ErrnoName ERRNO_NAMES[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},  // a write to a connection the peer has reset or fully closed
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

}  // namespace

int error_from_errno(int error) {
    if (error == 0) {
        return 0;
    }
    for (const ErrnoName& name : ERRNO_NAMES) {
        if (name.error == error) {
            return name.wsaError;
        }
    }
    return WSAENETDOWN;  // the stack's word for "the system failed"
}

bool is_connect_outcome(int error) {
    return error == ECONNREFUSED || error == ETIMEDOUT || error == ENETUNREACH ||
           error == EHOSTUNREACH || error == EHOSTDOWN || error == ECONNRESET;
}

int connect_error_from_errno(int error) {
    switch (error) {
        case EHOSTDOWN:
            return WSAEHOSTUNREACH;
        case ECONNRESET:  // reset during the handshake: nobody accepted
            return WSAECONNREFUSED;
        default:
            return error_from_errno(error);
    }
}

int fail(int error) {
    WSASetLastError(error);
    return SOCKET_ERROR;
}

}  // namespace zirt::platform::winsock
