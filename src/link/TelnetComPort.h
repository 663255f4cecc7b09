#pragma once
// The client side of Telnet with the COM port control option (RFC 2217), as
// a byte machine without a socket. The line's data cross it unchanged but
// for the byte 0xFF, which Telnet doubles; everything else on the wire is
// negotiation. The program asks for the COM port option and for binary
// transmission both ways (the frames are binary, so no CR NUL rules), and
// refuses every other option the server proposes. Once the server agrees to
// the COM port option, the serial line is set to 115200 baud, 8 data bits,
// no parity, one stop bit, no flow control.
#include <QByteArray>

#include <array>
#include <cstdint>

namespace aviary {

class TelnetComPort
{
public:
    static constexpr uint8_t kIac = 255;
    static constexpr uint8_t kDont = 254;
    static constexpr uint8_t kDo = 253;
    static constexpr uint8_t kWont = 252;
    static constexpr uint8_t kWill = 251;
    static constexpr uint8_t kSb = 250;
    static constexpr uint8_t kSe = 240;
    static constexpr uint8_t kBinary = 0;
    static constexpr uint8_t kComPortOption = 44;
    // Commands of the COM port option, client to server; the server's
    // answers carry the same number plus 100.
    static constexpr uint8_t kSetBaudRate = 1;
    static constexpr uint8_t kSetDataSize = 2;
    static constexpr uint8_t kSetParity = 3;
    static constexpr uint8_t kSetStopSize = 4;
    static constexpr uint8_t kSetControl = 5;
    static constexpr uint8_t kServerOffset = 100;

    static constexpr uint32_t kBaudRate = 115200;
    static constexpr uint8_t kParityNone = 1;
    static constexpr uint8_t kOneStopBit = 1;
    static constexpr uint8_t kNoFlowControl = 1;

    // What goes out first: the options the program asks for.
    QByteArray opening();

    // Data for the wire: every 0xFF doubled.
    static QByteArray escape(const uint8_t *data, int count);

    // Takes bytes from the wire; returns the line's data among them and
    // appends to answers what must be sent back (in order, already in wire
    // form). A command cut between two calls is completed by the next.
    QByteArray receive(const char *data, qsizetype count, QByteArray &answers);

    // The server agreed to the COM port option and the line settings have
    // been sent.
    bool settingsSent() const { return settingsSent_; }
    // Every setting sent has been answered by the server.
    bool settingsAnswered() const { return settingsSent_ && answered_ >= kSettingCount; }
    // The server refused the COM port option: the line keeps whatever it has.
    bool comPortRefused() const { return comPortRefused_; }
    // The baud rate the server reported after the setting (0 before).
    uint32_t serverBaudRate() const { return serverBaudRate_; }

private:
    static constexpr int kSettingCount = 5;
    enum class State { Data, Iac, Option, Sub, SubIac };

    // One side of one option: whether it is on, and whether the program
    // asked for a change the server has not answered yet.
    struct Side {
        bool on = false;
        bool asked = false;
    };

    void negotiate(uint8_t verb, uint8_t option, QByteArray &answers);
    void subnegotiation();
    QByteArray lineSettings();
    static void command(QByteArray &out, uint8_t verb, uint8_t option);

    State state_ = State::Data;
    uint8_t verb_ = 0;
    QByteArray sub_;
    std::array<Side, 256> ours_{};   // options the program performs (WILL/WONT)
    std::array<Side, 256> theirs_{}; // options the server performs (DO/DONT)
    bool settingsSent_ = false;
    bool comPortRefused_ = false;
    int answered_ = 0;
    uint32_t serverBaudRate_ = 0;
};

} // namespace aviary
