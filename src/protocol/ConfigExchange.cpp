/*
 * Runs one model's side of the serial exchange. ReceiveByte gives each byte to image collection,
 * version capture, MAC and clock capture and token recognition, and each step sees every byte.
 * Recognised tokens drive the firmware sender, the write's acknowledgement and the observer's
 * timers, progress bar and messages. writeImage sends every part in one go and keeps when each
 * left the line, so configOk can set aside a "CfgOK" heard before the last part was out and
 * abandonWrite can say what the device may hold. configOk also records each answer's time under a
 * mutex, and a write thread reads these through acknowledgementSince until clearWriteFlags empties
 * them.
 */
#include "ConfigExchange.h"

#include "Codec.h"
#include "ExchangeTexts.h"
#include "ImageFrame.h"
#include "ImageKeys.h"
#include "TokenRecogniser.h"
#include "WriteEnd.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace aviary {
namespace {

const ProgramText kMissingKey("ImageKeyMissingFrom", "The image key for %1 is missing from %2");
const ProgramText kConfigurationWasReceived("ConfigurationWasReceived", "Configuration was received");
const ProgramText kInvalidData("InvalidData", "Invalid Data");
const ProgramText kCrcError("UpdateFileCrcError", "Update file is damaged, CRC ERROR...");
const ProgramText kUnknownCommand("UpdateFileUnknownCommand", "Update file is damaged, Unknown Command...");
const ProgramText kWriteErrorLog("WriteErrorLog", "Write ERROR...");
const ProgramText kWriteErrorBox("WriteErrorBox", "Write ERROR");

QString missingKeyLine(Model model)
{
    return kMissingKey.arg(modelId(model), ImageKeys::installedPath());
}

} // namespace

ConfigExchange::ConfigExchange(const ExchangeProfile &profile, ExchangeState &state, Transport &transport,
                               ExchangeObserver &observer, const QByteArray &key)
    : profile_(profile), state_(state), transport_(transport), observer_(observer), key_(key),
      firmware_(state, transport, observer, profile.firmwareLengthOrder),
      frame_(profile.frame.frameSize(), '\0')
{
}

// A key of the wrong length is not refused here; writeImage refuses it and logs the missing key.
ConfigExchange::ConfigExchange(Model model, ExchangeState &state, Transport &transport, ExchangeObserver &observer)
    : ConfigExchange(ExchangeProfile::forModel(model), state, transport, observer,
                     ImageKeys::installed().keyFor(model))
{
}

bool ConfigExchange::ReceiveByte(uint8_t byte)
{
    collectImage(byte);
    captureVersion(byte);
    captureBinary(byte);
    if (const TokenRule *rule = TokenRecogniser::feed(state_, byte, profile_.tokens))
        perform(*rule);
    return true;
}

void ConfigExchange::collectImage(uint8_t byte)
{
    if (!state_.ReceivingImage)
        return;
    const int size = int(frame_.size());
    // ImageByteCount indexes frame_: with a frame of N bytes only 0 to N-1 are valid, and a count
    // from an earlier frame can lie outside that range.
    if (state_.ImageByteCount < 0 || state_.ImageByteCount >= size) {
        // Left over from another model's frame, or this model collects no
        // image: there is nowhere to put the byte, and a set flag would keep
        // the log pane frozen.
        state_.ReceivingImage = false;
        return;
    }
    frame_[state_.ImageByteCount++] = char(byte);
    // Every byte except the last restarts the response timer, so the timeout measures silence
    // between bytes rather than the whole frame.
    observer_.imageProgress(state_.ImageByteCount, size);
    if (state_.ImageByteCount == size)
        completeFrame();
    else
        observer_.restartResponseTimer();
}

void ConfigExchange::completeFrame()
{
    observer_.closeProgress();
    observer_.stopResponseTimer();
    state_.ReceivingImage = false;
    const QString received = kConfigurationWasReceived;
    if (profile_.logReceivedBeforeChecks)
        observer_.logLine(received);
    // Only a MissingKey failure adds a log line; every other failure shows just "Invalid Data".
    const ImageFrame::Result result = ImageFrame::unpack(profile_.frame, key_, frame_);
    if (result.ok()) {
        observer_.imageReceived(result.image);
        observer_.showMessage(received, MessageKind::Information);
    } else {
        if (result.failure == ImageFrame::Failure::MissingKey)
            observer_.logLine(missingKeyLine(profile_.model));
        observer_.showMessage(kInvalidData, MessageKind::Error);
        observer_.imageRejected();
    }
    // The port-closing timer starts whether the frame was accepted or not.
    observer_.startPortCloseTimer();
}

void ConfigExchange::captureVersion(uint8_t byte)
{
    if (!versionActive_)
        return;
    // Only printable ASCII above space is kept, up to kVersionCapacity characters. The first other
    // byte, or any byte once the buffer is full, ends the capture without being stored; for
    // example, "V1.2\r" reports "V1.2".
    if (byte > 0x20 && byte < 0x80 && versionLength_ < kVersionCapacity) {
        version_[versionLength_++] = char(byte);
        return;
    }
    versionActive_ = false;
    observer_.versionReceived(QString::fromLatin1(version_.data(), versionLength_));
}

void ConfigExchange::captureBinary(uint8_t byte)
{
    if (const auto mac = macCapture_.feed(byte))
        observer_.macReceived(*mac);
    // A completed clock reply also stops the clock reply timer and starts the port-closing timer.
    if (const auto record = clockCapture_.feed(byte)) {
        observer_.clockReceived(*record);
        observer_.stopClockTimer();
        observer_.startPortCloseTimer();
    }
}

void ConfigExchange::perform(const TokenRule &rule)
{
    switch (rule.action) {
    case TokenAction::Identification:
        firmware_.identified(QByteArray(rule.text));
        for (const QString &line : profile_.identificationLog)
            observer_.logLine(ProgramText::inLanguage(line));
        break;
    case TokenAction::Boot:
        firmware_.bootStarted();
        break;
    case TokenAction::Ack:
        firmware_.acknowledged();
        break;
    case TokenAction::CrcError:
        firmware_.refused(kCrcError);
        break;
    case TokenAction::UnknownCommand:
        firmware_.refused(kUnknownCommand);
        break;
    case TokenAction::Reset:
        firmware_.deviceReset();
        break;
    case TokenAction::ConfigDataSend:
        // A model without an image only logs the announcement: setting
        // ReceivingImage would freeze the log pane with nothing to clear it.
        if (profile_.frame.parts > 0) {
            // Counting restarts from 0 at every announcement, so a frame half collected is
            // overwritten.
            state_.ImageByteCount = 0;
            state_.ReceivingImage = true;
            observer_.restartResponseTimer();
            observer_.imageProgress(0, int(frame_.size()));
        }
        observer_.logLine(ProgramText::inLanguage(profile_.receivingLog));
        break;
    case TokenAction::ConfigOk:
        configOk();
        break;
    case TokenAction::WriteError:
        pendingWrite_.reset(); // "Write ERROR..." says how it ended
        observer_.closeProgress();
        observer_.stopResponseTimer();
        // Known before the box opens: a write thread waiting for the answer
        // must not take a box left open for silence.
        writeFailed_ = true;
        observer_.writeFailed();
        observer_.logLine(kWriteErrorLog);
        observer_.showMessage(kWriteErrorBox, MessageKind::Error);
        break;
    case TokenAction::VersionId:
        // A repeated VersionId during a capture does not restart it, so the characters already
        // kept stay.
        if (!versionActive_) {
            versionLength_ = 0;
            versionActive_ = true;
        }
        break;
    case TokenAction::MacSend:
        macCapture_.start();
        break;
    case TokenAction::SystemTime:
        clockCapture_.start();
        break;
    }
}

void ConfigExchange::configOk()
{
    const uint32_t heardAt = transport_.nowMs();
    if (profile_.configOk == ConfigOkStyle::Complete) {
        // Under Complete, a "CfgOK" heard before the pending write's last part reached the line is
        // only reported through answerIgnored. It neither ends the write nor counts for a write
        // thread.
        if (pendingWrite_ && !AtOrAfter(heardAt, pendingWrite_->sentBy.back())) {
            observer_.answerIgnored(earlyAnswerLine(0));
            return;
        }
        pendingWrite_.reset();
    }
    {
        // Every style records the time, so a write thread polling acknowledgementSince sees the
        // answer as well.
        std::lock_guard lock(acknowledgementsMutex_);
        acknowledgedAt_.push_back(heardAt);
    }
    writeAcknowledged_ = true;
    observer_.writeAcknowledged();
    if (profile_.configOk == ConfigOkStyle::Complete) {
        observer_.closeProgress();
        observer_.stopResponseTimer();
        observer_.showMessage(ExchangeTexts::kConfigurationWasSent, MessageKind::Information);
        observer_.startPortCloseTimer();
    } else if (profile_.configOk == ConfigOkStyle::AcknowledgeStopTimer) {
        observer_.stopResponseTimer();
    }
}

ConfigExchange::Acknowledgement ConfigExchange::acknowledgementSince(uint32_t sentByMs)
{
    Acknowledgement result;
    std::lock_guard lock(acknowledgementsMutex_);
    int early = 0;
    // The times are in the order heard, so the first one at or after sentByMs is the answer. For
    // example, times 100, 250 and 400 with sentByMs 300 give received and early 2.
    for (uint32_t at : acknowledgedAt_) {
        if (AtOrAfter(at, sentByMs)) {
            result.received = true;
            break;
        }
        ++early;
    }
    result.early = std::max(0, early - earlyTold_);
    // earlyTold_ only grows until clearWriteFlags, so each early answer is reported at most once.
    // A second call with the same times reports early 0.
    earlyTold_ = std::max(earlyTold_, early);
    return result;
}

void ConfigExchange::send(const QByteArray &bytes)
{
    transport_.SendBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

void ConfigExchange::sendReadRequest()
{
    // These waits block the calling thread.
    transport_.WaitMs(50);
    send(QByteArrayLiteral("\n\rReadDevice\n\r"));
    transport_.WaitMs(100);
    if (profile_.readStartsResponseTimer)
        observer_.startResponseTimer(profile_.responseTimeoutMs);
}

bool ConfigExchange::writeImage(QByteArray plainImage)
{
    if (!profile_.write || profile_.frame.parts <= 0)
        return false;
    if (key_.size() != ImageKeys::kKeyLength) {
        observer_.logLine(missingKeyLine(profile_.model));
        return false;
    }
    const WriteFormat &write = *profile_.write;
    const FrameFormat &format = profile_.frame;
    constexpr int partSize = FrameFormat::kPartSize;
    constexpr int frameSize = partSize + FrameFormat::kChecksumSize;

    // Each part is scrambled in place and its checksum written right after
    // it, so a following part carries that checksum in its first two bytes.
    QByteArray buffer(format.imageSize() + FrameFormat::kChecksumSize, '\0');
    std::memcpy(buffer.data(), plainImage.constData(), std::min<qsizetype>(plainImage.size(), format.imageSize()));
    // The image checksum is stored before any scrambling, so it is scrambled with the part that
    // holds it.
    if (format.imageChecksum)
        ImageFrame::storeImageChecksum(buffer);

    observer_.openProgress(write.progressMaximum);
    PendingWrite pending;
    pending.parts = format.parts;
    for (int part = 0; part < format.parts; ++part) {
        // Part p is sent, together with the CRC written right after it, before part p+1 is
        // scrambled. That CRC therefore goes out as the last two bytes of part p's frame.
        auto *data = reinterpret_cast<uint8_t *>(buffer.data()) + part * partSize;
        ScrambleImage(data, partSize, key_.constData(), int(key_.size()));
        ImageFrame::writeLe16(buffer.data() + (part + 1) * partSize, Crc16(data, partSize));
        const unsigned failures = transport_.sendFailures();
        // The terminal exit command is sent only once, before the first part.
        if (part == 0 && write.leaveTerminal)
            send(QByteArrayLiteral("\n\rexit\n\r"));
        // The announcements and waitAfterPartMs lists are indexed by part, so each needs at least
        // `parts` entries.
        send(write.announcements.at(part));
        transport_.WaitMs(write.waitBeforeFrameMs);
        transport_.SendBytes(data, frameSize);
        // These per-part times and send results are what abandonWrite later uses to count the
        // parts that reached the line.
        pending.sentBy.push_back(transport_.sentByMs());
        pending.handedOver.push_back(transport_.sendFailures() == failures);
        transport_.WaitMs(write.waitAfterPartMs.at(part));
    }
    // Answers heard while this thread was busy sending were heard early.
    pendingWrite_ = std::move(pending);
    // The response timer starts only after every part is out.
    observer_.startResponseTimer(profile_.responseTimeoutMs);
    if (write.waitAfterTimerMs > 0)
        transport_.WaitMs(write.waitAfterTimerMs);
    return true;
}

bool ConfigExchange::sendClockSet(const QByteArray &record, ClockSetting setting)
{
    if (!profile_.hasClock() || record.size() != ClockRecord::kSize)
        return false;
    transport_.WaitMs(kClockPortSettleMs);
    send(clockcommand::set(record));
    if (setting == ClockSetting::ReadBack)
        return sendClockRead();
    observer_.startPortCloseTimer();
    return true;
}

bool ConfigExchange::sendClockRead()
{
    if (!profile_.hasClock())
        return false;
    transport_.WaitMs(kClockPortSettleMs);
    send(clockcommand::get());
    observer_.startClockTimer(kClockReplyTimeoutMs);
    return true;
}

void ConfigExchange::clockTimeout()
{
    observer_.stopClockTimer();
    observer_.closePort();
}

QString ConfigExchange::abandonWrite()
{
    if (!pendingWrite_)
        return {};
    // The pending write is taken out first, so a later call or a late "CfgOK" finds nothing
    // pending.
    const PendingWrite pending = *std::exchange(pendingWrite_, std::nullopt);
    WriteEnd end;
    end.parts = pending.parts;
    // The device answers the parts once, after the last: any of them may have been kept.
    for (int part = 0; part < pending.parts; ++part) {
        if (!pending.handedOver[part] || !reachedLine(transport_, pending.sentBy[part]))
            break;
        end.sent = part + 1;
    }
    return end.line();
}

void ConfigExchange::responseTimeout()
{
    // Told before the line is closed, which would count as losing it.
    const QString writeEnd = abandonWrite();
    observer_.stopResponseTimer();
    observer_.closePort();
    // The write's end line goes out only when a write was actually pending.
    if (!writeEnd.isEmpty())
        observer_.writeEnded(writeEnd);
    observer_.showMessage(ExchangeTexts::kDeviceNotResponding, MessageKind::Error);
    observer_.closeProgress();
}

void ConfigExchange::clearWriteFlags()
{
    // The atomic flags are cleared without the lock, while the answer times and earlyTold_ share
    // the mutex with the readers of acknowledgementSince.
    writeAcknowledged_ = false;
    writeFailed_ = false;
    std::lock_guard lock(acknowledgementsMutex_);
    acknowledgedAt_.clear();
    earlyTold_ = 0;
}

} // namespace aviary
