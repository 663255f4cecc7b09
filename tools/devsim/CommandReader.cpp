/*
 * Splits the bytes heard while the application runs into terminal commands, write frames and clock
 * records. In the Terminal state bytes gather in pending_ and are matched by suffix against a
 * fixed table; a match emits a signal or moves to PartSelector, Frame or ClockRecord. In the last
 * two, frame_ collects bytes up to frameSize_, then a signal fires and the reader returns to
 * Terminal. frameTimer_ aborts a selector or frame when the line goes still, quietTimer_ reports
 * unmatched terminal bytes, and reset() drops anything half heard.
 */
#include "CommandReader.h"

#include "DeviceClock.h"

#include <algorithm>
#include <array>

namespace aviary::devsim {
namespace {

enum class Command { Read, Exit, Announcement, SetClock, GetClock };

struct CommandText {
    QByteArray text;
    Command command;
};

const std::array<CommandText, 5> &commands()
{
    // A command matches wherever it ends, whatever came before it; no text here is a suffix of
    // another, so at most one can match a given byte.
    static const std::array<CommandText, 5> list = {{
        {"\n\rReadDevice\n\r", Command::Read},
        {"\n\rexit\n\r", Command::Exit},
        {"\n\rCFGDATA", Command::Announcement},
        {"\rSetTimer", Command::SetClock},
        {"\rGetTimer", Command::GetClock},
    }};
    return list;
}

constexpr int kQuietMs = 250;
// 14 is the length of "\n\rReadDevice\n\r", the longest text above, so trimming pending_ down to
// its last 14 bytes never cuts a command that is still arriving.
constexpr int kPendingLimit = 256;
constexpr int kLongestCommand = 14;

} // namespace

CommandReader::CommandReader(WriteForm writeForm, int frameTimeoutMs, QObject *parent)
    : QObject(parent), writeForm_(writeForm)
{
    // Single-shot: it fires once after the line has been still for frameTimeoutMs inside a
    // selector or frame.
    frameTimer_.setSingleShot(true);
    frameTimer_.setInterval(frameTimeoutMs);
    connect(&frameTimer_, &QTimer::timeout, this, &CommandReader::timedOut);
    quietTimer_.setSingleShot(true);
    quietTimer_.setInterval(kQuietMs);
    connect(&quietTimer_, &QTimer::timeout, this, &CommandReader::flushIgnored);
}

void CommandReader::reset()
{
    state_ = State::Terminal;
    pending_.clear();
    frame_.clear();
    frameTimer_.stop();
    quietTimer_.stop();
}

void CommandReader::feed(char byte)
{
    switch (state_) {
    case State::Terminal:
        // Every byte is appended before matching, so a command split across several reads still
        // matches on its last byte.
        pending_ += byte;
        matchCommand();
        break;
    case State::PartSelector:
        selectPart(uint8_t(byte));
        break;
    case State::Frame:
    case State::ClockRecord:
        frame_ += byte;
        // Restarted on each byte, so the timeout bounds the gap between bytes, not the time the
        // whole frame takes.
        frameTimer_.start();
        if (frame_.size() < frameSize_)
            break;
        frameTimer_.stop();
        state_ = State::Terminal;
        // A framePart_ of -1 is set only for a clock record, which goes to clockSetRequested
        // instead of frameReceived.
        if (framePart_ < 0)
            emit clockSetRequested(frame_);
        else
            emit frameReceived(framePart_, frame_);
        frame_.clear();
        break;
    }
}

void CommandReader::matchCommand()
{
    for (const CommandText &c : commands()) {
        if (!pending_.endsWith(c.text))
            continue;
        // Only the command is removed; any bytes heard before it stay in pending_ and are reported
        // as ignored before the command acts.
        pending_.chop(c.text.size());
        flushIgnored();
        switch (c.command) {
        case Command::Read: emit readRequested(); break;
        case Command::Exit: emit exitRequested(); break;
        case Command::GetClock: emit clockRequested(); break;
        // "SetTimer" is followed by a binary clock record of DeviceClock::kRecordSize bytes, read
        // like a frame with part -1.
        case Command::SetClock: startFrame(-1, DeviceClock::kRecordSize); break;
        case Command::Announcement: announcementHeard(); break;
        }
        return;
    }
    // Example: after 257 bytes with no match, the first 243 are reported and the last 14 are kept.
    if (pending_.size() > kPendingLimit) {
        const QByteArray head = pending_.left(pending_.size() - kLongestCommand);
        pending_.remove(0, head.size());
        emit ignored(head);
    }
    // Restarted on every unmatched byte, so leftovers are reported only once the line has been
    // quiet for kQuietMs.
    quietTimer_.start();
}

void CommandReader::announcementHeard()
{
    switch (writeForm_) {
    case WriteForm::None: emit writeRefused(QStringLiteral("this device has no configuration")); break;
    // Single and Sealed writes take one frame at once, in part 0, with no part byte; the two forms
    // differ only in frame size.
    case WriteForm::Single: startFrame(0, kPartFrameSize); break;
    case WriteForm::Sealed: startFrame(0, kSealedFrameSize); break;
    case WriteForm::TwoParts:
    case WriteForm::ThreeParts:
        state_ = State::PartSelector;
        // The timer bounds the wait for the part byte; if it fires, timedOut refuses the write.
        frameTimer_.start();
        break;
    }
}

void CommandReader::selectPart(uint8_t selector)
{
    frameTimer_.stop();
    state_ = State::Terminal;
    // Plover and Heron3 announce parts as the digits '1' and '2'; Osprey as
    // the binary bytes 0x02..0x04.
    int part = 0;
    // Example: '2' on a TwoParts device gives part 2, and 0x04 on a ThreeParts device gives part
    // 3; any other byte leaves 0 and the write is refused.
    if (writeForm_ == WriteForm::TwoParts && (selector == '1' || selector == '2'))
        part = selector - '0';
    else if (writeForm_ == WriteForm::ThreeParts && selector >= 0x02 && selector <= 0x04)
        part = selector - 0x01;
    if (part == 0) {
        emit writeRefused(QStringLiteral("unknown part byte 0x%1 after \"CFGDATA\"").arg(selector, 2, 16, QChar('0')));
        return;
    }
    startFrame(part, kPartFrameSize);
}

void CommandReader::startFrame(int part, int size)
{
    state_ = part < 0 ? State::ClockRecord : State::Frame;
    framePart_ = part;
    frameSize_ = size;
    frame_.clear();
    frameTimer_.start();
    // A single-frame write, part 0, is announced as part 1; clock records announce nothing.
    if (part >= 0)
        emit partAnnounced(std::max(part, 1));
}

void CommandReader::timedOut()
{
    // The old state is kept so the right complaint goes out after the state has already gone back
    // to Terminal.
    const State was = state_;
    state_ = State::Terminal;
    const int received = int(frame_.size());
    frame_.clear();
    if (was == State::Frame || was == State::ClockRecord)
        emit frameIncomplete(framePart_, received, frameSize_);
    else if (was == State::PartSelector)
        emit writeRefused(QStringLiteral("no part byte after \"CFGDATA\""));
}

void CommandReader::flushIgnored()
{
    // Stopped here as well because a matched command also flushes, and a timer left running would
    // fire on an empty buffer.
    quietTimer_.stop();
    if (pending_.isEmpty())
        return;
    const QByteArray bytes = pending_;
    pending_.clear();
    emit ignored(bytes);
}

} // namespace aviary::devsim
