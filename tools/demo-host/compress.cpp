/*
 * Feeds bytes to one zlib stream and appends its output to a string; start() must have succeeded
 * before add(), and flush() does nothing unless add() took bytes since the last flush.
 */
#include "compress.h"

namespace demo_host {

Compressor::~Compressor() {
    if (on_) {
        deflateEnd(&stream_);
    }
}

bool Compressor::start() {
    if (!on_) {
        on_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
    return on_;
}

void Compressor::add(std::string_view bytes, std::string& out) {
    if (!bytes.empty()) {
        deflate_into(bytes, Z_NO_FLUSH, out);
        pending_ = true;
    }
}

void Compressor::flush(std::string& out) {
    if (pending_) {
        deflate_into({}, Z_SYNC_FLUSH, out);
        pending_ = false;
    }
}

void Compressor::deflate_into(std::string_view bytes, int mode, std::string& out) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    char buffer[16384];
    // A full buffer may mean that more output waits: 16384 bytes leave avail_out at 0 and go round
    // again, 100 leave 16284 and end it.
    do {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = sizeof buffer;
        deflate(&stream_, mode);
        out.append(buffer, sizeof buffer - stream_.avail_out);
    } while (stream_.avail_out == 0);
}

}  // namespace demo_host
