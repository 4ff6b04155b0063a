// The receive path: a random byte stream from a loopback host, cut into random reads, into a
// connected session whose script file arms triggers (with labels that read the line, answer the
// host, re-arm themselves and wait with time-outs), the telnet and colour decoders on.
//
// Input: one options byte, then steps (FuzzedDataProvider takes the options and each step's
// byte from the input's end backwards, and the bytes a step writes from its front). Options:
// bit 0 turns the telnet decoder off, bit 1 the colour decoder, bit 2 has the host compress its
// stream (MCCP2 offered and started first, each write then deflated and flushed), bit 4 with
// bit 2 sends the writes after the start as they are (a corrupt stream, mostly), bit 5 refuses
// compression (mccp=0), bit 3 makes the scrollback the smallest (the pane trims often). Steps,
// by their byte n:
//   0..0xFB  the host writes the next n + 1 bytes (one read)
//   0xFC     the host writes the next (two bytes, at most 8192) bytes
//   0xFD     the host closes the connection
//   0xFE     the host reads what the session sent
//   0xFF     1.5 s pass (time-outs fire)
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

#include "platform/api.h"
#include "shell/program_state.h"
#include "support/deflate_bytes.h"
#include "support/fuzz_input.h"
#include "support/fuzz_session.h"
#include "support/test_clock.h"

namespace {

constexpr const char* SCRIPT = R"([Variables]
last=,40
word=,16
count=,8
[Triggers]
prompt=">",1
name=CHARACTER,0
hp="HP:",0
fight="attacks you",0
bye="Goodbye",0
empty="",0
[Scripts]
init=trigger prompt seen;trigger name named;trigger hp health;wait fight 2 fought calm;trigger bye left
seen=set last TRIGGER_LINE;trigger prompt seen
named=setword word TRIGGER_LINE 2;xlat word 0 "e" "ee";note "name: " word
health=if findstr(TRIGGER_LINE,"HP: 1",0) say "flee" else setword count TRIGGER_LINE 2;trigger hp health
fought=say "kill rat";wait fight 1 fought calm
calm=note "calm";trigger fight fought
left=note "left: " TRIGGER_LINE;trigger empty seen
)";

constexpr unsigned char OPTION_NO_TELNET = 0x01;
constexpr unsigned char OPTION_NO_COLOUR = 0x02;
constexpr unsigned char OPTION_COMPRESSED = 0x04;
constexpr unsigned char OPTION_SMALL_SCROLLBACK = 0x08;
constexpr unsigned char OPTION_NOT_DEFLATED = 0x10;
constexpr unsigned char OPTION_NO_MCCP = 0x20;

// IAC WILL 86, then IAC SB 86 IAC SE: everything after it is compressed.
constexpr char MCCP_OFFER_AND_START[] = "\xff\xfb\x56\xff\xfa\x56\xff\xf0";

constexpr unsigned char STEP_LONG_WRITE = 0xFC;
constexpr unsigned char STEP_HOST_CLOSES = 0xFD;
constexpr unsigned char STEP_HOST_READS = 0xFE;
constexpr unsigned char STEP_TIME_PASSES = 0xFF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    auto options = provider.ConsumeIntegral<unsigned char>();
    zirt::fuzzing::FreshInput fresh;
    // The settings, as the program has them before its sessions start.
    auto settings = [options] {
        telnet_enabled = (options & OPTION_NO_TELNET) != 0 ? 0 : 1;
        ansi = (options & OPTION_NO_COLOUR) != 0 ? 0 : 1;
        mccp_enabled = (options & OPTION_NO_MCCP) != 0 ? 0 : 1;
        if ((options & OPTION_SMALL_SCROLLBACK) != 0) {
            scrollback = SMALLEST_SCROLLBACK;
        }
    };
    zirt::fuzzing::FuzzSession fuzzSession(zirt::fuzzing::FuzzSession::Mode::Connected, SCRIPT,
                                           zirt::fuzzing::as_text(data, size), settings);
    zirt::testing::SessionHarness& harness = fuzzSession.harness();
    std::unique_ptr<zirt::testing::Deflater> deflater;
    if ((options & OPTION_COMPRESSED) != 0 && harness.host().valid()) {
        harness.host_sends(std::string(MCCP_OFFER_AND_START, sizeof MCCP_OFFER_AND_START - 1));
        if ((options & OPTION_NOT_DEFLATED) == 0) {
            deflater = std::make_unique<zirt::testing::Deflater>();
        }
    }
    while (provider.remaining_bytes() > 0 && fuzzSession.session() != nullptr) {
        auto step = provider.ConsumeIntegral<unsigned char>();
        switch (step) {
            case STEP_HOST_CLOSES:
                harness.host().close();
                harness.run();
                break;
            case STEP_HOST_READS:
                harness.host_received();
                harness.host().clear_received();
                break;
            case STEP_TIME_PASSES:
                zirt::testing::advance_clock(1500);
                harness.run();
                break;
            default: {
                size_t length = step == STEP_LONG_WRITE
                                    ? provider.ConsumeIntegralInRange<size_t>(1, 8192)
                                    : size_t{step} + 1;
                std::string bytes = provider.ConsumeBytesAsString(length);
                if (deflater != nullptr && !bytes.empty()) {
                    bytes = deflater->sync(bytes);
                }
                if (!bytes.empty() && harness.host().valid()) {
                    harness.host_sends(bytes);
                }
                break;
            }
        }
    }
    return 0;
}
