#pragma once
// The token recogniser every byte handler shares. The device's tokens are
// runs of printable bytes (0x21..0x7A); a run is compared with the model's
// tokens each time a byte is appended to it, so a token is recognised only
// at the start of a run, as soon as the run equals it. A run ends at any
// other byte or after 19 characters, and the next printable byte starts a
// new one.
#include "ExchangeProfile.h"
#include "ExchangeState.h"

#include <cstdint>
#include <span>

namespace aviary {

class TokenRecogniser
{
public:
    static constexpr int kMaxRun = 19;

    static bool startsRun(uint8_t byte) { return byte >= 0x21 && byte <= 0x7A; }

    // Feeds one byte; returns the first matching rule, or nullptr. A rule
    // that ends its run has reset TokenLength when this returns.
    static const TokenRule *feed(ExchangeState &state, uint8_t byte, std::span<const TokenRule> tokens);
};

} // namespace aviary
