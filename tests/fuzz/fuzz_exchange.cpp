// A model's byte machine fed whatever the line brings: token recognition,
// frame collection with its checks, version, MAC and clock capture, and the
// bootloader handshake of an armed firmware update, one step after each byte
// as the BootThread would take it.
//
// Input: a selector byte (low bits: the model; bit 6: arm a firmware update),
// then the received bytes.
#include "ConfigExchange.h"
#include "FuzzLine.h"
#include "FuzzSupport.h"
#include "TokenRecogniser.h"

using namespace aviary;
using namespace aviary::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const Model model = anyModel(data[0] & 0x3F);
    const ExchangeProfile &profile = ExchangeProfile::forModel(model);
    ExchangeState state;
    KeptLine line;
    KeptEvents events;
    ConfigExchange exchange(profile, state, line, events, keys().keyFor(model));
    if (model == Model::Finchv2) {
        exchange.firmware().useUsb({[&](const QByteArray &b) { line.sent += b; return true; },
                                    [&](const QByteArray &b) { line.sent += b; return true; },
                                    [] { return qint64(0); }});
    }
    if (data[0] & 0x40)
        exchange.firmware().load(QByteArray("\x00\x03" "abc" "\x00\x02" "de", 9));

    const int frameSize = profile.frame.frameSize();
    for (size_t i = 1; i < size; ++i) {
        exchange.ReceiveByte(data[i]);
        exchange.firmware().step();
        check(state.TokenLength >= 0 && state.TokenLength <= TokenRecogniser::kMaxRun, "a token run stays in its buffer");
        check(!state.ReceivingImage || (state.ImageByteCount >= 0 && state.ImageByteCount < frameSize),
              "a frame being collected stays in its buffer");
    }
    for (int size : events.images)
        check(size == profile.frame.imageSize(), "an image received has the model's size");
    for (int length : events.versions)
        check(length <= ConfigExchange::kVersionCapacity, "a version text stays within its capacity");
    for (int size : events.replies)
        check(size == ReplyCapture::kSize, "a MAC or clock reply has six bytes");
    return 0;
}
