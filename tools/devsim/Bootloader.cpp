/*
 * Plays a device's bootloader on the simulated line. start() resets the transfer and sends the
 * token on a timer until the program answers "A" or the window runs out. feed() then takes the
 * program's bytes one at a time: a two-byte big-endian block length, then that many data bytes.
 * Each block is answered through answer() with ACK, RESET, CRCERROR or UNKNOWNCOMMAND. Three
 * timers drive the rest: one repeats the token, one gives up on the announcing, and one ends a
 * transfer whose line goes quiet. Every ending passes through stop(), which emits firmwareReceived
 * only when a transfer was under way; endTransfer() adds finished after it.
 */
#include "Bootloader.h"

#include "LineWriter.h"
#include "Log.h"
#include "Pty.h"

namespace aviary::devsim {

Bootloader::Bootloader(const Settings &settings, LineWriter &writer, Pty &pty, QObject *parent)
    : QObject(parent), settings_(settings), writer_(writer), pty_(pty)
{
    announceTimer_.setInterval(kAnnounceIntervalMs);
    connect(&announceTimer_, &QTimer::timeout, this, &Bootloader::announce);
    windowTimer_.setSingleShot(true);
    connect(&windowTimer_, &QTimer::timeout, this, &Bootloader::windowClosed);
    quietTimer_.setSingleShot(true);
    connect(&quietTimer_, &QTimer::timeout, this, &Bootloader::lineQuiet);
}

void Bootloader::start()
{
    // stop() runs first, so restarting mid-transfer still emits the data gathered so far and logs
    // ignored bytes before the counters are cleared.
    stop();
    state_ = State::Announcing;
    firmware_.clear();
    blockNumber_ = 0;
    acceptedBlocks_ = 0;
    fileBytes_ = 0;
    logLine(QStringLiteral("reset: bootloader announces \"%1\"").arg(QString::fromLatin1(settings_.token)));
    // The first token goes out at once; the timer only repeats it.
    announce();
    announceTimer_.start();
    // A window of 0 or less never closes, so announcing goes on until an "A" arrives or stop() is
    // called.
    if (settings_.windowMs > 0)
        windowTimer_.start(settings_.windowMs);
}

void Bootloader::reportIgnored()
{
    if (!ignored_.isEmpty())
        logLine(QStringLiteral("bootloader ignored %1 byte(s) while waiting for \"A\": %2")
                    .arg(ignored_.size())
                    .arg(escapeBytes(ignored_)));
    ignored_.clear();
}

void Bootloader::stop()
{
    reportIgnored();
    announceTimer_.stop();
    windowTimer_.stop();
    quietTimer_.stop();
    // This is read before state_ is reset. Idle or Announcing means no length byte has been taken
    // yet, so there is nothing to emit.
    const bool transferring = state_ != State::Idle && state_ != State::Announcing;
    state_ = State::Idle;
    if (transferring)
        emit firmwareReceived(firmware_);
}

void Bootloader::announce()
{
    // Announcements nobody read (the port was closed) are lost, as on a real
    // line; otherwise a program opening the port late would hear a backlog
    // and answer every one of them.
    if (pty_.unreadBySlave() > 0)
        pty_.dropUnread();
    // Bytes from the program still wait to be taken in when this process was
    // not run for a while: on a real line they would have arrived, and an
    // "A" among them would have ended the announcing. Announcing now would
    // have the program answer again after "BOOT", as a length byte.
    if (pty_.unreadByMaster() > 0)
        return;
    writer_.sendToken(settings_.token);
}

void Bootloader::windowClosed()
{
    // A timeout that fires after an "A" has moved the state on must not end the transfer.
    if (state_ != State::Announcing)
        return;
    announceTimer_.stop();
    state_ = State::Idle;
    reportIgnored();
    logLine(QStringLiteral("bootloader was not answered; the application starts"));
    emit finished();
}

void Bootloader::feed(char byte)
{
    const auto b = uint8_t(byte);
    switch (state_) {
    case State::Idle:
        break;
    case State::Announcing:
        // Bytes other than "A" are kept so that reportIgnored() can log them once announcing ends.
        if (b != 'A') {
            ignored_ += byte;
            break;
        }
        announceTimer_.stop();
        windowTimer_.stop();
        reportIgnored();
        answer("BOOT");
        state_ = State::LengthHigh;
        break;
    case State::LengthHigh:
        lengthHigh_ = b;
        state_ = State::LengthLow;
        // The program sends a single spare 0 byte after the last block; with
        // the size known the transfer is over at once, otherwise after quiet.
        if (b == 0 && settings_.firmwareSize > 0 && fileBytes_ >= settings_.firmwareSize)
            endTransfer(QStringLiteral("end byte"));
        else
            quietTimer_.start(kEndQuietMs);
        break;
    case State::LengthLow:
        quietTimer_.stop();
        // The length is big-endian: a high byte of 0x01 and a low byte of 0x00 give 256.
        blockLength_ = lengthHigh_ << 8 | b;
        lengthComplete();
        break;
    case State::Data:
        block_ += byte;
        // Each data byte restarts the block timeout, so only a gap longer than blockTimeoutMs
        // stalls the block.
        if (block_.size() < blockLength_) {
            quietTimer_.start(settings_.blockTimeoutMs);
            break;
        }
        quietTimer_.stop();
        blockComplete();
        break;
    }
}

void Bootloader::lengthComplete()
{
    ++blockNumber_;
    block_.clear();
    // An empty block ends the transfer with RESET when resetEndsTransfer is set. Otherwise it is
    // handled as a block of zero bytes and answered as any other.
    if (blockLength_ == 0 && settings_.resetEndsTransfer) {
        answer("RESET");
        endTransfer(QStringLiteral("empty block"));
        return;
    }
    if (blockLength_ == 0) {
        blockComplete();
        return;
    }
    state_ = State::Data;
    quietTimer_.start(settings_.blockTimeoutMs);
}

void Bootloader::blockComplete()
{
    // The count includes each block's two length bytes. After blocks of 256 and 100 bytes,
    // fileBytes_ is 258 + 102 = 360, and that total is compared with firmwareSize.
    const int fileBytesAfter = fileBytes_ + 2 + blockLength_;
    logVerbose(QStringLiteral("firmware block %1: %2 bytes").arg(blockNumber_).arg(blockLength_));
    // The refusals are checked before block_ is appended, so a refused block never reaches
    // firmware_.
    if (blockNumber_ == settings_.crcErrorBlock) {
        answer("CRCERROR");
        endTransfer(QStringLiteral("refused block %1 with CRCERROR").arg(blockNumber_));
        return;
    }
    const bool overrun = settings_.firmwareSize > 0 && fileBytesAfter > settings_.firmwareSize;
    if (overrun)
        logLine(QStringLiteral("firmware block %1 of %2 bytes runs past the expected %3 bytes")
                    .arg(blockNumber_)
                    .arg(blockLength_)
                    .arg(settings_.firmwareSize));
    if (overrun || blockNumber_ == settings_.unknownCommandBlock) {
        answer("UNKNOWNCOMMAND");
        endTransfer(QStringLiteral("refused block %1 with UNKNOWNCOMMAND").arg(blockNumber_));
        return;
    }
    firmware_ += block_;
    fileBytes_ = fileBytesAfter;
    ++acceptedBlocks_;
    // With a known size, the block that reaches it is answered RESET instead of ACK. The spare 0
    // byte that follows then meets the Idle state.
    if (settings_.resetEndsTransfer && settings_.firmwareSize > 0 && fileBytes_ >= settings_.firmwareSize) {
        answer("RESET");
        endTransfer(QStringLiteral("last block"));
        return;
    }
    answer("ACK");
    state_ = State::LengthHigh;
}

void Bootloader::lineQuiet()
{
    // Quiet after a single length byte is taken as the program's spare end byte. A nonzero one is
    // logged because it looks like the start of a block. In any other state the timeout does
    // nothing.
    if (state_ == State::LengthLow) {
        if (lengthHigh_ != 0)
            logLine(QStringLiteral("lone length byte 0x%1 after block %2").arg(lengthHigh_, 2, 16, QChar('0')).arg(blockNumber_));
        if (settings_.resetEndsTransfer)
            answer("RESET");
        endTransfer(QStringLiteral("end byte"));
    } else if (state_ == State::Data) {
        logLine(QStringLiteral("firmware block %1 stalled after %2 of %3 bytes")
                    .arg(blockNumber_)
                    .arg(block_.size())
                    .arg(blockLength_));
        endTransfer(QStringLiteral("stalled block"));
    }
}

void Bootloader::answer(const QByteArray &token)
{
    logVerbose(QStringLiteral("bootloader answers %1").arg(QString::fromLatin1(token)));
    if (token == "ACK")
        writer_.sendAck(token); // the one answer a fault may cut short
    else
        writer_.sendToken(token);
}

void Bootloader::endTransfer(const QString &how)
{
    logLine(QStringLiteral("firmware transfer ended (%1): %2 block(s) accepted, %3 data bytes")
                .arg(how)
                .arg(acceptedBlocks_)
                .arg(firmware_.size()));
    // The state is still a transfer state here, so stop() emits firmwareReceived before finished
    // is emitted.
    stop();
    emit finished();
}

} // namespace aviary::devsim
