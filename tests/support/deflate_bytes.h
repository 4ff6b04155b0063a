// Compressed streams as a host makes them (zlib, as MCCP2 carries them), for the tests of the
// inflater, the receive path and the demo host.
#pragma once

#include <cstddef>
#include <string>

#include <zlib.h>

namespace zirt::testing {

// One zlib stream, made piece by piece; each piece is what the host sends for its text.
class Deflater {
  public:
    explicit Deflater(int level = Z_DEFAULT_COMPRESSION);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The text, all of it inflatable at once (Z_SYNC_FLUSH).
    std::string sync(const std::string& text);
    // The text and the end of the stream.
    std::string finish(const std::string& text);
    // The text, with nothing after it referring to anything before it (Z_FULL_FLUSH).
    std::string full(const std::string& text);

  private:
    std::string deflate_with(const std::string& text, int flush);
    z_stream stream_{};
};

// A whole stream of `text`, ended.
std::string deflated(const std::string& text);

// Everything `bytes` (one or more whole zlib streams, back to back) inflates to.
std::string inflated(const std::string& bytes);

// A stream that never ends and inflates to `piece` over and over, `repeats` times, made without
// compressing more than two pieces: after a full flush a piece compresses to the same bytes each
// time, so those bytes are repeated. A piece of 1 MiB that compresses well costs about 1 KiB.
std::string bomb(const std::string& piece, std::size_t repeats);

}  // namespace zirt::testing
