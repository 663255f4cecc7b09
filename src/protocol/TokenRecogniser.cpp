#include "TokenRecogniser.h"

#include <cstring>

namespace aviary {

const TokenRule *TokenRecogniser::feed(ExchangeState &state, uint8_t byte, std::span<const TokenRule> tokens)
{
    static_assert(sizeof(ExchangeState::TokenBuffer) > kMaxRun);
    if (state.TokenLength < 0)
        state.TokenLength = 0;
    if (state.TokenLength != 0 && state.TokenLength < kMaxRun) {
        state.TokenBuffer[state.TokenLength++] = char(byte);
        state.TokenBuffer[state.TokenLength] = '\0';
        // Compared as a C string, like the device's own firmware: a NUL
        // appended to the run cuts it to a prefix that has already failed.
        for (const TokenRule &rule : tokens) {
            if (std::strcmp(state.TokenBuffer, rule.text) == 0) {
                if (rule.endsRun)
                    state.TokenLength = 0;
                return &rule;
            }
        }
    }
    if (state.TokenLength == 0 && startsRun(byte)) {
        state.TokenBuffer[0] = char(byte);
        state.TokenBuffer[1] = '\0';
        state.TokenLength = 1;
    }
    if (state.TokenLength >= kMaxRun || !startsRun(byte))
        state.TokenLength = 0;
    return nullptr;
}

} // namespace aviary
