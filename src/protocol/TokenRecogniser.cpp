#include "TokenRecogniser.h"

#include <string_view>

namespace aviary {

const TokenRule *TokenRecogniser::feed(ExchangeState &state, uint8_t byte, std::span<const TokenRule> tokens)
{
    static_assert(sizeof(ExchangeState::TokenBuffer) > kMaxRun);
    if (state.TokenLength < 0)
        state.TokenLength = 0;
    if (state.TokenLength != 0 && state.TokenLength < kMaxRun) {
        state.TokenBuffer[state.TokenLength++] = char(byte);
        state.TokenBuffer[state.TokenLength] = '\0';
        // The whole run, length included: a NUL is a byte like any other, so
        // a NUL after a token that keeps its run does not match it again.
        const std::string_view run(state.TokenBuffer, std::size_t(state.TokenLength));
        for (const TokenRule &rule : tokens) {
            if (run == rule.text) {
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
