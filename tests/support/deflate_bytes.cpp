/*
 * Compresses text with zlib the way a host sends it, and inflates such bytes again. A Deflater
 * keeps one z_stream across its calls, so each piece continues the same stream; its public methods
 * differ just in the flush mode they hand to deflate_with. The free functions build whole or
 * repeated streams on top of it, while inflated runs a stream of its own.
 */
#include "support/deflate_bytes.h"

#include <stdexcept>

namespace zirt::testing {

Deflater::Deflater(int level) {
    if (deflateInit(&stream_, level) != Z_OK) {
        throw std::runtime_error("deflateInit failed");
    }
}

Deflater::~Deflater() {
    deflateEnd(&stream_);
}

std::string Deflater::sync(const std::string& text) {
    return deflate_with(text, Z_SYNC_FLUSH);
}

std::string Deflater::finish(const std::string& text) {
    return deflate_with(text, Z_FINISH);
}

std::string Deflater::full(const std::string& text) {
    return deflate_with(text, Z_FULL_FLUSH);
}

std::string Deflater::deflate_with(const std::string& text, int flush) {
    std::string out;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream_.avail_in = static_cast<uInt>(text.size());
    char buffer[16384];
    int result = Z_OK;
    // A completely filled buffer may mean that more output is waiting. Z_FINISH must also be
    // repeated for as long as deflate answers Z_OK, since the stream has not ended until then.
    do {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = sizeof buffer;
        result = deflate(&stream_, flush);
        out.append(buffer, sizeof buffer - stream_.avail_out);
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result == Z_OK));
    return out;
}

std::string deflated(const std::string& text) {
    return Deflater().finish(text);
}

std::string inflated(const std::string& bytes) {
    std::string out;
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    char buffer[16384];
    while (stream.avail_in > 0) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        int result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (result == Z_STREAM_END) {
            // Makes the state ready for a stream that follows directly; the input position stays
            // just behind the one that ended.
            inflateReset(&stream);
        } else if (result != Z_OK) {
            break;
        }
    }
    inflateEnd(&stream);
    return out;
}

std::string bomb(const std::string& piece, std::size_t repeats) {
    Deflater deflater(Z_BEST_COMPRESSION);
    std::string first = deflater.full(piece);
    std::string again = deflater.full(piece);
    // The first piece also carries the zlib header, so the second must equal its tail. The sizes
    // are compared first to keep the subtraction from wrapping below zero, and a repeat count of 0
    // is refused here too, which keeps repeats - 1 valid further down.
    if (repeats == 0 || first.size() < again.size() ||
        first.compare(first.size() - again.size(), again.size(), again) != 0) {
        throw std::runtime_error("a piece does not compress to the same bytes twice");
    }
    std::string stream = first;
    stream.reserve(first.size() + (repeats - 1) * again.size());
    for (std::size_t i = 1; i < repeats; ++i) {
        stream += again;
    }
    return stream;
}

}  // namespace zirt::testing
