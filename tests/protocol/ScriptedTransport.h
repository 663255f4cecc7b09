#pragma once
// An in-memory transport: records what the program sends and how long it
// waits, in order, without sleeping. A hook lets a test act as the device
// (or as the installer) while bytes go out.
#include "Transport.h"

#include <QByteArray>
#include <functional>
#include <vector>

namespace aviary::testing {

class ScriptedTransport : public Transport
{
public:
    // Consecutive sends merge into one Bytes entry; a wait separates them.
    struct Entry {
        enum Kind { Bytes, Wait } kind;
        QByteArray bytes;
        int ms = 0;
        bool operator==(const Entry &) const = default;
    };

    void SendByte(uint8_t byte) override;
    void SendBytes(const uint8_t *data, int count) override;
    void WaitMs(int ms) override;
    // Time moves only by the waits (and by the test).
    uint32_t nowMs() override { return now; }
    // As a line with a rate: the last byte handed over leaves it this long after now.
    uint32_t sentByMs() override { return now + lineDelayMs; }
    int roundTripMs() const override { return roundTrip; }

    // Everything sent, in order, waits left out.
    QByteArray sent() const;
    const std::vector<Entry> &timeline() const { return timeline_; }
    void clear() { timeline_.clear(); }

    // Called after every SendByte/SendBytes with the bytes just sent.
    std::function<void(const QByteArray &)> onSend;
    uint32_t now = 0;
    int roundTrip = 0; // a line through a server on the network
    uint32_t lineDelayMs = 0;

    static Entry bytes(const QByteArray &b) { return {Entry::Bytes, b, 0}; }
    static Entry wait(int ms) { return {Entry::Wait, {}, ms}; }

private:
    void append(const QByteArray &bytes);
    std::vector<Entry> timeline_;
};

} // namespace aviary::testing
