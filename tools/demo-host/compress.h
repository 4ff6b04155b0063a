// The host's side of MCCP2 (--mccp): once the client has agreed and been sent IAC SB 86 IAC SE,
// everything the host sends it goes through one zlib stream, flushed at the end of each turn so
// that the client can show all of it at once.
#pragma once

#include <string>
#include <string_view>

#include <zlib.h>

namespace demo_host {

class Compressor {
  public:
    Compressor() = default;
    ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // False when zlib cannot start a stream; the host then goes on uncompressed.
    bool start();
    bool on() const { return on_; }
    // Whether bytes were taken that have not been flushed out yet.
    bool pending() const { return pending_; }
    // Appends to `out` what zlib gives for `bytes` now (it may hold some of them back).
    void add(std::string_view bytes, std::string& out);
    // Appends everything held back, so that the client can inflate all it was sent.
    void flush(std::string& out);

  private:
    void deflate_into(std::string_view bytes, int mode, std::string& out);

    z_stream stream_{};
    bool on_ = false;
    bool pending_ = false;
};

}  // namespace demo_host
