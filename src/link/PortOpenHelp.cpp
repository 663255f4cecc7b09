#include "PortOpenHelp.h"

namespace aviary {

PortOpenFailure classifyPortOpenFailure(QSerialPort::SerialPortError error, bool userMayOpenDevice)
{
    if (error != QSerialPort::PermissionError)
        return PortOpenFailure::Other;
    return userMayOpenDevice ? PortOpenFailure::Busy : PortOpenFailure::PermissionDenied;
}

QString portOpenHelp(PortOpenFailure failure, const QString &port)
{
    switch (failure) {
    case PortOpenFailure::PermissionDenied:
        return QStringLiteral("Serial ports may be opened by the members of the \"dialout\" group. Join it with\n"
                             "    sudo usermod -aG dialout $USER\n"
                             "then log out and in again.");
    case PortOpenFailure::Busy: {
        QString help = QStringLiteral("Another program holds %1. Close it and try again.").arg(port);
        if (port.contains(QLatin1String("ttyACM")))
            help += QStringLiteral("\nModemManager often takes ttyACM devices as they are plugged in; stop it with\n"
                                   "    sudo systemctl stop ModemManager");
        return help;
    }
    case PortOpenFailure::Other:
        break;
    }
    return {};
}

QString portDevicePath(const QString &port)
{
    return port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

} // namespace aviary
