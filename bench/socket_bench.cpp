// The socket layer inside the message loop: what idle connections add to an empty PeekMessage
// (the receive path peeks several times per line), and how fast text comes in through FD_READ,
// DispatchMessage and recv.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/headless_backend.h"
#include "platform/kernel/instances.h"
#include "platform/user/message_queue.h"
#include "platform/user/windows.h"
#include "platform/winsock/winsock.h"
#include "support/loopback_peer.h"

namespace {

using zirt::testing::LoopbackListener;
using zirt::testing::LoopbackPeer;

constexpr UINT SOCKET_MESSAGE = WM_USER + 1;
constexpr int RECEIVE_SIZE = 32767;  // what the program asks recv for
// An exact multiple of the writer's 1 MiB block: 200 writes give 209,715,200 bytes, so the
// received total can be compared for equality.
constexpr size_t TRANSFER = 200u << 20;

// A blocking connect to the listener, then selected for what the program selects.
SOCKET connected_socket(LoopbackListener& listener, HWND window, LoopbackPeer* far) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(listener.port());
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The connect has to come before WSAAsyncSelect, which makes the socket non-blocking; after
    // it, connect would return WSAEWOULDBLOCK instead of waiting. The listener's backlog completes
    // the connection, so one thread can connect first and accept afterwards.
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        throw std::runtime_error("loopback connect failed");
    }
    WSAAsyncSelect(s, window, SOCKET_MESSAGE, FD_READ | FD_CONNECT | FD_CLOSE);
    do {
        *far = listener.accept();
    } while (!far->valid());
    return s;
}

// Totals of one transfer, kept outside the window procedure, which reaches them only through the
// global pointer below.
struct Reader {
    size_t received = 0;
    bool closed = false;
    std::vector<char> buffer = std::vector<char>(RECEIVE_SIZE);
};
// Null except during a transfer; socket messages dispatched meanwhile go to DefWindowProc and
// nothing is read.
Reader* reader = nullptr;

LRESULT reader_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != SOCKET_MESSAGE || reader == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (WSAGETSELECTEVENT(lParam) == FD_READ) {
        // One recv is enough per message: by Winsock's rules it re-arms FD_READ while data
        // remains. At 32,767 bytes a call, a transfer takes at least 6,401 of them.
        int count = recv(wParam, reader->buffer.data(), RECEIVE_SIZE, 0);
        // An error returns -1, which would become a huge number if cast to size_t, so it counts as
        // 0.
        reader->received += count > 0 ? static_cast<size_t>(count) : 0;
    } else if (WSAGETSELECTEVENT(lParam) == FD_CLOSE) {
        reader->closed = true;
    }
    return 0;
}

HWND make_reader_window() {
    WNDCLASS info{};
    info.lpfnWndProc = reader_procedure;
    info.hInstance = zirt::platform::program_instance();
    info.lpszClassName = "BENCH_READER";
    RegisterClass(&info);
    return CreateWindow("BENCH_READER", "reader", WS_POPUP, 0, 0, 0, 0, 0, 0,
                        zirt::platform::program_instance(), nullptr);
}

// An empty peek does not end the loop: all 4096 turns are made, so a notification that arrives a
// little late is still taken out.
void drain_queue() {
    MSG msg{};
    for (int i = 0; i < 4096; ++i) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
    }
}

void BM_PeekMessageEmptyQueueTenIdleSockets(benchmark::State& state) {
    zirt::display::HeadlessBackend screen({80, 24});
    zirt::display::set_backend(&screen);
    WSADATA data{};
    WSAStartup(0x0101, &data);
    HWND window = make_reader_window();
    LoopbackListener listener(16);
    std::vector<LoopbackPeer> peers(10);
    std::vector<SOCKET> sockets;
    for (LoopbackPeer& peer : peers) {
        sockets.push_back(connected_socket(listener, window, &peer));
    }
    // Notifications left from connecting must be gone before the timing, or the first peeks would
    // measure message retrieval.
    drain_queue();
    MSG msg{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    }
    WSACleanup();
    DestroyWindow(window);
    // The backend is a local object, so the pointer to it is cleared before it goes out of scope.
    zirt::display::set_backend(nullptr);
}
BENCHMARK(BM_PeekMessageEmptyQueueTenIdleSockets);

// A far end on its own thread writes TRANSFER bytes as fast as the connection takes them; the
// program's side reads them in the message loop, one recv per FD_READ.
void BM_ReceiveThroughTheMessageLoop(benchmark::State& state) {
    WSADATA data{};
    WSAStartup(0x0101, &data);
    HWND window = make_reader_window();
    LoopbackListener listener;
    const std::string block(1 << 20, 'x');
    for (auto _ : state) {
        LoopbackPeer far;
        SOCKET s = connected_socket(listener, window, &far);
        Reader current;
        // Set before the first dispatch: an FD_READ handled while this is null would not be read.
        reader = &current;
        // Writing needs its own thread, because a full connection blocks the writer until the
        // message loop below reads.
        std::thread writer([&far, &block] {
            for (size_t sent = 0; sent < TRANSFER; sent += block.size()) {
                far.write_all(block.data(), block.size());
            }
            // Closing the far end produces the FD_CLOSE that ends the message loop.
            far.close();
        });
        MSG msg{};
        while (!current.closed && GetMessage(&msg, 0, 0, 0)) {
            DispatchMessage(&msg);
        }
        // The thread uses `far` by reference, so it must finish before the iteration's locals are
        // destroyed.
        writer.join();
        reader = nullptr;
        closesocket(s);
        if (current.received != TRANSFER) {
            state.SkipWithError("bytes were lost");
            break;
        }
    }
    auto bytes = static_cast<double>(state.iterations()) * static_cast<double>(TRANSFER);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    // Divided by elapsed seconds, in decimal megabytes: one iteration of 0.1 s shows about 2,097.
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    WSACleanup();
    DestroyWindow(window);
}
// Wall-clock time, since CPU time of this thread would leave out its waits for the writer.
BENCHMARK(BM_ReceiveThroughTheMessageLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
