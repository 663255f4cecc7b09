#pragma once
// The device's bootloader on the serial line. After a reset it announces its
// identification every 200 ms until it hears "A", answers "BOOT", then takes
// firmware blocks (2-byte length, high byte first, then the data), answering
// "ACK" after each. A lone length byte followed by quiet ends the transfer;
// a Puffin answers "RESET" after its last block instead.
#include <QByteArray>
#include <QObject>
#include <QTimer>

namespace aviary::devsim {

class LineWriter;
class Pty;

class Bootloader : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        QByteArray token;
        bool resetEndsTransfer = false;
        int firmwareSize = 0; // expected file size (length bytes + data); 0 = unknown
        int windowMs = 5000;  // announcing time before the application starts; 0 = no limit
        int blockTimeoutMs = 1000;
        int crcErrorBlock = 0;
        int unknownCommandBlock = 0;
    };

    static constexpr int kAnnounceIntervalMs = 200;
    static constexpr int kEndQuietMs = 300;

    Bootloader(const Settings &settings, LineWriter &writer, Pty &pty, QObject *parent = nullptr);

    void start();
    void stop();
    bool active() const { return state_ != State::Idle; }
    void feed(char byte);

signals:
    // The bootloader has handed over to the application again.
    void finished();
    // Data of every acknowledged block of the transfer that just ended.
    void firmwareReceived(const QByteArray &firmware);

private:
    enum class State { Idle, Announcing, LengthHigh, LengthLow, Data };

    void announce();
    void windowClosed();
    void lengthComplete();
    void blockComplete();
    void lineQuiet();
    void answer(const QByteArray &token);
    void endTransfer(const QString &how);
    void reportIgnored();

    const Settings settings_;
    LineWriter &writer_;
    Pty &pty_;
    State state_ = State::Idle;
    QTimer announceTimer_;
    QTimer windowTimer_;
    QTimer quietTimer_;
    QByteArray firmware_;
    QByteArray block_;
    QByteArray ignored_; // bytes other than "A" heard while announcing
    int blockLength_ = 0;
    int blockNumber_ = 0;
    int acceptedBlocks_ = 0;
    int fileBytes_ = 0; // length bytes and data of the accepted blocks
    uint8_t lengthHigh_ = 0;
};

} // namespace aviary::devsim
