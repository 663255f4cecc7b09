#include "FirmwareSender.h"

#include "AtomicFile.h"

namespace aviary {
namespace {

const char kPleaseWait[] = "Please wait...";
const char kProceeding[] = "Updating firmware is proceed...";
const char kUpdateFailure[] = "Update failure";

} // namespace

FirmwareSender::FirmwareSender(ExchangeState &state, Transport &transport, ExchangeObserver &observer,
                               LengthOrder order)
    : state_(state), transport_(transport), observer_(observer), order_(order)
{
}

std::optional<QByteArray> FirmwareSender::readFile(const QString &path, QString *error)
{
    QByteArray data;
    if (!readFileWithin(path, kMaxFileBytes, &data, error))
        return std::nullopt;
    return data;
}

void FirmwareSender::load(const QByteArray &file)
{
    if (state_.FirmwareLoaded)
        end(FirmwareEnd::Cancelled);
    if (file.size() > kMaxFileBytes) {
        observer_.logLine(QStringLiteral("The firmware file is larger than %1").arg(byteLimitText(kMaxFileBytes)));
        return;
    }
    ++generation_;
    state_.FirmwareData = file;
    state_.FirmwareData.append('\0'); // the spare byte sent after the last block
    state_.FirmwareRemaining = int(file.size());
    state_.FirmwareCursor = 0;
    state_.FirmwareSent = 0;
    state_.FirmwareRunning = false;
    state_.FirmwareReady = false;
    closed_ = false;
    answeredToken_.clear();
    answeredAt_.invalidate();
    state_.FirmwareLoaded = true;
    observer_.logLine(QStringLiteral("Firmware file has been loaded"));
    observer_.logLine(QStringLiteral("Please connect and reset your hardware"));
}

int FirmwareSender::progressMaximum() const
{
    return state_.FirmwareLoaded ? int(state_.FirmwareData.size()) - 1 + 10 : 100;
}

void FirmwareSender::identified(const QByteArray &token)
{
    if (!state_.FirmwareLoaded)
        return;
    if (!token.isEmpty() && token == answeredToken_ && answeredAt_.isValid()
        && answeredAt_.elapsed() < kRepeatHoldoffMs)
        return;
    transport_.SendByte('A');
    answeredToken_ = token;
    answeredAt_.start();
}

void FirmwareSender::bootStarted()
{
    observer_.logLine(QString::fromLatin1(kPleaseWait));
    observer_.logLine(QString::fromLatin1(kProceeding));
    state_.FirmwareSent = 0;
    state_.FirmwareRunning = true;
    state_.FirmwareReady = true;
    state_.FirmwareCursor = 0;
    // A bootloader that starts over gets the whole file again.
    state_.FirmwareRemaining = state_.FirmwareLoaded ? int(state_.FirmwareData.size()) - 1 : 0;
}

void FirmwareSender::acknowledged() { state_.FirmwareReady = true; }

void FirmwareSender::refused(const QString &reasonLine)
{
    end(FirmwareEnd::Refused);
    fail(reasonLine);
}

void FirmwareSender::fail(const QString &reasonLine)
{
    observer_.logLine(reasonLine);
    observer_.logLine(QString::fromLatin1(kUpdateFailure));
    observer_.showMessage(QString::fromLatin1(kUpdateFailure), MessageKind::Error);
}

void FirmwareSender::deviceReset()
{
    // Devices also reset outside an update; only an armed one has something to end.
    if (!state_.FirmwareLoaded)
        return;
    if (state_.FirmwareRunning && state_.FirmwareRemaining == 0)
        finish(); // the Puffin's way of ending a complete transfer
    else
        end(FirmwareEnd::DeviceReset);
}

void FirmwareSender::finish()
{
    observer_.logLine(QStringLiteral("Firmware file has been sent"));
    end(FirmwareEnd::Completed);
}

int FirmwareSender::blockLength(int at) const
{
    const uint8_t first = uint8_t(state_.FirmwareData[at]);
    const uint8_t second = uint8_t(state_.FirmwareData[at + 1]);
    return order_ == LengthOrder::HighFirst ? (first << 8 | second) : (second << 8 | first);
}

bool FirmwareSender::step()
{
    if (!state_.FirmwareLoaded || !state_.FirmwareRunning || !state_.FirmwareReady)
        return true;
    if (closed_) {
        end(FirmwareEnd::Closed);
        return true;
    }
    const int fileSize = int(state_.FirmwareData.size()) - 1;
    const int cursor = state_.FirmwareCursor;
    const int remaining = state_.FirmwareRemaining;
    if (cursor < 0 || remaining < 0 || cursor + remaining != fileSize) {
        // The counters no longer describe the file: never read at a guess.
        end(FirmwareEnd::Damaged);
        fail(QStringLiteral("Update file is damaged, its blocks do not fit the file..."));
        return true;
    }
    if (remaining == 0) {
        // The device acknowledged the last block. The high-first bootloaders
        // expect the spare 0 byte as the end mark; the others end on their own.
        if (order_ == LengthOrder::HighFirst)
            transport_.SendByte(0);
        finish();
        return true;
    }
    const int length = remaining >= 2 ? blockLength(cursor) : -1;
    if (length < 0 || length > remaining - 2) {
        end(FirmwareEnd::Damaged);
        fail(QStringLiteral("Update file is damaged, a block runs past the end of the file..."));
        return true;
    }

    const unsigned generation = generation_;
    // A copy: a nested event loop during the send may end the update and free the file.
    const QByteArray block = state_.FirmwareData.mid(cursor + 2, length);
    state_.FirmwareCursor += 2;
    state_.FirmwareRemaining -= 2;
    inStep_ = true;
    transport_.SendByte(uint8_t(length >> 8));
    transport_.SendByte(uint8_t(length & 0xFF));
    if (length > 0)
        transport_.SendBytes(reinterpret_cast<const uint8_t *>(block.constData()), length);
    inStep_ = false;
    if (generation != generation_ || !state_.FirmwareLoaded)
        return true;

    for (int i = 0; i < length; ++i) {
        ++state_.FirmwareSent;
        ++state_.FirmwareCursor;
        --state_.FirmwareRemaining;
        if (closed_) {
            end(FirmwareEnd::Closed);
            return true;
        }
    }
    state_.FirmwareReady = false; // the next block waits for "ACK"
    observer_.firmwareProgress(state_.FirmwareSent);
    return true;
}

void FirmwareSender::windowClosed()
{
    closed_ = true;
    if (!inStep_ && state_.FirmwareLoaded)
        end(FirmwareEnd::Closed);
}

void FirmwareSender::end(FirmwareEnd reason)
{
    ++generation_;
    state_.FirmwareRunning = false;
    state_.FirmwareReady = false;
    observer_.logLine(QStringLiteral("Firmware file is closing"));
    state_.FirmwareData.clear();
    state_.FirmwareLoaded = false;
    state_.FirmwareCursor = 0;
    state_.FirmwareRemaining = 0;
    observer_.firmwareEnded(reason);
}

} // namespace aviary
