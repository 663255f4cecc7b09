/*
 * Runs the Telnet client as a byte-level state machine whose state persists between calls.
 * receive() separates line data from commands; it passes option verbs to negotiate() and finished
 * subnegotiations to subnegotiation(), and collects every reply in answers. ours_ and theirs_
 * track, per option, whether it is on and whether a request of ours awaits an answer. opening()
 * marks its requests as asked, so the server's agreement is not answered again. The first time the
 * server agrees to the COM port option, the line settings are appended once. Each server reply to
 * them counts towards settingsAnswered().
 */
#include "TelnetComPort.h"

namespace aviary {

namespace {

// The options the program performs itself, and those it wants the server to.
bool wantOurs(uint8_t option)
{
    return option == TelnetComPort::kBinary || option == TelnetComPort::kComPortOption;
}

bool wantTheirs(uint8_t option)
{
    return option == TelnetComPort::kBinary;
}

// Bytes beyond this length are dropped, but the subnegotiation is still parsed through to its IAC
// SE.
constexpr qsizetype kLongestSubnegotiation = 512; // nothing the option sends comes close

} // namespace

void TelnetComPort::command(QByteArray &out, uint8_t verb, uint8_t option)
{
    out.append(char(kIac));
    out.append(char(verb));
    out.append(char(option));
}

QByteArray TelnetComPort::opening()
{
    QByteArray out;
    // Both options are marked asked before their WILL goes out, so the server's DO is taken as the
    // answer rather than as a fresh request.
    for (uint8_t option : {kComPortOption, kBinary}) {
        ours_[option].asked = true;
        command(out, kWill, option);
    }
    theirs_[kBinary].asked = true;
    command(out, kDo, kBinary);
    return out;
}

QByteArray TelnetComPort::escape(const uint8_t *data, int count)
{
    QByteArray out;
    // This reserves room for one doubled byte in eight; more 0xFF bytes only make append grow.
    out.reserve(count + count / 8);
    for (int i = 0; i < count; ++i) {
        out.append(char(data[i]));
        if (data[i] == kIac)
            out.append(char(kIac));
    }
    return out;
}

QByteArray TelnetComPort::lineSettings()
{
    QByteArray out;
    const auto setting = [&out](uint8_t what, const QByteArray &value) {
        out.append(char(kIac));
        out.append(char(kSb));
        out.append(char(kComPortOption));
        out.append(char(what));
        // Values are escaped too, so a 0xFF inside one is doubled and cannot be read as the IAC
        // that ends the subnegotiation.
        out.append(escape(reinterpret_cast<const uint8_t *>(value.constData()), int(value.size())));
        out.append(char(kIac));
        out.append(char(kSe));
    };
    // Four bytes, most significant first: 115200 is 0x0001C200, sent as 00 01 C2 00.
    const char baud[4] = {char(kBaudRate >> 24), char((kBaudRate >> 16) & 0xFF), char((kBaudRate >> 8) & 0xFF),
                          char(kBaudRate & 0xFF)};
    setting(kSetBaudRate, QByteArray(baud, 4));
    setting(kSetDataSize, QByteArray(1, char(8)));
    setting(kSetParity, QByteArray(1, char(kParityNone)));
    setting(kSetStopSize, QByteArray(1, char(kOneStopBit)));
    setting(kSetControl, QByteArray(1, char(kNoFlowControl)));
    return out;
}

void TelnetComPort::negotiate(uint8_t verb, uint8_t option, QByteArray &answers)
{
    // Each side of an option answers a request only when it changes state,
    // so two ends can never talk each other into a loop (RFC 1143).
    switch (verb) {
    case kDo: {
        Side &side = ours_[option];
        // A DO for an option that is already on is an acknowledgement or a repeat, and answering
        // it would start a loop.
        if (side.on)
            break;
        if (wantOurs(option)) {
            side.on = true;
            // WILL is sent only when the server raised the DO on its own; if the program had
            // asked, this DO is the answer.
            if (!side.asked)
                command(answers, kWill, option);
            side.asked = false;
            // The settings go out once per object, even if the option is later turned off and on
            // again.
            if (option == kComPortOption && !settingsSent_) {
                answers.append(lineSettings());
                settingsSent_ = true;
            }
        } else {
            command(answers, kWont, option);
        }
        break;
    }
    case kDont: {
        Side &side = ours_[option];
        if (side.on) {
            side.on = false;
            command(answers, kWont, option);
        }
        // A DONT that answers the program's pending WILL for the COM port option is the server's
        // refusal.
        if (side.asked && option == kComPortOption)
            comPortRefused_ = true;
        side.asked = false;
        break;
    }
    case kWill: {
        Side &side = theirs_[option];
        if (side.on)
            break;
        if (wantTheirs(option)) {
            side.on = true;
            if (!side.asked)
                command(answers, kDo, option);
            side.asked = false;
        } else {
            // Every option the server offers other than binary is refused with DONT.
            command(answers, kDont, option);
        }
        break;
    }
    case kWont: {
        Side &side = theirs_[option];
        if (side.on) {
            side.on = false;
            command(answers, kDont, option);
        }
        side.asked = false;
        break;
    }
    default:
        break;
    }
}

void TelnetComPort::subnegotiation()
{
    // The server's answers to the line settings; its notices of line and
    // modem state mean nothing to the program.
    if (sub_.size() < 2 || uint8_t(sub_[0]) != kComPortOption)
        return;
    const uint8_t what = uint8_t(sub_[1]);
    // Server replies to SET-BAUDRATE through SET-CONTROL carry 101 to 105. Each reply counts, so a
    // repeated reply counts twice.
    if (what >= kServerOffset + kSetBaudRate && what <= kServerOffset + kSetControl)
        ++answered_;
    // The option byte, the command byte and four value bytes are needed; for example, 44 101 00 01
    // C2 00 gives 115200.
    if (what == kServerOffset + kSetBaudRate && sub_.size() >= 6) {
        serverBaudRate_ = uint32_t(uint8_t(sub_[2])) << 24 | uint32_t(uint8_t(sub_[3])) << 16
                          | uint32_t(uint8_t(sub_[4])) << 8 | uint32_t(uint8_t(sub_[5]));
    }
}

QByteArray TelnetComPort::receive(const char *data, qsizetype count, QByteArray &answers)
{
    QByteArray out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const uint8_t byte = uint8_t(data[i]);
        switch (state_) {
        case State::Data:
            if (byte == kIac)
                state_ = State::Iac;
            else
                out.append(char(byte));
            break;
        case State::Iac:
            if (byte == kIac) {
                out.append(char(kIac));
                state_ = State::Data;
            } else if (byte >= kWill && byte <= kDont) {
                verb_ = byte;
                state_ = State::Option;
            } else if (byte == kSb) {
                sub_.clear();
                state_ = State::Sub;
            } else {
                state_ = State::Data; // NOP, GA, AYT and the like: nothing to do
            }
            break;
        case State::Option:
            negotiate(verb_, byte, answers);
            state_ = State::Data;
            break;
        case State::Sub:
            if (byte == kIac)
                state_ = State::SubIac;
            else if (sub_.size() < kLongestSubnegotiation)
                sub_.append(char(byte));
            break;
        case State::SubIac:
            if (byte == kSe) {
                subnegotiation();
                state_ = State::Data;
            } else if (byte == kIac) {
                if (sub_.size() < kLongestSubnegotiation)
                    sub_.append(char(kIac)); // IAC IAC inside is one 0xFF
                state_ = State::Sub;
            } else {
                // Any other command ends a broken subnegotiation and counts.
                state_ = State::Iac;
                // Stepping back makes the next pass re-read this byte in the Iac state, so a
                // command after an unterminated subnegotiation is still handled. At i == 0, the
                // loop's increment brings i back to 0.
                --i;
            }
            break;
        }
    }
    return out;
}

} // namespace aviary
