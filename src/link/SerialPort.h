#pragma once
// The serial line: 115200 baud, 8 data bits, no parity, one stop bit, no
// flow control, DTR and RTS off. Reading happens on the thread that owns the
// object (the UI thread), through readyRead(). Writes go straight to the
// device file under a lock, so the UI thread and a transfer thread can both
// send, and every byte has reached the operating system when a send returns.
#include "LineTransport.h"

#include <QMutex>
#include <QObject>
#include <QSerialPort>

#include <optional>

namespace aviary {

class SerialPort : public QObject, public LineTransport
{
    Q_OBJECT

public:
    static constexpr int kLineRate = 115200;

    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    // Opens name ("ttyUSB0", "/dev/ttyUSB0", "/dev/pts/3"); false with
    // errorString() set when the system refuses.
    bool open(const QString &name);
    void close();
    bool isOpen() const;
    // The name last given to open(), as given.
    QString portName() const { return name_; }
    QString errorString() const { return errorString_; }
    // After a failed open: how the user can usually fix it, or empty.
    QString openHelp() const { return openHelp_; }
    // errorString(), then the help after an empty line when there is one.
    QString openFailureText() const;

    qint64 bytesAvailable() const;
    QByteArray read(qint64 maxSize);
    // What has arrived and not been read: bytesAvailable() and what the
    // system holds that the port has not taken in yet.
    qint64 bytesWaiting() const;

    // How long a write may wait for room in the output buffer.
    void setWriteTimeoutMs(int ms) { writeTimeoutMs_ = ms; }

    std::optional<uint32_t> lostAtMs() const override;

signals:
    // Bytes are waiting to be read.
    void readyRead();
    // The device went away (adapter pulled, pseudo-terminal master closed);
    // the port has already been closed.
    void vanished();

protected:
    bool writeRaw(const uint8_t *data, int count, QString &errorText) override;
    int queuedBytes() const override;

private:
    friend class DevicePort;

    void onError(QSerialPort::SerialPortError error);
    void closeVanished();

    QSerialPort port_;
    QString name_;
    QString errorString_;
    QString openHelp_;
    mutable QMutex writeMutex_;
    int fd_ = -1; // guarded by writeMutex_
    std::optional<uint32_t> lostAt_; // guarded by writeMutex_
    int writeTimeoutMs_ = 2000;
};

} // namespace aviary
