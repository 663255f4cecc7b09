/*
 * Turns a failed serial open into advice for the user. The Qt error, together with whether the
 * user may read and write the device file, picks a failure kind. That kind picks one of the texts
 * defined above, with the port's name filled in for the busy case.
 */
#include "PortOpenHelp.h"

#include "ProgramText.h"

namespace aviary {

namespace {
const ProgramText kJoinDialout("PortHelpJoinDialout",
                               "Serial ports may be opened by the members of the \"dialout\" group. Join it with\n"
                               "    sudo usermod -aG dialout $USER\n"
                               "then log out and in again.");
const ProgramText kPortBusy("PortHelpBusy", "Another program holds %1. Close it and try again.");
const ProgramText kModemManager("PortHelpModemManager",
                                "ModemManager often takes ttyACM devices as they are plugged in; stop it with\n"
                                "    sudo systemctl stop ModemManager");
} // namespace

// A permission error while the user holds read and write access to the file counts as Busy, since
// the access rights cannot then be the cause; every other error is Other.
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
        return kJoinDialout;
    case PortOpenFailure::Busy: {
        QString help = kPortBusy.arg(port);
        // The ModemManager hint is added only for names containing "ttyACM", such as "ttyACM0" or
        // "/dev/ttyACM0", on its own line after the busy text.
        if (port.contains(QLatin1String("ttyACM")))
            help += QLatin1Char('\n') + kModemManager.text();
        return help;
    }
    case PortOpenFailure::Other:
        break;
    }
    // Other, and any value outside the enum, ends here with an empty string, which means no help.
    return {};
}

QString portDevicePath(const QString &port)
{
    // "ttyUSB0" becomes "/dev/ttyUSB0", while "/dev/pts/3" is already a path and stays as it is.
    return port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

} // namespace aviary
