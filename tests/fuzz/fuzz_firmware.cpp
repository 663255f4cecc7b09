// The firmware file reader and the block sender, over the serial bootloaders
// and the USB one: a file of any bytes is read, armed and sent to a
// bootloader that answers every block. The update ends as complete exactly
// when the file's blocks fill it, the line then carries every block as the
// file holds it, and otherwise it ends as damaged, sending nothing past the
// file.
//
// Input: a selector byte (low bits: the model; bit 7: the file goes through
// the file system and the reader first), then the file.
#include "ConfigExchange.h"
#include "FuzzLine.h"
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

using namespace aviary;
using namespace aviary::fuzz;

namespace {

// The file as the reader gets it from the file system.
QByteArray readBack(const QByteArray &file)
{
    static const int fd = memfd_create("firmware", 0);
    check(fd >= 0, "a memory file opens");
    check(ftruncate(fd, 0) == 0 && pwrite(fd, file.constData(), size_t(file.size()), 0) == file.size(),
          "the file is stored");
    QString error;
    const auto read = FirmwareSender::readFile(QStringLiteral("/proc/self/fd/%1").arg(fd), &error);
    check(read.has_value(), "a small firmware file is read");
    return *read;
}

int lengthAt(const QByteArray &bytes, qsizetype at, LengthOrder order)
{
    const int first = uint8_t(bytes[at]), second = uint8_t(bytes[at + 1]);
    return order == LengthOrder::HighFirst ? (first << 8 | second) : (second << 8 | first);
}

// Whether the blocks fill the file exactly, read without the sender's code.
bool wellFormed(const QByteArray &file, LengthOrder order)
{
    qsizetype at = 0;
    while (at < file.size()) {
        if (file.size() - at < 2)
            return false;
        at += 2 + lengthAt(file, at, order);
    }
    return at == file.size();
}

// The file as the serial line carries it: every length high byte first.
QByteArray onSerialLine(const QByteArray &file, LengthOrder order)
{
    QByteArray out;
    for (qsizetype at = 0; at < file.size();) {
        const int length = lengthAt(file, at, order);
        out.append(char(length >> 8)).append(char(length & 0xFF)).append(file.mid(at + 2, length));
        at += 2 + length;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const Model model = anyModel(data[0] & 0x7F);
    const ExchangeProfile &profile = ExchangeProfile::forModel(model);
    const bool usb = model == Model::Finchv2;
    const QByteArray file = bytesOf(data + 1, size - 1);
    // The reader allocates for its whole limit at every read: costly, so not every run.
    if (data[0] & 0x80)
        check(readBack(file) == file, "the reader gives the file as stored");

    ExchangeState state;
    KeptLine line;
    KeptEvents events;
    ConfigExchange exchange(profile, state, line, events, QByteArray());
    FirmwareSender &sender = exchange.firmware();
    if (usb)
        sender.useUsb({[&](const QByteArray &b) { line.sent += b; return true; },
                       [](const QByteArray &) { return true; }, [] { return qint64(0); }});
    sender.load(file);
    const auto feed = [&](const QByteArray &text) {
        for (char c : text)
            exchange.ReceiveByte(uint8_t(c));
    };
    if (usb) {
        sender.identified();
        sender.step(); // "CON"
        sender.bootStarted();
    } else {
        feed(QByteArray("\r\n") + profile.tokens.front().text + "\r\n");
        check(line.sent == "A", "an armed update answers the bootloader");
        line.sent.clear();
        feed("BOOT\r\n");
    }
    for (qsizetype blocks = 0; sender.armed() && blocks <= file.size() / 2 + 1; ++blocks) {
        sender.step();
        if (usb)
            sender.acknowledged();
        else
            feed("ACK\r\n");
    }
    if (sender.armed())
        feed("\r\nRESET\r\n"); // the bootloaders that end the transfer themselves
    if (sender.armed())
        sender.step();

    check(!sender.armed(), "every update ends");
    check(events.ended.has_value(), "the end of an update is told");
    const LengthOrder order = profile.firmwareLengthOrder;
    if (wellFormed(file, order)) {
        check(*events.ended == FirmwareEnd::Completed, "a well-formed file is sent whole");
        QByteArray expected = usb ? file : onSerialLine(file, order);
        if (!usb && order == LengthOrder::HighFirst)
            expected.append('\0'); // the end mark
        check(line.sent == expected, "the line carries the file's blocks");
    } else {
        check(*events.ended == FirmwareEnd::Damaged, "a file whose blocks do not fill it is refused as damaged");
        check(line.sent.size() <= file.size(), "a damaged file sends nothing past its end");
    }
    return 0;
}
