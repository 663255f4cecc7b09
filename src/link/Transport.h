#pragma once
// Where an exchange sends its bytes: the serial port in the program, a
// pseudo-terminal in end-to-end tests, an in-memory fake in unit tests.
#include <cstdint>

namespace aviary {

class Transport
{
public:
    virtual ~Transport() = default;
    // Both return once the bytes have been handed to the operating system.
    virtual void SendByte(uint8_t byte) = 0;
    // Advances the progress window by the number of bytes sent.
    virtual void SendBytes(const uint8_t *data, int count) = 0;
    // Returns when at least ms milliseconds have passed.
    virtual void WaitMs(int ms) = 0;
};

} // namespace aviary
