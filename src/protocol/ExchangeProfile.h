#pragma once
// Everything in which one model's exchange differs from another's, as data:
// the token table in order of comparison, the frame of a read, the main-thread
// write, the texts, and the byte order of firmware block lengths. One byte
// machine (ConfigExchange) and one block sender (FirmwareSender) serve all.
#include "Model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace aviary {

enum class TokenAction {
    Identification, // the bootloader announces itself
    Boot,           // the bootloader accepts the transfer
    Ack,            // next firmware block
    CrcError,       // firmware refused
    UnknownCommand, // firmware refused
    ConfigDataSend, // an image frame follows
    ConfigOk,       // a written image was accepted
    WriteError,     // a written image was refused
    VersionId,      // version text follows
    MacSend,        // six MAC bytes follow (Finch)
    SystemTime,     // six clock bytes follow (Heron3, Osprey)
    Reset,          // the device has reset (Puffin, Finchv2)
};

struct TokenRule {
    const char *text;
    TokenAction action;
    // Most tokens end the run they matched in; a few let it go on
    // collecting bytes that match nothing until the run ends.
    bool endsRun = true;
};

// A read frame: parts of 4096 bytes, each followed by its 16-bit frame
// checksum, low byte first.
struct FrameFormat {
    static constexpr int kPartSize = 4096;
    static constexpr int kChecksumSize = 2;
    // Offset of the 32-bit image checksum inside part 1 (over the bytes before it).
    static constexpr int kImageChecksumOffset = 4092;

    int parts = 0;                  // 0: the model collects no image
    bool checksumOverPlain = false; // frame checksum over descrambled bytes (Osprey receiving)
    bool imageChecksum = false;     // 32-bit image checksum inside part 1

    int frameSize() const { return parts * (kPartSize + kChecksumSize); }
    int imageSize() const { return parts * kPartSize; }
};

// A configuration write carried out in one go on the UI thread.
struct WriteFormat {
    bool leaveTerminal = true;           // "\n\rexit\n\r" first
    std::vector<QByteArray> announcements; // one per part, before its frame
    int waitBeforeFrameMs = 50;
    std::vector<int> waitAfterPartMs;    // one per part
    int waitAfterTimerMs = 0;            // after the response timer is started
    int progressMaximum = 0;
};

// A write in announced parts, each answered by "CfgOK" before the next goes
// out, carried out on a write thread (AcknowledgedWrite).
struct AcknowledgedWriteFormat {
    QByteArray leaveTerminal = QByteArrayLiteral("\n\rexit\n\r"); // before part 1
    QByteArray announcement;   // before each part, followed by the part's byte
    uint8_t firstPartByte = 0; // part k announces firstPartByte + k - 1 (a binary byte)
    int waitBeforeFrameMs = 50;
    int answerTimeoutMs = 2000; // from the part's last byte
    int pollMs = 10;
    int progressMaximum = 0;
};

enum class ConfigOkStyle {
    Complete,             // "Configuration was sent" (main-thread writers)
    Acknowledge,          // only set the acknowledgement a write thread polls
    AcknowledgeStopTimer, // the same, and stop the response timer (Finch)
};

enum class LengthOrder { HighFirst, LowFirst };

struct ExchangeProfile {
    Model model;
    std::vector<TokenRule> tokens; // first exact match wins
    QStringList identificationLog;
    QString receivingLog;          // on "CFGDATASEND"
    FrameFormat frame;
    bool logReceivedBeforeChecks = false; // Heron3 logs "Configuration was received" first
    ConfigOkStyle configOk = ConfigOkStyle::Complete;
    int responseTimeoutMs = 3000;
    bool readStartsResponseTimer = true;  // Read Device starts the response timer
    std::optional<WriteFormat> write;     // absent: the model writes on its write thread, or not at all
    std::optional<AcknowledgedWriteFormat> acknowledgedWrite; // the write thread's parts (Osprey)
    LengthOrder firmwareLengthOrder = LengthOrder::HighFirst;

    // The model answers "SystemTime": it has the device clock.
    bool hasClock() const;

    static const ExchangeProfile &forModel(Model model);
};

} // namespace aviary
