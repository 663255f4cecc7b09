#pragma once
// The Finchv2's USB bootloader as a HID device on a Unix-domain socket
// (--usb-socket), which the program reaches through its socket HID backend
// (AVIARY_HID_SOCKETS): a reset plugs it in (the socket appears), it answers
// the program that opens it as UsbBootloader does, and once it has reset
// after a transfer it goes away again and stores what it took.
#include "UsbBootloader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace aviary::devsim {

class DeviceState;

class UsbSocket : public QObject
{
    Q_OBJECT
public:
    // fileSize: how much firmware the bootloader takes before it resets.
    UsbSocket(const QString &path, int fileSize, DeviceState &state, QObject *parent = nullptr);
    ~UsbSocket() override;

    // The device resets into its bootloader: it appears on the "bus".
    void reset();
    // It leaves the bus (the simulator stops, or it restarts after a transfer).
    void unplug();

private:
    void accept();
    void readReport();
    void send(const QByteArray &report);
    void transferEnded();

    const QString path_;
    const int fileSize_;
    DeviceState &state_;
    int listening_ = -1;
    int client_ = -1;
    QSocketNotifier *listenNotifier_ = nullptr;
    QSocketNotifier *clientNotifier_ = nullptr;
    std::unique_ptr<UsbBootloader> bootloader_;
};

} // namespace aviary::devsim
