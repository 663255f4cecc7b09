/*
 * Describes each model's exchange as a profile filled in by one factory function per model. The
 * functions set the ordered token table, the identification and receiving log lines, the read
 * frame shape, the timeouts, the write format and the firmware length order. Plover and Heron3
 * share twoPartModel and then change their identification logs; Heron3 also adds a clock token and
 * logs the receipt before the checks. forModel builds the table once and returns the matching
 * entry. hasClock is worked out from the token table and has no flag of its own.
 */
#include "ExchangeProfile.h"

#include "ProgramText.h"

#include <algorithm>

namespace aviary {
namespace {

using A = TokenAction;

// Tokens that leave the run collecting (CfgOK in the main-thread writers, VerID: everywhere).
constexpr bool kKeepsRun = false;

// The profiles keep the English lines; they are logged in the language in
// use (ProgramText::inLanguage).
const ProgramText kHardwareConnected("HardwareConnected", "Hardware is connected");
const ProgramText kHardwareLarkConnected("HardwareLarkConnected", "Hardware Lark is connected");
const ProgramText kHardwareHeronConnected("HardwareHeronConnected", "Hardware Heron is connected");
const ProgramText kReceivingData("ReceivingData", "Receiving configuration data...");
const ProgramText kReceivingLarkData("ReceivingLarkData", "Receiving Lark configuration data...");
const ProgramText kReceivingFinchData("ReceivingFinchData", "Receiving Finch configuration data...");

// These helpers give the English line that several profiles share.
QString hardwareConnected() { return kHardwareConnected.english(); }
QString receivingData() { return kReceivingData.english(); }

// announcements and waitAfterPartMs are paired by part index, so both hold two entries: 800 ms
// after part 1 and 200 ms after part 2.
WriteFormat twoPartWrite()
{
    WriteFormat w;
    w.announcements = {QByteArrayLiteral("\n\rCFGDATA1"), QByteArrayLiteral("\n\rCFGDATA2")};
    w.waitAfterPartMs = {800, 200};
    w.progressMaximum = 8240;
    return w;
}

ExchangeProfile lark()
{
    // Tokens are compared in table order and the first exact match wins; on the Lark both CfgOK
    // and VerID: let the run go on collecting.
    ExchangeProfile p{Model::Lark};
    p.tokens = {
        {"Lark_070125", A::Identification},
        {"BOOT", A::Boot},
        {"ACK", A::Ack},
        {"CRCERROR", A::CrcError},
        {"CFGDATASEND", A::ConfigDataSend},
        {"UNKNOWNCOMMAND", A::UnknownCommand},
        {"CfgOK", A::ConfigOk, kKeepsRun},
        {"VerID:", A::VersionId, kKeepsRun},
    };
    p.identificationLog = {kHardwareLarkConnected.english(), QStringLiteral("Bootloader SW:Lark_070125")};
    p.receivingLog = kReceivingLarkData.english();
    // One part with the 32-bit image checksum in it, and the frame checksum over the bytes as
    // received: frameSize 4098, imageSize 4096.
    p.frame = {1, false, true};
    // Read Device on the Lark leaves the response timer alone.
    p.readStartsResponseTimer = false;
    WriteFormat w;
    w.announcements = {QByteArrayLiteral("\n\rCFGDATA")};
    w.waitAfterPartMs = {100};
    // An extra 100 ms wait once the response timer has been started.
    w.waitAfterTimerMs = 100;
    w.progressMaximum = 4144;
    p.write = w;
    return p;
}

ExchangeProfile finch()
{
    ExchangeProfile p{Model::Finch};
    // Either bootloader name maps to Identification. Unlike on the Lark, CfgOK here ends the run.
    p.tokens = {
        {"Finch_101220", A::Identification},
        {"Wren_110301", A::Identification},
        {"BOOT", A::Boot},
        {"ACK", A::Ack},
        {"CRCERROR", A::CrcError},
        {"CFGDATASEND", A::ConfigDataSend},
        {"UNKNOWNCOMMAND", A::UnknownCommand},
        {"CfgOK", A::ConfigOk},
        {"MACSEND", A::MacSend},
        {"WRITEERROR", A::WriteError},
        {"VerID:", A::VersionId, kKeepsRun},
    };
    p.identificationLog = {hardwareConnected(), QStringLiteral("Bootloader SW:Wren_110301")};
    p.receivingLog = receivingData();
    // One part and no image checksum: the whole 4096-byte part is image.
    p.frame = {1, false, false};
    // No WriteFormat is set, so CfgOK only sets the acknowledgement and stops the response timer.
    p.configOk = ConfigOkStyle::AcknowledgeStopTimer;
    return p;
}

// Finchv2's bootloader is reached over USB by a sender of its own; the
// serial block sender is never armed for it, so its handshake here only logs.
ExchangeProfile finchv2()
{
    ExchangeProfile p{Model::Finchv2};
    p.tokens = {
        {"Finchv2_boot_1v0", A::Identification},
        {"BOOT", A::Boot},
        {"ACK", A::Ack},
        {"RESET", A::Reset},
        {"UNKNOWNCOMMAND", A::UnknownCommand},
        {"CRCERROR", A::CrcError},
        {"CFGDATASEND", A::ConfigDataSend},
        {"CfgOK", A::ConfigOk},
        {"WRITEERROR", A::WriteError},
        {"VerID:", A::VersionId, kKeepsRun},
    };
    p.identificationLog = {hardwareConnected()};
    p.receivingLog = kReceivingFinchData.english();
    p.frame = {1, false, false};
    p.configOk = ConfigOkStyle::Acknowledge;
    // FirmwareSender reads each block's two length bytes low byte first for this model.
    p.firmwareLengthOrder = LengthOrder::LowFirst;
    return p;
}

ExchangeProfile puffin()
{
    ExchangeProfile p{Model::Puffin};
    p.tokens = {
        {"Puffin_boot_v1", A::Identification},
        {"BOOT", A::Boot},
        {"ACK", A::Ack},
        {"CRCERROR", A::CrcError},
        {"RESET", A::Reset},
        {"WRITEERROR", A::WriteError},
        {"CFGDATASEND", A::ConfigDataSend},
        {"UNKNOWNCOMMAND", A::UnknownCommand},
        {"CfgOK", A::ConfigOk},
        {"VerID:", A::VersionId, kKeepsRun},
    };
    p.identificationLog = {hardwareConnected(), QStringLiteral("Bootloader: Puffin_boot_v1")};
    p.receivingLog = receivingData();
    p.frame = {0, false, false}; // no image: the announcement is only logged
    p.configOk = ConfigOkStyle::Acknowledge;
    // As on the Lark, Read Device does not start the response timer.
    p.readStartsResponseTimer = false;
    p.firmwareLengthOrder = LengthOrder::LowFirst;
    return p;
}

// Plover and Heron3: two-part images written on the UI thread.
ExchangeProfile twoPartModel(Model model, const char *identification)
{
    ExchangeProfile p{model};
    p.tokens = {
        {identification, A::Identification},
        {"BOOT", A::Boot},
        {"ACK", A::Ack},
        {"CRCERROR", A::CrcError},
        {"WRITEERROR", A::WriteError},
        {"CFGDATASEND", A::ConfigDataSend},
        {"UNKNOWNCOMMAND", A::UnknownCommand},
        {"CfgOK", A::ConfigOk, kKeepsRun},
        {"VerID:", A::VersionId, kKeepsRun},
    };
    p.receivingLog = receivingData();
    // Two parts with the image checksum in part 1: frameSize 2 × 4098 = 8196 bytes.
    p.frame = {2, false, true};
    // Overrides the default of 3000 ms.
    p.responseTimeoutMs = 1000;
    p.write = twoPartWrite();
    return p;
}

ExchangeProfile plover()
{
    ExchangeProfile p = twoPartModel(Model::Plover, "Ploverv2_081122");
    p.identificationLog = {hardwareConnected(), QStringLiteral("Bootloader SW: Ploverv2_081122")};
    return p;
}

ExchangeProfile heron3()
{
    ExchangeProfile p = twoPartModel(Model::Heron3, "Heron_071122");
    // The token is appended last, so it is compared after all the shared tokens; this makes
    // hasClock() true for Heron3 and false for Plover.
    p.tokens.push_back({"SystemTime", A::SystemTime});
    p.identificationLog = {kHardwareHeronConnected.english(), QStringLiteral("Bootloader SW: Heron_071122")};
    // Heron3 logs the receipt before the frame checks run.
    p.logReceivedBeforeChecks = true;
    return p;
}

ExchangeProfile osprey()
{
    ExchangeProfile p{Model::Osprey};
    // The identification text is the same as Heron3's, so the token alone does not tell the two
    // apart; the profile is chosen by model.
    p.tokens = {
        {"Heron_071122", A::Identification},
        {"BOOT", A::Boot},
        {"ACK", A::Ack},
        {"CRCERROR", A::CrcError},
        {"WRITEERROR", A::WriteError},
        {"CFGDATASEND", A::ConfigDataSend},
        {"UNKNOWNCOMMAND", A::UnknownCommand},
        {"CfgOK", A::ConfigOk},
        {"SystemTime", A::SystemTime},
        {"VerID:", A::VersionId, kKeepsRun},
    };
    p.identificationLog = {hardwareConnected(), QStringLiteral("Bootloader SW: Heron_071122")};
    p.receivingLog = receivingData();
    // Three parts with the frame checksum over descrambled bytes and no image checksum: frameSize
    // 3 × 4098 = 12294.
    p.frame = {3, true, false};
    p.configOk = ConfigOkStyle::Acknowledge;
    AcknowledgedWriteFormat w;
    w.announcement = QByteArrayLiteral("\n\rCFGDATA");
    // The announcement bytes count up from here: part 1 sends 0x02, part 2 sends 0x03 and part 3
    // sends 0x04.
    w.firstPartByte = 0x02;
    w.progressMaximum = 12336;
    p.acknowledgedWrite = w;
    return p;
}

} // namespace

bool ExchangeProfile::hasClock() const
{
    // A model has a clock exactly when some token maps to SystemTime.
    return std::any_of(tokens.begin(), tokens.end(), [](const TokenRule &t) { return t.action == TokenAction::SystemTime; });
}

const ExchangeProfile &ExchangeProfile::forModel(Model model)
{
    // A function-local static, built once on the first call, so the references it hands out stay
    // valid for the life of the program. A model not in the table falls back to the Lark at index
    // 0.
    static const ExchangeProfile profiles[] = {lark(), finch(), finchv2(), puffin(), plover(), heron3(), osprey()};
    for (const ExchangeProfile &p : profiles)
        if (p.model == model)
            return p;
    return profiles[0];
}

} // namespace aviary
