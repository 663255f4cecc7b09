#pragma once
// A model's byte machine: the byte handler every configurator forwards its
// received bytes to, the main-thread configuration write, the response
// timeout and the bootloader handshake. It knows no window: it reports
// through an ExchangeObserver and sends through a Transport, so the program,
// aviary-cli and the tests drive the same exchange.
#include "DeviceClock.h"
#include "ExchangeObserver.h"
#include "ExchangeProfile.h"
#include "ExchangeState.h"
#include "FirmwareSender.h"
#include "Transport.h"

#include <QByteArray>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace aviary {

class ConfigExchange
{
public:
    static constexpr int kVersionCapacity = 50;
    static constexpr int kClockPortSettleMs = 100;    // after the port is opened
    static constexpr int kClockReplyTimeoutMs = 1000; // Timer2

    // key: the model's image key (ImageKeys); may be empty for Puffin. The
    // profile, state, transport and observer must outlive the machine.
    ConfigExchange(const ExchangeProfile &profile, ExchangeState &state, Transport &transport,
                   ExchangeObserver &observer, const QByteArray &key);
    // The same with the profile of the model and the installed image key.
    ConfigExchange(Model model, ExchangeState &state, Transport &transport, ExchangeObserver &observer);

    ConfigExchange(const ConfigExchange &) = delete;
    ConfigExchange &operator=(const ConfigExchange &) = delete;

    const ExchangeProfile &profile() const { return profile_; }

    // One received byte: image collection, version capture, MAC/clock
    // capture, token recognition, in this order. Returns true.
    bool ReceiveByte(uint8_t byte);

    // Read Device after the port is open: wait 50 ms, "\n\rReadDevice\n\r",
    // wait 100 ms, and start the response timer where the model does.
    void sendReadRequest();

    // The whole write of a model that writes on the UI thread (Lark, Plover,
    // Heron3), from the plain image the window built from its controls. The image checksum is
    // stored here. Returns false, sending nothing, when the model has no
    // such write or its image key is missing. Only a "CfgOK" heard once the
    // last part has left the line completes it; an earlier one is logged
    // and answers nothing.
    bool writeImage(QByteArray plainImage);
    // A write of writeImage still waits for its answer.
    bool writePending() const { return pendingWrite_.has_value(); }
    // That write is given up (no answer in time, the line gone): it is
    // forgotten, and the line returned says what the device may hold now;
    // empty when no write was pending.
    QString abandonWrite();

    // The response timer expired. A pending write is abandoned
    // and its line goes to writeEnded.
    void responseTimeout();

    // The clock buttons of the Heron3 and the Osprey, after the port is
    // open. Set: 100 ms, "\rSetTimer" and the record, then the port-closing
    // timer; the device does not answer it. ReadBack: the read follows at
    // once instead, so that the time the device took can be confirmed.
    // Read: 100 ms, "\rGetTimer", then the clock reply timer; the reply
    // ("SystemTime" and six bytes) comes through ReceiveByte. Both return
    // false, sending nothing, for a model without a clock.
    enum class ClockSetting { SetOnly, ReadBack };
    bool sendClockSet(const QByteArray &record, ClockSetting setting = ClockSetting::SetOnly);
    bool sendClockRead();
    // The clock reply timer expired: it is stopped and the port
    // closed; the time shown stays, and a capture under way stays open.
    void clockTimeout();
    bool clockCaptureActive() const { return clockCapture_.active(); }

    // Flags a write thread polls (Finch, Osprey); set by "CfgOK" and "WRITEERROR".
    bool writeAcknowledged() const { return writeAcknowledged_; }
    bool writeFailed() const { return writeFailed_; }
    // Also forgets the "CfgOK"s heard so far.
    void clearWriteFlags();

    // A write thread's part is answered by the first "CfgOK" heard at or
    // after the time its last byte left the line (Transport::sentByMs); one
    // heard before that (a late or repeated answer to the part before, an
    // answer before the part was all out) answers nothing.
    struct Acknowledgement {
        bool received = false; // a "CfgOK" since sentByMs
        int early = 0;         // "CfgOK"s before it, not told by an earlier call
    };
    Acknowledgement acknowledgementSince(uint32_t sentByMs);

    bool versionCaptureActive() const { return versionActive_; }

    FirmwareSender &firmware() { return firmware_; }

private:
    void collectImage(uint8_t byte);
    void completeFrame();
    void captureVersion(uint8_t byte);
    void captureBinary(uint8_t byte);
    void perform(const TokenRule &rule);
    void configOk();
    void send(const QByteArray &bytes);

    const ExchangeProfile &profile_;
    ExchangeState &state_;
    Transport &transport_;
    ExchangeObserver &observer_;
    QByteArray key_;
    FirmwareSender firmware_;

    QByteArray frame_; // the frame being collected

    std::array<char, kVersionCapacity> version_{};
    int versionLength_ = 0;
    bool versionActive_ = false;

    ReplyCapture macCapture_;   // Finch: after "MACSEND"
    ReplyCapture clockCapture_; // Heron3, Osprey: after "SystemTime"

    std::atomic<bool> writeAcknowledged_{false};
    std::atomic<bool> writeFailed_{false};
    std::mutex acknowledgementsMutex_; // heard on the UI thread, read on a write thread
    std::vector<uint32_t> acknowledgedAt_;
    int earlyTold_ = 0;

    // A write of writeImage waiting for its one answer.
    struct PendingWrite {
        int parts = 0;
        std::vector<uint32_t> sentBy; // per part: when its last byte leaves the line
        std::vector<bool> handedOver; // per part: every byte handed over without a failed send
    };
    std::optional<PendingWrite> pendingWrite_;
};

} // namespace aviary
