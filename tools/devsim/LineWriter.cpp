/*
 * Queues what the device sends and writes it to the pseudo-terminal's master side from pump().
 * pump() runs on enqueue, on a precise single-shot timer when pacing says wait, and on a
 * write-readiness notifier when the descriptor would block. resumeAt_, measured on the monotonic
 * clock_, carries both baud pacing and chunk pauses. chunkLeft_ carries one chunk across writes
 * and across items. A hang-up item drops everything after it and emits hangUpDue, and a cut
 * acknowledgement mutes the writer for good.
 */
#include "LineWriter.h"

#include "Log.h"
#include "Pty.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace aviary::devsim {

LineWriter::LineWriter(Pty &pty, const Faults &faults, std::mt19937 &random, QObject *parent)
    : QObject(parent), pty_(pty), faults_(faults), random_(random)
{
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LineWriter::pump);
    // Kept disabled until a write fails with EAGAIN or EINTR, so it never fires on an idle line.
    writable_ = new QSocketNotifier(pty_.masterFd(), QSocketNotifier::Write, this);
    writable_->setEnabled(false);
    connect(writable_, &QSocketNotifier::activated, this, [this] {
        // Disabled again first so it does not keep firing while pump() refills the line.
        writable_->setEnabled(false);
        pump();
    });
}

void LineWriter::sendToken(const QByteArray &token)
{
    sendBytes(noise() + "\r\n" + token);
}

void LineWriter::sendAck(const QByteArray &token)
{
    // A negative value means the fault is off.
    const int kept = faults_.truncateAckAt;
    if (kept < 0 || muted_) {
        sendToken(token);
        return;
    }
    // With a cut of 0 only noise and CR LF go out. muted_ is set only after this call, because
    // sendBytes drops everything once it is set.
    sendToken(token.left(kept));
    muted_ = true;
    logLine(QStringLiteral("fault: \"%1\" cut to %2 byte(s); silent from here on")
                .arg(QString::fromLatin1(token))
                .arg(std::min<qsizetype>(kept, token.size())));
}

void LineWriter::sendBytes(const QByteArray &bytes)
{
    if (faults_.silent || muted_ || bytes.isEmpty())
        return;
    enqueue({bytes, 0, false});
}

void LineWriter::hangUpWhenSent()
{
    // Not filtered by silent or muted_, so the hang-up still happens when nothing else is sent.
    enqueue({{}, 0, true});
}

void LineWriter::clear()
{
    queue_.clear();
    chunkLeft_ = 0;
    timer_.stop();
    writable_->setEnabled(false);
}

void LineWriter::enqueue(Item item)
{
    // A line that sat idle owes nothing: pacing restarts from now.
    if (queue_.empty())
        resumeAt_ = std::max(resumeAt_, clock_.nsecsElapsed());
    queue_.push_back(std::move(item));
    // If a timer or the notifier is already pending, pump() waits for it; calling it here would
    // write ahead of the schedule.
    if (!timer_.isActive() && !writable_->isEnabled())
        pump();
}

int LineWriter::randomInt(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random_);
}

QByteArray LineWriter::noise()
{
    if (faults_.noiseMax <= 0)
        return {};
    // Only bytes that end a token run on the program's side (below '!' or
    // above 'z'): noise must disturb the line, not glue itself onto a token.
    constexpr int lowCount = 0x21;          // 0x00..0x20
    // 33 low and 133 high values, 166 picks in all; pick 33 maps to 0x7B and pick 165 to 0xFF.
    constexpr int highCount = 0x100 - 0x7B; // 0x7B..0xFF
    QByteArray bytes;
    const int count = randomInt(1, faults_.noiseMax);
    for (int i = 0; i < count; ++i) {
        const int pick = randomInt(0, lowCount + highCount - 1);
        bytes += char(pick < lowCount ? pick : 0x7B + pick - lowCount);
    }
    return bytes;
}

void LineWriter::waitUntil(qint64 nanoseconds)
{
    // Rounds up to whole milliseconds so the timer never fires early; 1.2 ms left waits 2 ms.
    const qint64 ms = (nanoseconds - clock_.nsecsElapsed() + 999'999) / 1'000'000;
    timer_.start(int(std::max<qint64>(ms, 0)));
}

void LineWriter::pump()
{
    while (!queue_.empty() && pty_.isOpen()) {
        Item &item = queue_.front();
        if (item.hangUp) {
            // Anything queued behind the hang-up marker is dropped with it.
            queue_.clear();
            emit hangUpDue();
            return;
        }
        if (item.sent >= item.data.size()) {
            queue_.pop_front();
            continue;
        }
        if (clock_.nsecsElapsed() < resumeAt_) {
            waitUntil(resumeAt_);
            return;
        }
        qsizetype count = item.data.size() - item.sent;
        if (faults_.chunkMax > 0) {
            // A new chunk size is drawn only when the last chunk is used up, so one chunk can span
            // two items.
            if (chunkLeft_ == 0)
                chunkLeft_ = randomInt(1, faults_.chunkMax);
            count = std::min<qsizetype>(count, chunkLeft_);
        }
        if (faults_.baud > 0) {
            // About a millisecond of line time per write, plus whatever a late
            // timer left unsent: a UART keeps its rate, it does not fall behind.
            const qint64 byteNs = qint64(10) * 1'000'000'000 / faults_.baud;
            // At 115200 a byte takes 86805 ns. The base allowance is 11 bytes (about 0.95 ms), and
            // a timer 0.5 ms late adds 5 owed bytes.
            const qint64 owed = (clock_.nsecsElapsed() - resumeAt_) / byteNs;
            count = std::min<qsizetype>(count, std::max(1, faults_.baud / 10'000) + owed);
        }

        const ssize_t written = ::write(pty_.masterFd(), item.data.constData() + item.sent, size_t(count));
        if (written < 0) {
            // Both cases wait for the notifier instead of retrying at once.
            if (errno == EAGAIN || errno == EINTR) {
                writable_->setEnabled(true);
                return;
            }
            logLine(QStringLiteral("write to the line failed: %1; output dropped").arg(QString::fromLocal8Bit(std::strerror(errno))));
            queue_.clear();
            return;
        }
        item.sent += written;
        const qint64 now = clock_.nsecsElapsed();
        if (faults_.baud > 0)
            resumeAt_ += qint64(written) * 10 * 1'000'000'000 / faults_.baud;
        if (faults_.chunkMax > 0) {
            chunkLeft_ -= int(written);
            if (chunkLeft_ == 0 && faults_.chunkDelayMs > 0)
                resumeAt_ = std::max(now, resumeAt_) + qint64(randomInt(0, faults_.chunkDelayMs)) * 1'000'000;
        }
    }
}

} // namespace aviary::devsim
