#pragma once
// The receive ring of the main window. Index rules are fixed: the write index
// moves first and the byte lands at the new index, so the first byte ever
// written sits at index 1 and index 0 is first used after a wrap. The writer
// does not look at the reader; callers that must not lose bytes check
// freeSpace() first (ReceivePipeline does).
#include <array>
#include <cstdint>

namespace aviary {

class RxRing
{
public:
    static constexpr uint32_t kSize = 16384;
    static constexpr uint32_t kMask = 0x3FFF;
    static constexpr uint32_t kCapacity = kSize - 1; // unread bytes it can hold

    void RxWrite(uint8_t byte)
    {
        RxWriteIndex = (RxWriteIndex + 1) & kMask;
        bytes[RxWriteIndex] = byte;
    }

    // 0 when empty.
    uint8_t RxRead()
    {
        if (!RxHasData())
            return 0;
        RxReadIndex = (RxReadIndex + 1) & kMask;
        return bytes[RxReadIndex];
    }

    bool RxHasData() const { return RxWriteIndex != RxReadIndex; }

    void RxClear()
    {
        RxWriteIndex = 0;
        RxReadIndex = 0;
        bytes.fill(0);
    }

    uint32_t unread() const { return (RxWriteIndex - RxReadIndex) & kMask; }
    uint32_t freeSpace() const { return kCapacity - unread(); }

    std::array<uint8_t, kSize> bytes{};
    uint32_t RxWriteIndex = 0;
    uint32_t RxReadIndex = 0;
};

} // namespace aviary
