/*
 * Ties the simulated device together: bytes read from the pty master go to the Bootloader while it
 * is active, else to the CommandReader, whose signals lead to the answer methods here. These reply
 * through the LineWriter and store accepted images in DeviceState. With a read baud set, the
 * notifier is paused and paceLine takes in only what a UART at that rate would have received by
 * now, with the help of the batches in seen_. Faults from Options are applied along the way:
 * hang-ups, cut or corrupted read frames, and missing, early, late or repeated write answers.
 */
#include "Device.h"

#include "DeviceState.h"
#include "Log.h"
#include "Pty.h"
#include "WireForms.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace aviary::devsim {
namespace {

// A given seed makes the random fault choices repeat from run to run; a drawn one is logged only
// when noiseMax or chunkMax is set, so that run can be repeated.
quint32 chooseSeed(const Options &options)
{
    if (options.seed)
        return *options.seed;
    const quint32 seed = std::random_device {}();
    const Faults &f = options.faults;
    if (f.noiseMax > 0 || f.chunkMax > 0)
        logLine(QStringLiteral("random seed %1 (repeat a run with --seed %1)").arg(seed));
    return seed;
}

Bootloader::Settings bootSettings(const Options &options, const DeviceTraits &traits)
{
    Bootloader::Settings s;
    // An empty token in the options keeps the model's own.
    s.token = options.bootToken.isEmpty() ? traits.bootToken : options.bootToken;
    s.resetEndsTransfer = traits.resetEndsTransfer;
    s.firmwareSize = options.firmwareSize;
    // Seconds become milliseconds: a window of 5 seconds gives 5000.
    s.windowMs = int(options.bootWindowSeconds * 1000);
    s.blockTimeoutMs = options.frameTimeoutMs;
    s.crcErrorBlock = options.faults.crcErrorBlock;
    s.unknownCommandBlock = options.faults.unknownCommandBlock;
    return s;
}

// Inclusive on both ends; fault part numbers are tested against the parts first..last a write
// covered, e.g. within(2, 1, 2) is true for a two-part write.
bool within(int part, int first, int last) { return part >= first && part <= last; }

} // namespace

Device::Device(const Options &options, const QByteArray &key, Pty &pty, DeviceState &state, QObject *parent)
    : QObject(parent),
      options_(options),
      traits_(traitsFor(options.model)),
      key_(key),
      pty_(pty),
      state_(state),
      random_(chooseSeed(options)),
      writer_(pty, options.faults, random_, this),
      reader_(traits_.writeForm, options.frameTimeoutMs, this)
{
    // Only models with a boot token have a serial bootloader; for the others bootloader_ stays
    // null and reset() only logs.
    if (!traits_.bootToken.isEmpty()) {
        bootloader_ = new Bootloader(bootSettings(options, traits_), writer_, pty_, this);
        // Each transfer that ends replaces the stored firmware.
        connect(bootloader_, &Bootloader::firmwareReceived, this, [this](const QByteArray &fw) { state_.storeFirmware(fw); });
    }
    connect(&writer_, &LineWriter::hangUpDue, this, &Device::hangUp);
    connect(&reader_, &CommandReader::readRequested, this, &Device::answerRead);
    connect(&reader_, &CommandReader::exitRequested, this, [] { logVerbose(QStringLiteral("heard exit")); });
    connect(&reader_, &CommandReader::clockSetRequested, this, &Device::setClock);
    connect(&reader_, &CommandReader::clockRequested, this, &Device::answerClock);
    connect(&reader_, &CommandReader::partAnnounced, this, &Device::partAnnounced);
    connect(&reader_, &CommandReader::frameReceived, this, &Device::takeFrame);
    connect(&reader_, &CommandReader::frameIncomplete, this, &Device::frameIncomplete);
    connect(&reader_, &CommandReader::writeRefused, this, &Device::refuseWrite);
    connect(&reader_, &CommandReader::ignored, this, [](const QByteArray &bytes) {
        logLine(QStringLiteral("ignored %1 byte(s): %2").arg(bytes.size()).arg(escapeBytes(bytes)));
    });

    // lineClock_ starts here and is the time base for lineHeardUntilNs_ and every batch's
    // notBeforeNs.
    readable_ = new QSocketNotifier(pty_.masterFd(), QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &Device::lineReadable);
    lineClock_.start();
    paceTimer_ = new QTimer(this);
    paceTimer_->setSingleShot(true);
    paceTimer_->setTimerType(Qt::PreciseTimer);
    connect(paceTimer_, &QTimer::timeout, this, &Device::paceLine);
}

void Device::reset()
{
    // A hung-up line stays hung up; a reset then does nothing.
    if (!pty_.isOpen())
        return;
    // Any half-done exchange is dropped before the bootloader starts, including a held part 1 of a
    // two-part write.
    writer_.clear();
    reader_.reset();
    heldPart1_.clear();
    part1Heard_ = false;
    if (!bootloader_) {
        // With a USB socket path set, this message is left out.
        if (options_.usbSocketPath.isEmpty())
            logLine(QStringLiteral("reset: the %1 bootloader does not use the serial line").arg(modelId(options_.model)));
        return;
    }
    bootloader_->start();
}

void Device::stop()
{
    if (bootloader_)
        bootloader_->stop();
}

void Device::lineReadable()
{
    if (options_.readBaud <= 0) {
        // Without a read baud the line is not paced: up to 4096 bytes are heard at once.
        takeIn(4096);
        return;
    }
    // A UART hands over each byte once all its bits are in: the first byte
    // of a burst after a quiet line is in one byte time from now.
    readable_->setEnabled(false);
    if (!pacing_) {
        pacing_ = true;
        // A new burst starts with no batches; lineHeardUntilNs_ carries over and is lifted to the
        // first batch's look time below.
        seen_.clear();
    }
    paceLine();
}

void Device::paceLine()
{
    if (!pty_.isOpen() || !pacing_)
        return;
    // Ten bit times per byte, a start bit, eight data bits and a stop bit: at 9600 baud that is
    // 1,041,666 ns.
    const qint64 byteNs = qint64(10) * 1'000'000'000 / options_.readBaud;
    const qint64 now = lineClock_.nsecsElapsed();
    // Seen bytes are heard one after another from where the line had got
    // to, a batch never before the look that saw it.
    while (!seen_.empty()) {
        SeenBatch &batch = seen_.front();
        lineHeardUntilNs_ = std::max(lineHeardUntilNs_, batch.notBeforeNs);
        // Whole bytes that would have arrived since the line got this far: 3.5 ms on at 9600 baud
        // gives 3.
        const qint64 due = (now - lineHeardUntilNs_) / byteNs;
        if (due <= 0)
            break;
        const qint64 taken = takeIn(std::min(due, batch.bytes));
        // -1 means the line failed or was hung up while hearing; the pace stops here with nothing
        // rescheduled.
        if (taken < 0)
            return;
        lineHeardUntilNs_ += taken * byteNs;
        batch.bytes -= std::min(taken, batch.bytes);
        // A batch not yet used up, including when read returned 0, ends the loop: later batches
        // cannot be heard before it.
        if (batch.bytes > 0)
            break;
        seen_.pop_front();
    }
    // Bytes that came since cannot have been on the line before this look:
    // when this process did not run for a while (or was stopped between
    // reading the clock above and the look), they may have come at its end.
    int waiting = 0;
    // FIONREAD gives the bytes waiting on the master; if it fails, none are assumed, which ends
    // the pace below.
    if (::ioctl(pty_.masterFd(), FIONREAD, &waiting) != 0)
        waiting = 0;
    const qint64 looked = lineClock_.nsecsElapsed();
    qint64 known = 0;
    for (const SeenBatch &batch : seen_)
        known += batch.bytes;
    // Bytes beyond those already tracked form a new batch that cannot be older than this look.
    if (waiting > known)
        seen_.push_back({waiting - known, looked});
    // Fewer than seen: the program discarded what it had not sent yet.
    for (qint64 excess = known - waiting; excess > 0 && !seen_.empty();) {
        // The newest batches are cut first, so the older bytes keep their earlier times.
        const qint64 dropped = std::min(excess, seen_.back().bytes);
        seen_.back().bytes -= dropped;
        excess -= dropped;
        if (seen_.back().bytes == 0)
            seen_.pop_back();
    }
    if (waiting == 0) {
        // The line ran dry: wait for the program's next bytes.
        seen_.clear();
        pacing_ = false;
        readable_->setEnabled(true);
        return;
    }
    // The next byte is due one byte time after the later of where the line had got and when the
    // oldest batch was seen; the timer rounds up to whole milliseconds, at least 1, e.g. 2.3 ms
    // gives 3.
    const qint64 nextNs = std::max(lineHeardUntilNs_, seen_.front().notBeforeNs) + byteNs;
    paceTimer_->start(int(std::max<qint64>(1, (nextNs - looked + 999'999) / 1'000'000)));
}

qint64 Device::takeIn(qint64 max)
{
    char buffer[4096];
    // Never more than max or the buffer holds, so paceLine's count of due bytes is not exceeded.
    const ssize_t count = ::read(pty_.masterFd(), buffer, size_t(std::min<qint64>(max, sizeof buffer)));
    if (count <= 0) {
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return 0;
        logLine(QStringLiteral("the line cannot be read any more; the device stops listening"));
        readable_->setEnabled(false);
        pacing_ = false;
        return -1;
    }
    // A hang-up after K heard bytes: the bytes past K are never taken in.
    const int hangUpAt = options_.faults.hangUpHeardAt;
    // Example: hangUpHeardAt 10, heard_ 8 and 5 bytes read gives 2 usable bytes; the other 3 are
    // dropped and heard_ reaches 10, so the line hangs up.
    const qint64 usable = hangUpAt < 0 ? count : std::min<qint64>(count, hangUpAt - heard_);
    // The isOpen check stops the feeding if the line closes partway through the buffer.
    for (qint64 i = 0; i < usable && pty_.isOpen(); ++i) {
        // Each byte is routed on its own, so when the bootloader goes idle partway through a
        // buffer, the remaining bytes go to the command reader.
        if (bootloader_ && bootloader_->active())
            bootloader_->feed(buffer[i]);
        else
            reader_.feed(buffer[i]);
    }
    heard_ += usable;
    if (hangUpAt >= 0 && heard_ >= hangUpAt) {
        logLine(QStringLiteral("fault: hanging up after hearing %1 byte(s)").arg(heard_));
        readable_->setEnabled(false);
        pacing_ = false;
        hangUp();
        return -1;
    }
    return count;
}

void Device::hangUp()
{
    // Closing the master discards what the slave has not read yet; let the
    // program take the bytes sent before the hang-up first (within reason).
    // The kernel hands written bytes to the slave's queue a little later, so
    // the queue is only trusted to be empty after a short settling time.
    constexpr int kSettleMs = 50;
    constexpr int kDrainStepMs = 5;
    constexpr int kDrainLimitMs = 1000;
    // Retries every 5 ms: always at least 50 ms (10 steps), then for as long as the slave has
    // unread bytes, up to 1000 ms in all.
    if (pty_.isOpen() && hangUpWaitedMs_ < kDrainLimitMs
        && (hangUpWaitedMs_ < kSettleMs || pty_.unreadBySlave() > 0)) {
        hangUpWaitedMs_ += kDrainStepMs;
        QTimer::singleShot(kDrainStepMs, this, &Device::hangUp);
        return;
    }
    // Cleared so that a later hang-up waits the full settling time again.
    hangUpWaitedMs_ = 0;
    // Reading, pacing, pending output and the bootloader are all stopped before the line closes,
    // so nothing more is heard or sent.
    readable_->setEnabled(false);
    paceTimer_->stop();
    pacing_ = false;
    writer_.clear();
    reader_.reset();
    if (bootloader_)
        bootloader_->stop();
    pty_.hangUp();
    logLine(QStringLiteral("hung up the line; the device stays until SIGINT or SIGTERM"));
}

void Device::answerRead()
{
    logLine(QStringLiteral("read request"));
    // The version line always goes out first, even for models with no read parts.
    writer_.sendToken("VerID:" + options_.versionText + "\r");
    if (traits_.readParts == 0)
        return;
    const Faults &f = options_.faults;
    const QByteArray frame =
        buildReadFrame(traits_, state_.image(), key_, ReadFaults {f.badFrameChecksumPart, f.badImageChecksum});
    qsizetype sent = frame.size();
    // Both faults cut the frame; the shorter one wins, e.g. truncateAt 100 and hangUpAt 50 send 50
    // bytes.
    if (f.truncateAt >= 0)
        sent = std::min<qsizetype>(sent, f.truncateAt);
    if (f.hangUpAt >= 0)
        sent = std::min<qsizetype>(sent, f.hangUpAt);
    writer_.sendToken("CFGDATASEND");
    writer_.sendBytes(frame.left(sent));
    // With the hang-up fault the MAC is never sent; the line hangs up once the writer has sent the
    // cut frame.
    if (f.hangUpAt >= 0) {
        writer_.hangUpWhenSent();
        return;
    }
    // The module's own MAC address: the token, then its six bytes as they are.
    if (!options_.mac.isEmpty() && sent == frame.size()) {
        writer_.sendToken("MACSEND");
        writer_.sendBytes(options_.mac);
    }
}

void Device::setClock(const QByteArray &record)
{
    if (!traits_.hasClock) {
        logLine(QStringLiteral("ignored \"SetTimer\": the %1 has no clock").arg(modelId(options_.model)));
        return;
    }
    if (!clock_.set(record)) {
        logLine(QStringLiteral("ignored \"SetTimer\" with an invalid time: %1").arg(escapeBytes(record)));
        return;
    }
    logLine(QStringLiteral("clock set to %1").arg(clock_.now().toString(Qt::ISODate)));
}

void Device::answerClock()
{
    if (!traits_.hasClock) {
        logLine(QStringLiteral("ignored \"GetTimer\": the %1 has no clock").arg(modelId(options_.model)));
        return;
    }
    logVerbose(QStringLiteral("clock read: %1").arg(clock_.now().toString(Qt::ISODate)));
    QByteArray record = clock_.record();
    // Example: shortClockReply 4 sends "SystemTime" followed by only the first four record bytes.
    if (const int kept = options_.faults.shortClockReply; kept >= 0) {
        record.truncate(kept);
        logLine(QStringLiteral("fault: clock reply cut to %1 of %2 bytes").arg(kept).arg(DeviceClock::kRecordSize));
    }
    writer_.sendToken("SystemTime" + record);
}

void Device::takeFrame(int part, const QByteArray &frame)
{
    logVerbose(QStringLiteral("write frame %1: %2 bytes").arg(part).arg(frame.size()));
    switch (traits_.writeForm) {
    case WriteForm::Single:
    // Single and Sealed writes differ only in how the frame is opened; both are answered as part
    // 1.
    case WriteForm::Sealed: takeSingleFrame(frame); break;
    case WriteForm::TwoParts: takeTwoPartFrame(part, frame); break;
    case WriteForm::ThreeParts: takeOspreyPart(part, frame); break;
    case WriteForm::None: break;
    }
}

void Device::takeSingleFrame(const QByteArray &frame)
{
    const OpenedFrame opened =
        traits_.writeForm == WriteForm::Sealed ? openSealedFrame(frame, key_) : openPartFrame(frame, key_);
    QString problem = opened.problem;
    // The image checksum is checked only when the frame opened; otherwise the opening problem is
    // the one reported.
    if (opened.ok && !innerChecksumMatches(opened.plain))
        problem = QStringLiteral("image checksum at 4092 does not match");
    conclude(1, 1, problem, [&] { state_.storeImage(opened.plain); });
}

void Device::takeTwoPartFrame(int part, const QByteArray &frame)
{
    const OpenedFrame opened = openPartFrame(frame, key_);
    // Part 1 is never answered by itself; its problem is kept and reported when part 2 arrives.
    if (part == 1) {
        part1Heard_ = true;
        heldPart1_ = opened.plain;
        heldPart1Checksum_ = opened.checksum;
        part1Problem_ = opened.problem;
        if (opened.ok && !innerChecksumMatches(opened.plain))
            part1Problem_ = QStringLiteral("image checksum at 4092 does not match");
        logVerbose(QStringLiteral("part 1 held until part 2"));
        return;
    }
    // Part 2 completes the write, which is answered once.
    QString problem;
    // The first problem found is reported; the last check asks part 2 to start with part 1's frame
    // checksum, read little-endian.
    if (!part1Heard_)
        problem = QStringLiteral("part 2 without part 1");
    else if (!part1Problem_.isEmpty())
        problem = QStringLiteral("part 1: ") + part1Problem_;
    else if (!opened.ok)
        problem = QStringLiteral("part 2: ") + opened.problem;
    else if (readLe16(opened.plain, 0) != heldPart1Checksum_)
        problem = QStringLiteral("part 2 opens with %1, not part 1's frame checksum %2")
                      .arg(readLe16(opened.plain, 0), 4, 16, QChar('0'))
                      .arg(heldPart1Checksum_, 4, 16, QChar('0'));
    // Copied because heldPart1_ is cleared before conclude runs the store lambda.
    const QByteArray part1 = heldPart1_;
    part1Heard_ = false;
    heldPart1_.clear();
    conclude(1, 2, problem, [&] { state_.storeImage(part1 + opened.plain); });
}

void Device::takeOspreyPart(int part, const QByteArray &frame)
{
    const OpenedFrame opened = openPartFrame(frame, key_);
    // Part p is stored at index p - 1; the answer covers only that part.
    conclude(part, part, opened.problem, [&] { state_.storePart(part - 1, opened.plain); });
}

void Device::frameIncomplete(int part, int received, int expected)
{
    if (part < 0) {
        logLine(QStringLiteral("ignored \"SetTimer\" with %1 of %2 clock bytes").arg(received).arg(expected));
        return;
    }
    // The held part 1 is forgotten, so a part 2 that follows is refused as "part 2 without part
    // 1".
    part1Heard_ = false;
    refuseWrite(QStringLiteral("frame stopped after %1 of %2 bytes").arg(received).arg(expected));
}

void Device::refuseWrite(const QString &reason)
{
    logLine(QStringLiteral("write refused: %1").arg(reason));
    writer_.sendToken("WRITEERROR");
}

void Device::conclude(int first, int last, const QString &problem, const std::function<void()> &store)
{
    const Faults &f = options_.faults;
    const QString parts = first == last ? QStringLiteral("part %1").arg(first) : QStringLiteral("parts %1-%2").arg(first).arg(last);
    // The order sets priority: noAckPart silences even a bad write, a real problem comes before
    // the writeError fault, and the image is stored only after both.
    if (within(f.noAckPart, first, last)) {
        logLine(QStringLiteral("write of %1 not answered (fault)").arg(parts));
        return;
    }
    if (!problem.isEmpty()) {
        refuseWrite(problem);
        return;
    }
    if (within(f.writeErrorPart, first, last)) {
        refuseWrite(QStringLiteral("%1 (fault)").arg(parts));
        return;
    }
    store();
    // With earlyAckPart the write is stored, but its answer already went out in partAnnounced when
    // its part was announced.
    if (within(f.earlyAckPart, first, last)) {
        logLine(QStringLiteral("write of %1 accepted, not answered: its answer went out early (fault)").arg(parts));
        return;
    }
    logLine(QStringLiteral("write of %1 accepted").arg(parts));
    const bool late = within(f.lateAckPart, first, last);
    answerWritten(parts, late);
    // The repeat follows ackDelayMs after the first answer, or after twice that when the first
    // answer was late, so it always comes second.
    if (within(f.twiceAckPart, first, last))
        QTimer::singleShot(f.ackDelayMs * (late ? 2 : 1), this, [this, parts] {
            logLine(QStringLiteral("write of %1 answered again (fault)").arg(parts));
            writer_.sendAck("CfgOK");
        });
}

void Device::answerWritten(const QString &parts, bool late)
{
    if (!late) {
        writer_.sendAck("CfgOK");
        return;
    }
    QTimer::singleShot(options_.faults.ackDelayMs, this, [this, parts] {
        logLine(QStringLiteral("write of %1 answered late (fault)").arg(parts));
        writer_.sendAck("CfgOK");
    });
}

void Device::partAnnounced(int part)
{
    // Matched against each announced part: in a two-part write, earlyAckPart 1 or 2 answers at
    // that part's announcement, and conclude then stays silent for the write covering 1-2.
    if (options_.faults.earlyAckPart != part)
        return;
    logLine(QStringLiteral("answered part %1 as it was announced, before its frame (fault)").arg(part));
    writer_.sendAck("CfgOK");
}

} // namespace aviary::devsim
