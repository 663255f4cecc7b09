// The RFC 2217 client fed whatever a server sends: data, doubled 0xFF,
// option negotiation and subnegotiations, cut anywhere.
//
// - Cut into pieces, the input gives the same data, the same answers and the
//   same state as in one piece.
// - The answers are well-formed commands (IAC WILL/WONT/DO/DONT option, or a
//   COM port subnegotiation), at most one per command received plus the line
//   settings once: no two ends can talk each other into a loop.
// - The data that came out, escaped for the wire and fed to a new machine,
//   comes out again unchanged and draws no answer.
//
// Input: a byte choosing the length of the pieces, then the server's bytes.
#include "FuzzSupport.h"
#include "TelnetComPort.h"

using namespace aviary;
using namespace aviary::fuzz;

namespace {

struct Outcome {
    QByteArray data;
    QByteArray answers;
    bool settingsSent = false;
    bool settingsAnswered = false;
    bool comPortRefused = false;
    uint32_t baud = 0;
};

Outcome feed(const uint8_t *data, size_t size, size_t piece)
{
    TelnetComPort telnet;
    Outcome out;
    telnet.opening();
    for (size_t at = 0; at < size; at += piece) {
        const size_t count = std::min(piece, size - at);
        out.data += telnet.receive(reinterpret_cast<const char *>(data + at), qsizetype(count), out.answers);
    }
    out.settingsSent = telnet.settingsSent();
    out.settingsAnswered = telnet.settingsAnswered();
    out.comPortRefused = telnet.comPortRefused();
    out.baud = telnet.serverBaudRate();
    return out;
}

bool sameOutcome(const Outcome &a, const Outcome &b)
{
    return a.data == b.data && a.answers == b.answers && a.settingsSent == b.settingsSent
           && a.settingsAnswered == b.settingsAnswered && a.comPortRefused == b.comPortRefused && a.baud == b.baud;
}

// The number of commands in answers, or -1 when they are not well formed.
int answerCount(const QByteArray &answers)
{
    using T = TelnetComPort;
    const auto at = [&answers](qsizetype i) { return uint8_t(answers.at(i)); };
    int count = 0;
    qsizetype i = 0;
    while (i < answers.size()) {
        if (at(i) != T::kIac || i + 2 >= answers.size())
            return -1;
        const uint8_t verb = at(i + 1);
        if (verb == T::kWill || verb == T::kWont || verb == T::kDo || verb == T::kDont) {
            i += 3;
        } else if (verb == T::kSb && at(i + 2) == T::kComPortOption) {
            i += 3;
            // To IAC SE; a doubled 0xFF inside is a data byte.
            for (;;) {
                if (i + 1 >= answers.size())
                    return -1;
                if (at(i) == T::kIac && at(i + 1) == T::kIac) {
                    i += 2;
                } else if (at(i) == T::kIac) {
                    if (at(i + 1) != T::kSe)
                        return -1;
                    i += 2;
                    break;
                } else {
                    ++i;
                }
            }
        } else {
            return -1;
        }
        ++count;
    }
    return count;
}

// Commands in the server's bytes that may draw an answer: IAC followed by a verb.
int commandsReceived(const uint8_t *data, size_t size)
{
    int count = 0;
    for (size_t i = 0; i + 1 < size; ++i)
        if (data[i] == TelnetComPort::kIac && data[i + 1] >= TelnetComPort::kWill)
            ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = 1 + data[0] % 17;
    ++data;
    --size;

    const Outcome whole = feed(data, size, size > 0 ? size : 1);
    const Outcome cut = feed(data, size, piece);
    check(sameOutcome(whole, cut), "the pieces give what the whole gives");
    check(qsizetype(size) >= whole.data.size(), "no more data comes out than went in");
    check(!whole.settingsAnswered || whole.settingsSent, "settings are answered only once sent");

    const int answers = answerCount(whole.answers);
    check(answers >= 0, "the answers are well-formed commands");
    constexpr int kLineSettings = 5;
    check(answers <= commandsReceived(data, size) + (whole.settingsSent ? kLineSettings : 0),
          "at most one answer per command received, and the settings once");

    // The data back on the wire, to a machine that has heard nothing else.
    TelnetComPort fresh;
    fresh.opening();
    const QByteArray wire = TelnetComPort::escape(reinterpret_cast<const uint8_t *>(whole.data.constData()),
                                                  int(whole.data.size()));
    QByteArray freshAnswers;
    check(fresh.receive(wire.constData(), wire.size(), freshAnswers) == whole.data, "escaped data comes back unchanged");
    check(freshAnswers.isEmpty(), "data draws no answer");
    return 0;
}
