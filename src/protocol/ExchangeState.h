#pragma once
// The exchange state shared by every configurator's byte handler. One
// instance lives as long as the main window (or the command-line run); the
// receive pipeline reads ReceivingImage and FirmwareLoaded from it.
#include <QByteArray>

#include <cstdint>
#include <optional>

namespace aviary {

struct ExchangeState {
    // Token recogniser: the current run of printable bytes.
    char TokenBuffer[20] = {};
    int TokenLength = 0;

    // Image frame collection.
    bool ReceivingImage = false;
    int ImageByteCount = 0;

    // While bytes are handed to a byte handler: the earliest time (on the
    // transport's clock) they can have arrived, the last moment the line
    // was seen with nothing waiting before they were read. Unset: they
    // arrived as they are handled.
    std::optional<uint32_t> HeardNotBeforeMs;

    // Firmware update.
    bool FirmwareLoaded = false;
    bool FirmwareRunning = false;
    bool FirmwareReady = false;
    QByteArray FirmwareData; // the file plus one spare 0 byte
    int FirmwareCursor = 0;  // index of the next byte to send
    int FirmwareRemaining = 0;
    int FirmwareSent = 0;
};

} // namespace aviary
