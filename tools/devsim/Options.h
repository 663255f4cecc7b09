#pragma once
// Command line of aviary-devsim.
#include "Model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace aviary::devsim {

// Faults the device injects; each is off by default and they combine.
struct Faults {
    int badFrameChecksumPart = 0; // read answer: wrong Crc16 in this part (1-based)
    bool badImageChecksum = false; // read answer: wrong Crc32 at 4092
    bool silent = false;           // never send anything
    int truncateAt = -1;           // read answer: only this many frame bytes, then silence
    int hangUpAt = -1;             // read answer: hang up the line after this many frame bytes
    int hangUpHeardAt = -1;        // hang up the line once this many bytes are heard (a write or a transfer)
    int truncateAckAt = -1;        // "CfgOK" and the bootloader's "ACK": only this many bytes, then silence
    int writeErrorPart = 0;        // write: refuse this part with "WRITEERROR"
    int noAckPart = 0;             // write: no answer at all to this part
    int twiceAckPart = 0;          // write: answer this part again, ackDelayMs after the first answer
    int lateAckPart = 0;           // write: answer this part only ackDelayMs after it is in
    int earlyAckPart = 0;          // write: answer this part as soon as it is announced, not once it is in
    int ackDelayMs = 150;
    int noiseMax = 0;              // up to this many noise bytes before every token
    int chunkMax = 0;              // send in random chunks of 1..chunkMax bytes
    int chunkDelayMs = 0;          // with a random pause of 0..chunkDelayMs after each chunk
    int baud = 0;                  // pace the output at 10 bits per byte of this rate
    int crcErrorBlock = 0;         // bootloader: answer "CRCERROR" to this block (1-based)
    int unknownCommandBlock = 0;   // bootloader: answer "UNKNOWNCOMMAND" to this block
    int shortClockReply = -1;      // clock: answer "GetTimer" with only this many of the 6 record bytes
    int alterByte = -1;            // write: store this plain image byte changed (checksum at 4092 kept valid)
};

struct Options {
    Model model = Model::Lark;
    QString keysPath;        // imagekeys.ini
    QString configPath;      // start from this .ncfg file
    QString imagePath;       // or from this plain image
    bool blank = false;      // or from zeros, not the default configuration
    QByteArray versionText = "1.05";
    QByteArray mac; // Finch: six bytes sent after "MACSEND" with a read answer; empty: none
    QByteArray bootToken;    // overrides the model's bootloader identification
    QString pathFile;        // the slave path is written here
    QString dumpImagePath;
    QString dumpFirmwarePath;
    QString dumpConfigPath;
    QString usbSocketPath;   // Finchv2: its USB bootloader on this socket (AVIARY_HID_SOCKETS)
    double resetAfterSeconds = -1;
    double bootWindowSeconds = 5;
    int firmwareSize = 0;    // expected size of the firmware file; 0 = unknown
    int frameTimeoutMs = 1000;
    int readBaud = 115200;   // take in the program's bytes no faster than a UART at this rate; 0: as they come
    std::optional<quint32> seed;
    bool verbose = false;
    Faults faults;
};

enum class ParseOutcome { Run, ExitOk, UsageError };

// On ExitOk `message` is the help or version text; on UsageError it says what is wrong.
ParseOutcome parseOptions(const QStringList &arguments, Options &options, QString &message);

} // namespace aviary::devsim
