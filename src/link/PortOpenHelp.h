#pragma once
// What to do when a serial port cannot be opened. The system's text says
// what went wrong; this says how a user of a Linux desktop usually fixes it.
#include <QSerialPort>
#include <QString>

namespace aviary {

enum class PortOpenFailure {
    Other,
    PermissionDenied, // the user may not open the device file
    Busy,             // another program holds the port
};

// Qt reports a port that another program has locked or holds exclusively
// as a permission error too; the device file's access rights tell the two
// apart.
PortOpenFailure classifyPortOpenFailure(QSerialPort::SerialPortError error, bool userMayOpenDevice);

// Help for failure on port ("ttyACM0", "/dev/ttyUSB0"); empty for Other.
QString portOpenHelp(PortOpenFailure failure, const QString &port);

// The device file that port names.
QString portDevicePath(const QString &port);

} // namespace aviary
