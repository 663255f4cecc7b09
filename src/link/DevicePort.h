#pragma once
// The port a device is reached through, opened by its name: a serial port
// ("ttyUSB0", "/dev/ttyUSB0", "/dev/pts/3") or a serial server on the network
// ("tcp://HOST:PORT", "rfc2217://HOST:PORT"). The window and aviary-cli both
// open their line here, so the two behave alike whatever the name. The send
// primitives, the reading and the "went away" notice are the same for both
// kinds; the open failure says which kind failed. Either way the line runs at
// 115200 baud: a network port's bytes reach the device over the server's
// serial line, no sooner than over a cable.
#include "LineTransport.h"
#include "NetworkPort.h"
#include "SerialPort.h"

#include <QObject>

#include <atomic>

namespace aviary {

class DevicePort : public QObject, public LineTransport
{
    Q_OBJECT

public:
    // Why the last open() failed: the port named (a serial port's name, or
    // a server's HOST:PORT) and the system's text with the usual fix.
    struct OpenFailure {
        bool connecting = false; // a network port whose server could not be reached
        QString where;
        QString reason;
    };

    // How long, past its line time, a serial server is given to pass the
    // last bytes on before the connection ends.
    static constexpr int kServerPassOnMs = 20;
    // What a network port allows for the way to the device and back: the
    // network, and the server's turns on a busy computer.
    static constexpr int kServerRoundTripMs = 500;

    explicit DevicePort(QObject *parent = nullptr);
    ~DevicePort() override;

    bool open(const QString &name);
    void close();
    bool isOpen() const;
    // The name last given to open(), as given.
    QString portName() const { return name_; }
    // The last name given to open() is a network port.
    bool isNetwork() const { return kind_ == Kind::Network; }
    OpenFailure openFailure() const;
    // openFailure() as one sentence: "Cannot open NAME: REASON" or
    // "Cannot connect to HOST:PORT: REASON".
    QString openFailureMessage() const;

    qint64 bytesAvailable() const;
    QByteArray read(qint64 maxSize);
    // What has arrived and not been read, the system's share included.
    qint64 bytesWaiting() const;

    void setWriteTimeoutMs(int ms);

    std::optional<uint32_t> lostAtMs() const override;
    int roundTripMs() const override { return isNetwork() ? kServerRoundTripMs : 0; }

    SerialPort &serial() { return serial_; }
    NetworkPort &network() { return network_; }

signals:
    // Bytes are waiting to be read.
    void readyRead();
    // The device went away (adapter pulled, pseudo-terminal master closed,
    // connection to the server dropped); the port has already been closed.
    void vanished();

protected:
    bool writeRaw(const uint8_t *data, int count, QString &errorText) override;
    int queuedBytes() const override;

private:
    enum class Kind { Serial, Network };

    SerialPort serial_;
    NetworkPort network_;
    QString name_;
    // Read by the sending thread, changed by open() on the owner's thread.
    std::atomic<Kind> kind_{Kind::Serial};
};

} // namespace aviary
