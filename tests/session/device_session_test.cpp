// A device session driven against a device the test plays: every kind of
// run and every way it ends, each ending with one result, its timers
// stopped, its line closed and its progress counted once.
#include "ScriptedLine.h"

#include "DeviceClock.h"
#include "DeviceSession.h"
#include "FakeHid.h"
#include "ImageFrame.h"
#include "PloverLayout.h"
#include "SealedWrite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace aviary {
namespace {

using test::ScriptedLine;
using Ending = SessionResult::Ending;

// Key passed both to every session and to ImageFrame::pack, so the frames the scripted device
// sends are packed with the same key the session reads them with.
const QByteArray kKey = QByteArrayLiteral("Tk4rW9pQ2z");
// Serves as the payload after "SystemTime" in clock replies and as the record that setClock sends;
// the checks then look for "\rSetTimer" followed by these bytes on the line.
const QByteArray kClockRecord = QByteArray::fromHex("180506070809"); // 24/05/06 07:08:09

// The models' exchanges with their waits cut short, so that a test waits
// tenths of a second where a device is given seconds.
const ExchangeProfile &quickProfile(Model model)
{
    // Built once per model and kept for the whole program. Returning a reference is sound because
    // std::map never moves its elements on a later emplace, and Bench holds such a reference for
    // its lifetime.
    static std::map<Model, ExchangeProfile> profiles;
    auto it = profiles.find(model);
    if (it == profiles.end()) {
        // Starts from the model's real profile and shortens only the waits, so the framing, tokens
        // and parts stay those of the model.
        ExchangeProfile p = ExchangeProfile::forModel(model);
        // The 300 ms here is the figure written into kReadSilence and kResponseTime, so those
        // strings must change along with it.
        p.responseTimeoutMs = 300;
        // Every wait after a write part becomes 10 ms, and the number of parts stays as it was.
        if (p.write)
            p.write->waitAfterPartMs.assign(p.write->waitAfterPartMs.size(), 10);
        // Only models with an acknowledged write carry this block; the others skip it.
        if (p.acknowledgedWrite) {
            p.acknowledgedWrite->answerTimeoutMs = 300;
            p.acknowledgedWrite->waitBeforeFrameMs = 10;
        }
        it = profiles.emplace(model, p).first;
    }
    return it->second;
}

// Limits shared by most runs. The messages the table expects quote these numbers, so each change
// must be matched there.
SessionLimits quickLimits()
{
    SessionLimits limits;
    // For example, a clock read that gets no reply ends on its own 1000 ms wait with "no clock
    // reply within 1000 ms", before this 1500 ms deadline is reached.
    limits.deadlineMs = 1500; // past the clock's reply time
    // Appears as "0.5 s" in the bootloader, ACK and USB failure lines.
    limits.firmwareAnswerMs = 500;
    limits.firmwareDeadlineMs = 5000;
    // Named in the deadline failure line as "(1.5 s, --timeout)".
    limits.deadlineSetting = QStringLiteral("--timeout");
    return limits;
}

// Receives every report call from a session and keeps it for later checks. Progress order is
// checked as the calls arrive, and the state of the line and timers is captured at the moment
// ended() is called.
class RecordingReport : public SessionReport
{
public:
    void logLine(const QString &line) override { log << line; }
    // Restarting sinceOutcome on each outcome makes msFromOutcomeToEnd measure from the last
    // outcome only.
    void outcome(const QString &text) override
    {
        outcomes << text;
        sinceOutcome.start();
    }
    void problem(const QString &text) override { problems << text; }
    // Each start resets the value to 0 and records how much the line had sent so far, so later
    // checks count only what was sent after the bar started.
    void progressStarted(ProgressKind, int maximum) override
    {
        ++progressStarts;
        progressMaximum = maximum;
        progressValue = 0;
        // When no line is attached, as in the USB test, this is taken as 0.
        sentAtProgressStart = line ? int(line->sent.size()) : 0;
    }
    void progressMoved(int value) override
    {
        // A failed EXPECT here marks the running test as failed without stopping the session.
        EXPECT_GT(value, progressValue) << "progress moves forward only";
        EXPECT_LE(value, progressMaximum);
        progressValue = value;
    }
    void progressEnded() override { ++progressEnds; }
    void versionReceived(const QString &version) override { versions << version; }
    void macReceived(const QByteArray &mac) override { macs << mac; }
    // Must be called with session already set, because it is used here without a null check. Every
    // test sets it right after building the session.
    void ended(const SessionResult &result) override
    {
        endings << result.ending;
        // -1 marks that there was no line, or no outcome before the end.
        msSinceTrafficAtEnd = line ? line->msSinceTraffic() : -1;
        msFromOutcomeToEnd = sinceOutcome.isValid() ? sinceOutcome.elapsed() : -1;
        // Records false when there is no line.
        lineOpenAtEnd = line && line->isOpen();
        // The timers of the session's runs (a USB link keeps its own).
        for (QTimer *timer : session->findChildren<QTimer *>())
            if (timer->parent()->parent() == session && timer->isActive())
                timersRunningAtEnd << timer->objectName();
    }

    // Both pointers are set by each test after the session is built, because the session is
    // constructed with this report.
    ScriptedLine *line = nullptr;
    QObject *session = nullptr;
    QStringList log, outcomes, problems, timersRunningAtEnd, versions;
    QList<QByteArray> macs;
    QList<Ending> endings;
    bool lineOpenAtEnd = false;
    QElapsedTimer sinceOutcome;
    // -1 until ended() is called.
    qint64 msFromOutcomeToEnd = -1;
    qint64 msSinceTrafficAtEnd = -1;
    int progressStarts = 0, progressEnds = 0, progressMaximum = 0, progressValue = 0, sentAtProgressStart = 0;
};

// Selects which blocking DeviceSession call a table row makes; the dispatch is in the switch
// further down.
enum class Op { Read, Write, Verify, ClockGet, ClockSet, Firmware };

// Behaviour the scripted device plays for a table row. A few kinds act on the line itself rather
// than on the answers.
enum class Device {
    Answers,        // as a device in order
    Silent,         // never a byte
    // The chatter timer starts at the first batch and is stopped once the run returns.
    Chatters,       // a byte every 20 ms, never an answer
    SendsBadFrame,  // an image frame that fails its checks
    StopsMidFrame,  // half an image frame
    RefusesWrite,   // "WRITEERROR"
    HoldsOther,     // takes the write, then reads back other values
    // Every ReadDevice is answered with a frame whose image is all 0xFF bytes.
    ForgetsReadBack, // takes the write, then does not answer the read
    StopsAcking,    // the bootloader starts and takes no block
    Vanishes,       // the line goes away after the first bytes
    TakesNoBytes,   // every send fails
    Unreachable,    // the port does not open
};

// One table row. Its name becomes the test's name suffix through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P, so names must be unique and use only letters, digits and underscores.
struct Case {
    const char *name;
    Model model;
    Op op;
    Device device;
    // The single ending the run must both return and report.
    Ending ending;
    // The failure's lines; "*" stands for what the device may hold.
    QStringList lines;
};

// Failure lines shared by several rows. Lark rows expect kReadSilence and Plover rows expect
// kResponseTime; both quote quickProfile's 300 ms.
const QString kNotResponding = QStringLiteral("Device Not Responding");
const QString kReadSilence = QStringLiteral("nothing received for the device's response time (300 ms)");
const QString kResponseTime = QStringLiteral("no answer within the device's response time (300 ms)");
const QString kUpdateFailure = QStringLiteral("Update failure");

// Holds no state of its own; each parameter builds its own line, report and session inside the
// test body.
class DeviceSessionRuns : public ::testing::TestWithParam<Case>
{
};

// Fills the image with byte i = i*7, keeping only the low eight bits. For example, index 37 gives
// 259, which is stored as 3. Because the pattern is not constant, a shifted or cut image does not
// compare equal.
QByteArray storedImage(const ExchangeProfile &profile)
{
    QByteArray image(profile.frame.imageSize(), '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    return image;
}

// Every ReadDevice answer is built here: the "\r\nCFGDATASEND" marker followed by the packed
// frame.
QByteArray frameOf(const ExchangeProfile &profile, const QByteArray &image)
{
    return QByteArrayLiteral("\r\nCFGDATASEND") + ImageFrame::pack(profile.frame, kKey, image);
}

TEST_P(DeviceSessionRuns, EndOnceWithTheirResult)
{
    const Case &c = GetParam();
    const ExchangeProfile &profile = quickProfile(c.model);
    const Layout &layout = ploverLayout();
    // A verify writes the layout's default encoding, because it compares fields through that
    // layout. Every other op writes the patterned image.
    const QByteArray written = c.op == Op::Verify ? layout.encode(layout.defaults()).image : storedImage(profile);

    ScriptedLine line;
    RecordingReport report;
    // The session is built with the line and report, which are declared before it and so are
    // destroyed after it.
    DeviceSession session(profile, kKey, line, report, quickLimits());
    report.line = &line;
    report.session = &session;

    // writeTaken becomes true once a batch is treated as a write. From then on a ReadDevice
    // returns the written image, which is what a verify reads back.
    bool firstBatch = true;
    bool writeTaken = false;
    // Each singleShot below uses this object as its context. Destroying it at the end of the test
    // drops any call still pending, and those calls capture locals by reference.
    QObject thisTest; // what the device has yet to do ends with the test
    QTimer chatter;
    // Each tick delivers one "." to the session, which is never an answer.
    QObject::connect(&chatter, &QTimer::timeout, [&] { line.arrive("."); });
    // Called with each batch the session sends; its return is the device's reply, and an empty
    // return is no reply.
    line.device = [&](const QByteArray &batch) -> QByteArray {
        // A bootloader goes away once it has started; any other device after the request.
        const bool first = std::exchange(firstBatch, false);
        // With a firmware run, the first batch is answered as usual and only later batches lose
        // the line. Any other run loses the line from its first batch on, 30 ms after the send.
        if (c.device == Device::Vanishes && (c.op != Op::Firmware || !first)) {
            QTimer::singleShot(30, &thisTest, [&] { line.lose(); });
            return {};
        }
        // TakesNoBytes and Unreachable fail on the line itself, so here they only need to stay
        // quiet.
        switch (c.device) {
        case Device::Silent:
        case Device::TakesNoBytes:
        case Device::Unreachable:
            return {};
        case Device::Chatters:
            // Calling start again restarts the timer, so repeated batches still give one tick
            // every 20 ms.
            chatter.start(20);
            return {};
        case Device::RefusesWrite:
            // Every batch gets this reply, reads included; only write rows use this device.
            return "\r\nWRITEERROR\r\n";
        default:
            break;
        }
        // "A" gets "BOOT" and every later block gets "ACK". A device that stops acking sends
        // nothing, which gives the "no \"ACK\" within 0.5 s" line.
        if (c.op == Op::Firmware) {
            if (batch == "A")
                return "BOOT\r\n";
            return c.device == Device::StopsAcking ? QByteArray() : "ACK\r\n";
        }
        if (batch.contains("GetTimer"))
            return "SystemTime" + kClockRecord;
        // Setting the clock gets no reply, which is why the ClockSet row uses a Silent device and
        // still completes.
        if (batch.contains("SetTimer"))
            return {};
        if (batch.contains("ReadDevice")) {
            if (c.device == Device::ForgetsReadBack)
                return {};
            if (c.device == Device::HoldsOther)
                return frameOf(profile, QByteArray(profile.frame.imageSize(), char(0xFF)));
            // Before any write this returns the stored pattern; after a write it returns the
            // written image.
            QByteArray frame = frameOf(profile, writeTaken ? written : storedImage(profile));
            if (c.device == Device::SendsBadFrame)
                frame[frame.size() - 3] = char(frame[frame.size() - 3] ^ 0x55);
            if (c.device == Device::StopsMidFrame)
                frame.truncate(frame.size() / 2);
            return frame;
        }
        // Any batch that is not a read or a clock command is taken as a write and confirmed with
        // CfgOK.
        writeTaken = true;
        return "\r\nCfgOK\r\n";
    };
    if (c.device == Device::TakesNoBytes)
        line.failSendsWith = QStringLiteral("Input/output error");
    if (c.device == Device::Unreachable)
        line.refuseOpenWith = QStringLiteral("No such file or directory");
    // The bootloader announces itself after the reset.
    const QByteArray announcement = QByteArrayLiteral("\r\n") + profile.tokens.front().text + "\r\n";
    // A silent device never announces itself, which gives the "no bootloader answered" row.
    if (c.op == Op::Firmware && c.device != Device::Silent)
        QTimer::singleShot(50, &thisTest, [&] { line.arrive(announcement); });

    SessionResult result;
    // Each call returns only once its run has ended, so the report is complete by the time of the
    // checks below.
    switch (c.op) {
    case Op::Read:
        result = session.read();
        break;
    case Op::Write:
        result = session.write(written);
        break;
    case Op::Verify:
        result = session.writeAndVerify(written, layout);
        break;
    case Op::ClockGet:
        result = session.readClock();
        break;
    case Op::ClockSet:
        result = session.setClock(kClockRecord);
        break;
    case Op::Firmware:
        // These are the same bytes as kFirmwareFile; a completed update must report two blocks for
        // them.
        result = session.updateFirmware(QByteArray::fromHex("0003616263" "00026465"));
        break;
    }
    // Stops the 20 ms ticks once the run has returned.
    chatter.stop();

    EXPECT_EQ(result.ending, c.ending);
    // Each "*" is replaced by what the device was said to hold. For example, {kResponseTime, "*",
    // kNotResponding} with deviceHolds "X" expects {kResponseTime, "X", kNotResponding}.
    QStringList expected = c.lines;
    expected.replaceInStrings(QStringLiteral("*"), result.deviceHolds);
    EXPECT_EQ(result.lines, expected);
    // If deviceHolds were empty, a "*" entry would turn into "" and could still match, so it is
    // required to be non-empty.
    if (c.lines.contains(QStringLiteral("*"))) {
        EXPECT_FALSE(result.deviceHolds.isEmpty());
    }

    EXPECT_EQ(report.endings, QList<Ending>{c.ending}) << "one result per run, reported once";
    EXPECT_FALSE(report.lineOpenAtEnd);
    EXPECT_FALSE(line.isOpen());
    // On failure the message names every run timer that was still active when ended() was called.
    EXPECT_TRUE(report.timersRunningAtEnd.isEmpty()) << report.timersRunningAtEnd.join(' ').toStdString();
    EXPECT_EQ(report.progressStarts, report.progressEnds);
    // The device's response time runs out in full, from the last byte on the line.
    if (!c.lines.isEmpty() && (c.lines.first() == kResponseTime || c.lines.first() == kReadSilence)) {
        // Demands at least 300 ms of quiet before the end, so the wait must restart on each byte
        // rather than count from the request.
        EXPECT_GE(report.msSinceTrafficAtEnd, quickProfile(c.model).responseTimeoutMs);
    }

    if (result.ok()) {
        switch (c.op) {
        case Op::Read:
            // Only the first 16 bytes are compared, which is enough to tell the patterned image
            // from any other.
            EXPECT_EQ(result.image.left(16), storedImage(profile).left(16));
            EXPECT_EQ(report.progressValue, report.progressMaximum);
            break;
        case Op::Verify:
            EXPECT_TRUE(result.differences.isEmpty());
            EXPECT_EQ(report.outcomes.last(), QStringLiteral("Verified"));
            break;
        case Op::ClockGet:
            EXPECT_EQ(result.clockText, QStringLiteral("24/05/06 07:08:09"));
            break;
        case Op::ClockSet:
            // The line must have carried the set command, with its leading "\r", followed by the
            // record.
            EXPECT_TRUE(line.sent.contains("\rSetTimer" + kClockRecord));
            break;
        case Op::Firmware:
            EXPECT_EQ(result.blocks, 2);
            EXPECT_EQ(report.progressValue, report.progressMaximum);
            break;
        case Op::Write:
            break;
        }
    }
    // A direct write's bar is full once the device confirms; otherwise it
    // stands where the bytes sent took it: each byte counted once.
    if (c.op == Op::Write && !SealedWrite::usedBy(c.model) && c.ending != Ending::SendFailed) {
        const int sentSinceStart = int(line.sent.size()) - report.sentAtProgressStart;
        // With a direct write profile, the device's confirmation fills the bar.
        if (result.ok() && quickProfile(c.model).write) {
            EXPECT_EQ(report.progressValue, report.progressMaximum);
        } else if (c.ending != Ending::Refused) {
            // Otherwise the bar stands at the bytes sent since it started, capped at its maximum.
            // For example, with a maximum of 8192, 4000 bytes sent gives 4000 and 9000 bytes gives
            // 8192.
            EXPECT_EQ(report.progressValue, std::min(report.progressMaximum, sentSinceStart));
        }
    }
    if (c.ending == Ending::VerifyFailed) {
        EXPECT_FALSE(result.differences.isEmpty());
    }
}


// Every row plays one device against one op. Failure rows list the exact lines expected, in order.
// Line-level failures name the scripted line's port, ttyTEST. The VerifyFindsOther line counts its
// differences with imageDifferences when the table is built, against an all-0xFF image of 8192
// bytes. Rows whose device cannot even be reached end with NotStarted.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceSessionRuns,
    ::testing::Values(
        Case{"ReadPlover", Model::Plover, Op::Read, Device::Answers, Ending::Completed, {}},
        Case{"ReadLark", Model::Lark, Op::Read, Device::Answers, Ending::Completed, {}},
        Case{"ReadNoAnswer", Model::Plover, Op::Read, Device::Silent, Ending::NoAnswer, {kResponseTime, kNotResponding}},
        Case{"ReadLarkSilence", Model::Lark, Op::Read, Device::Silent, Ending::NoAnswer, {kReadSilence, kNotResponding}},
        Case{"ReadStopsMidFrame", Model::Plover, Op::Read, Device::StopsMidFrame, Ending::NoAnswer,
             {kResponseTime, kNotResponding}},
        Case{"ReadLarkStopsMidFrame", Model::Lark, Op::Read, Device::StopsMidFrame, Ending::NoAnswer,
             {kReadSilence, kNotResponding}},
        Case{"ReadChatterUntilDeadline", Model::Lark, Op::Read, Device::Chatters, Ending::Deadline,
             {QStringLiteral("not done within the command's deadline (1.5 s, --timeout)"), kNotResponding}},
        Case{"ReadBadFrame", Model::Plover, Op::Read, Device::SendsBadFrame, Ending::Refused, {"Invalid Data"}},
        Case{"ReadLineLost", Model::Plover, Op::Read, Device::Vanishes, Ending::LineLost, {"the port ttyTEST went away"}},
        Case{"ReadPortClosed", Model::Plover, Op::Read, Device::Unreachable, Ending::NotStarted,
             {"cannot open ttyTEST: No such file or directory"}},
        Case{"ReadSendFails", Model::Plover, Op::Read, Device::TakesNoBytes, Ending::SendFailed,
             {"cannot send on ttyTEST: Input/output error"}},
        Case{"WriteDirect", Model::Plover, Op::Write, Device::Answers, Ending::Completed, {}},
        Case{"WriteDirectNoAnswer", Model::Plover, Op::Write, Device::Silent, Ending::NoAnswer,
             {kResponseTime, "*", kNotResponding}},
        Case{"WriteRefused", Model::Plover, Op::Write, Device::RefusesWrite, Ending::Refused, {"Write ERROR"}},
        Case{"WriteLineLost", Model::Plover, Op::Write, Device::Vanishes, Ending::LineLost,
             {"the port ttyTEST went away", "*"}},
        Case{"WriteSealed", Model::Finch, Op::Write, Device::Answers, Ending::Completed, {}},
        Case{"WriteSealedRefused", Model::Finch, Op::Write, Device::RefusesWrite, Ending::Refused,
             {"Write ERROR", "Write Error"}},
        Case{"WriteAcknowledged", Model::Osprey, Op::Write, Device::Answers, Ending::Completed, {}},
        Case{"WriteAcknowledgedNoAnswer", Model::Osprey, Op::Write, Device::Silent, Ending::NoAnswer,
             {"*", kNotResponding}},
        Case{"WriteAcknowledgedSendFails", Model::Osprey, Op::Write, Device::TakesNoBytes, Ending::SendFailed,
             {"cannot send on ttyTEST: Input/output error", "*", kNotResponding}},
        Case{"Verified", Model::Plover, Op::Verify, Device::Answers, Ending::Completed, {}},
        Case{"VerifyFindsOther", Model::Plover, Op::Verify, Device::HoldsOther, Ending::VerifyFailed,
             {QStringLiteral("verify failed: the device holds %1 field(s) other than written (written, then stored):")
                  .arg(imageDifferences(ploverLayout(), ploverLayout().encode(ploverLayout().defaults()).image,
                                        QByteArray(8192, char(0xFF)))
                           .size())}},
        Case{"VerifyReadBackUnanswered", Model::Plover, Op::Verify, Device::ForgetsReadBack, Ending::NoAnswer,
             {kResponseTime, kNotResponding, "the written configuration could not be read back"}},
        Case{"ClockRead", Model::Heron3, Op::ClockGet, Device::Answers, Ending::Completed, {}},
        Case{"ClockReadNoReply", Model::Heron3, Op::ClockGet, Device::Silent, Ending::NoAnswer,
             {"no clock reply within 1000 ms"}},
        Case{"ClockSet", Model::Osprey, Op::ClockSet, Device::Silent, Ending::Completed, {}},
        Case{"ClockOnAModelWithout", Model::Plover, Op::ClockGet, Device::Answers, Ending::NotStarted,
             {"the plover has no clock"}},
        Case{"Firmware", Model::Lark, Op::Firmware, Device::Answers, Ending::Completed, {}},
        Case{"FirmwareNoBootloader", Model::Lark, Op::Firmware, Device::Silent, Ending::NoAnswer,
             {"no bootloader answered within 0.5 s (was the device reset?)", kUpdateFailure}},
        Case{"FirmwareNoAck", Model::Lark, Op::Firmware, Device::StopsAcking, Ending::NoAnswer,
             {"the device stopped answering: no \"ACK\" within 0.5 s", kUpdateFailure}},
        Case{"FirmwareLineLost", Model::Lark, Op::Firmware, Device::Vanishes, Ending::LineLost,
             {"the port ttyTEST went away", kUpdateFailure}},
        Case{"FirmwarePortClosed", Model::Lark, Op::Firmware, Device::Unreachable, Ending::NotStarted,
             {"cannot open ttyTEST: No such file or directory"}}),
    [](const auto &info) { return std::string(info.param.name); });

// With no device on the fake USB backend, the update must give up after firmwareAnswerMs and never
// open the serial line.
TEST(DeviceSession, AnUpdateOverUsbEndsWhenNoDeviceAppears)
{
    ScriptedLine line;
    RecordingReport report;
    DeviceSession session(quickProfile(Model::Finchv2), QByteArray(), line, report, quickLimits());
    // Only session is set, so the report records no line state and treats the sent count as 0.
    report.session = &session;
    test::FakeHidBackend usb;
    const SessionResult result = session.updateFirmwareOverUsb(usb, QByteArray::fromHex("0003616263"));
    EXPECT_EQ(result.ending, Ending::NoAnswer);
    EXPECT_EQ(result.lines, QStringList({"no USB device 1234:2222 appeared within 0.5 s", kUpdateFailure}));
    EXPECT_EQ(line.opens, 0) << "the serial line stays closed";
    EXPECT_EQ(report.endings.size(), 1);
    EXPECT_TRUE(report.timersRunningAtEnd.isEmpty());
}

// A host may close the line a moment after the answer, so that what the
// device adds is still taken in; until then the run is not over.
TEST(DeviceSession, TheLineClosesAfterTheHostsDelay)
{
    const ExchangeProfile &profile = quickProfile(Model::Plover);
    // Runs once with no close delay and once with 250 ms, on a fresh session each time.
    for (int delayMs : {0, 250}) {
        ScriptedLine line;
        RecordingReport report;
        SessionLimits limits = quickLimits();
        limits.portCloseDelayMs = delayMs;
        DeviceSession session(profile, kKey, line, report, limits);
        report.line = &line;
        report.session = &session;
        // Every batch is answered with the stored frame, so the read completes.
        line.device = [&](const QByteArray &) { return frameOf(profile, storedImage(profile)); };
        EXPECT_TRUE(session.read().ok());
        ASSERT_EQ(report.outcomes, QStringList{"Configuration was received"});
        if (delayMs == 0) {
            // 245 ms, 5 ms under the delay, separates the cases: with no delay the end must come
            // sooner, and with a 250 ms delay it must not.
            EXPECT_LT(report.msFromOutcomeToEnd, 245);
        } else {
            EXPECT_GE(report.msFromOutcomeToEnd, 245);
        }
        EXPECT_FALSE(report.lineOpenAtEnd);
        EXPECT_TRUE(report.timersRunningAtEnd.isEmpty());
    }
}

// One session runs three times. The read in the middle gets no frame, because the device answers
// only GetTimer, yet the clock read after it still completes. Each run opens the line once, giving
// three opens.
TEST(DeviceSession, RunsOneAfterAnotherEachEndOnce)
{
    ScriptedLine line;
    RecordingReport report;
    DeviceSession session(quickProfile(Model::Heron3), kKey, line, report, quickLimits());
    report.line = &line;
    report.session = &session;
    line.device = [](const QByteArray &batch) {
        return batch.contains("GetTimer") ? "SystemTime" + kClockRecord : QByteArray();
    };
    EXPECT_EQ(session.readClock().clockText, QStringLiteral("24/05/06 07:08:09"));
    EXPECT_EQ(session.read().ending, Ending::NoAnswer);
    EXPECT_EQ(session.readClock().clockText, QStringLiteral("24/05/06 07:08:09"));
    EXPECT_EQ(report.endings, QList<Ending>({Ending::Completed, Ending::NoAnswer, Ending::Completed}));
    EXPECT_EQ(line.opens, 3);
    EXPECT_EQ(report.progressStarts, report.progressEnds);
}

// A device that answers every request as it should, the bootloader's
// included: the image it stores, "CfgOK", its clock, "BOOT" and "ACK".
std::function<QByteArray(const QByteArray &)> orderlyDevice(const ExchangeProfile &profile, bool bootloader)
{
    // Captures profile by reference, so it must outlive the returned function; the tests pass
    // Bench's profile, which refers into quickProfile's map.
    return [&profile, bootloader](const QByteArray &batch) -> QByteArray {
        if (bootloader)
            return batch == "A" ? "BOOT\r\n" : "ACK\r\n";
        if (batch.contains("ReadDevice"))
            return frameOf(profile, storedImage(profile));
        if (batch.contains("GetTimer"))
            return "SystemTime" + kClockRecord;
        if (batch.contains("SetTimer"))
            return {};
        return "\r\nCfgOK\r\n";
    };
}

// The same file the table's Firmware row sends, used by the non-blocking and no-limit tests.
const QByteArray kFirmwareFile = QByteArray::fromHex("0003616263" "00026465");

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    // WaitForMoreEvents with a 10 ms cap lets the loop sleep for events yet still recheck the
    // condition and the time at least that often.
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    // Checked once more so that a condition met during the last pass still counts as success.
    return condition();
}

// A session on a line the test plays, its report watching both. (Named
// references rather than structured bindings: clang 14 cannot capture those.)
struct Bench {
    // Members are built in declaration order: profile, line, report, then session, so the session
    // is built after the line and report it is given and destroyed before them.
    explicit Bench(Model model, SessionLimits limits = quickLimits())
        : profile(quickProfile(model)), session(profile, kKey, line, report, limits)
    {
        report.line = &line;
        report.session = &session;
    }
    // Refers into quickProfile's map, which lives for the whole program.
    const ExchangeProfile &profile;
    ScriptedLine line;
    RecordingReport report;
    DeviceSession session;
};

// The window starts a run and goes on with its events: the start returns
// while the device has yet to answer, the end comes through ended() alone,
// and nothing else starts on the line until then.
TEST(DeviceSession, AStartReturnsAtOnceAndEndedTellsTheEnd)
{
    // Each row starts one kind of run without waiting for it. The Lark row plays a bootloader and
    // the Heron3 rows a clock.
    struct Start {
        const char *name;
        Model model;
        std::function<bool(DeviceSession &, const QByteArray &image)> start;
    };
    const std::vector<Start> starts = {
        {"read", Model::Plover, [](DeviceSession &s, const QByteArray &) { return s.startRead(); }},
        {"write", Model::Plover, [](DeviceSession &s, const QByteArray &image) { return s.startWrite(image); }},
        {"sealed write", Model::Finch, [](DeviceSession &s, const QByteArray &image) { return s.startWrite(image); }},
        {"verify", Model::Plover,
         [](DeviceSession &s, const QByteArray &image) { return s.startWriteAndVerify(image, ploverLayout()); }},
        {"clock read", Model::Heron3, [](DeviceSession &s, const QByteArray &) { return s.startReadClock(); }},
        {"clock set", Model::Heron3,
         [](DeviceSession &s, const QByteArray &) { return s.startSetClock(kClockRecord); }},
        {"firmware", Model::Lark,
         [](DeviceSession &s, const QByteArray &) { return s.startFirmwareUpdate(kFirmwareFile); }},
    };
    for (const Start &start : starts) {
        SCOPED_TRACE(start.name);
        Bench bench(start.model);
        const ExchangeProfile &profile = bench.profile;
        ScriptedLine &line = bench.line;
        RecordingReport &report = bench.report;
        DeviceSession &session = bench.session;
        // Only the Lark row plays a bootloader.
        line.device = orderlyDevice(profile, start.model == Model::Lark);
        // Pending announcements are dropped with this object at the end of each pass.
        QObject thisRun;
        if (start.model == Model::Lark) // the bootloader announces itself after the reset
            QTimer::singleShot(50, &thisRun, [&] {
                line.arrive(QByteArrayLiteral("\r\n") + profile.tokens.front().text + "\r\n");
            });

        // What the device holds: a verify reads back what it wrote.
        const QByteArray image = storedImage(profile);
        // A start returns true when the run has begun; it does not wait for the device.
        ASSERT_TRUE(start.start(session, image));
        EXPECT_TRUE(session.busy());
        EXPECT_TRUE(report.endings.isEmpty()) << "the end is told later than the start returns";
        EXPECT_EQ(line.opens, 1);
        // A second start, from the window's clock or its menu, is refused.
        EXPECT_FALSE(session.startRead());
        EXPECT_FALSE(session.startReadClock());
        EXPECT_FALSE(session.startWrite(image));
        EXPECT_FALSE(session.startFirmwareUpdate(kFirmwareFile));
        EXPECT_EQ(line.opens, 1) << "the line is opened once";

        // Waits up to 5 s for ended(), which is the only place the end is reported.
        ASSERT_TRUE(waitUntil([&] { return !report.endings.isEmpty(); }));
        EXPECT_EQ(report.endings, QList<Ending>{Ending::Completed});
        EXPECT_FALSE(session.busy());
        EXPECT_FALSE(line.isOpen());
        EXPECT_TRUE(report.timersRunningAtEnd.isEmpty()) << report.timersRunningAtEnd.join(' ').toStdString();
        EXPECT_EQ(report.progressStarts, report.progressEnds);
        // Once it has ended, the next run starts.
        ASSERT_TRUE(session.startReadClock() || start.model != Model::Heron3);
        if (start.model == Model::Heron3) {
            ASSERT_TRUE(waitUntil([&] { return report.endings.size() == 2; }));
            EXPECT_EQ(report.endings.last(), Ending::Completed);
        }
    }
}

// A call that waits for its result, made while another waits (a timer's
// handler inside the first one's event loop), is refused at once.
TEST(DeviceSession, ACallWhileARunIsUnderWayIsRefused)
{
    Bench bench(Model::Heron3);
    const ExchangeProfile &profile = bench.profile;
    ScriptedLine &line = bench.line;
    RecordingReport &report = bench.report;
    DeviceSession &session = bench.session;
    QObject thisTest;
    // No immediate reply; the frame arrives 150 ms later, so read() is still waiting when the 60
    // ms timer below fires.
    line.device = [&](const QByteArray &) {
        QTimer::singleShot(150, &thisTest, [&] { line.arrive(frameOf(profile, storedImage(profile))); });
        return QByteArray();
    };
    std::optional<SessionResult> nested;
    // Fires inside read()'s event loop and makes a second blocking call on the same session.
    QTimer::singleShot(60, &thisTest, [&] { nested = session.readClock(); });

    EXPECT_EQ(session.read().ending, Ending::Completed);
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->ending, Ending::NotStarted);
    EXPECT_EQ(nested->lines, QStringList{"another exchange is under way on ttyTEST"});
    EXPECT_EQ(report.endings, QList<Ending>{Ending::Completed}) << "a refused call is no run";
    EXPECT_EQ(line.opens, 1);
    // The refused call never reached the line: no clock query was sent.
    EXPECT_FALSE(line.sent.contains("GetTimer"));
}

// The window sets no overall deadline and no bootloader wait: a limit of 0
// is none, not one that runs out at once.
TEST(DeviceSession, ALimitOfNoneNeverRunsOut)
{
    struct Row {
        const char *name;
        Model model;
        std::function<SessionResult(DeviceSession &)> run;
    };
    const std::vector<Row> rows = {
        {"read", Model::Plover, [](DeviceSession &s) { return s.read(); }},
        {"clock read", Model::Heron3, [](DeviceSession &s) { return s.readClock(); }},
        {"firmware", Model::Lark, [](DeviceSession &s) { return s.updateFirmware(kFirmwareFile); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SessionLimits limits = quickLimits();
        // All three limits are 0; each run must still complete because the device answers.
        limits.deadlineMs = 0;
        limits.firmwareAnswerMs = 0;
        limits.firmwareDeadlineMs = 0;
        Bench bench(row.model, limits);
        const ExchangeProfile &profile = bench.profile;
        ScriptedLine &line = bench.line;
        RecordingReport &report = bench.report;
        DeviceSession &session = bench.session;
        line.device = orderlyDevice(profile, row.model == Model::Lark);
        QObject thisRun;
        if (row.model == Model::Lark)
            QTimer::singleShot(50, &thisRun, [&] {
                line.arrive(QByteArrayLiteral("\r\n") + profile.tokens.front().text + "\r\n");
            });
        const SessionResult result = row.run(session);
        EXPECT_EQ(result.ending, Ending::Completed) << result.lines.join(" / ").toStdString();
        EXPECT_TRUE(report.timersRunningAtEnd.isEmpty());
    }
}

// What the device tells of itself on the way (its version, a Finch's MAC
// address) reaches the host whatever the run.
TEST(DeviceSession, WhatTheDeviceSaysOfItselfReachesTheHost)
{
    Bench bench(Model::Finch);
    const ExchangeProfile &profile = bench.profile;
    ScriptedLine &line = bench.line;
    RecordingReport &report = bench.report;
    DeviceSession &session = bench.session;
    // Six raw bytes, sent directly after the "MACSEND" marker.
    const QByteArray mac = QByteArray::fromHex("0a1b2c3d4e5f");
    line.device = [&](const QByteArray &) {
        // The version, the MAC and the frame all come in one reply, before the frame itself.
        return "VerID:2.07\r\nMACSEND" + mac + "\r\n" + frameOf(profile, storedImage(profile));
    };
    EXPECT_TRUE(session.read().ok());
    // Each is reported exactly once.
    EXPECT_EQ(report.versions, QStringList{"2.07"});
    EXPECT_EQ(report.macs, QList<QByteArray>{mac});
}

// Compare with Device: a read whose answer is the list of fields the device
// holds otherwise than the window; "Configuration was received" is only logged.
TEST(DeviceSession, ACompareListsWhatTheDeviceHoldsOtherwise)
{
    const ExchangeProfile &profile = quickProfile(Model::Plover);
    const Layout &layout = ploverLayout();
    // What the window shows is the layout's default encoding. One device holds exactly that, and
    // the other holds all 0xFF bytes.
    const QByteArray shown = layout.encode(layout.defaults()).image;
    const QByteArray other(profile.frame.imageSize(), char(0xFF));
    for (const QByteArray &held : {shown, other}) {
        Bench bench(Model::Plover);
        ScriptedLine &line = bench.line;
        RecordingReport &report = bench.report;
        DeviceSession &session = bench.session;
        // Every batch is answered with the held image's frame.
        line.device = [&](const QByteArray &) { return frameOf(profile, held); };
        const SessionResult result = session.compare(shown, layout);
        EXPECT_EQ(result.ending, Ending::Completed);
        // The count must equal imageDifferences recomputed from the image the compare read.
        EXPECT_EQ(result.differences.size(), imageDifferences(layout, shown, result.image).size());
        EXPECT_EQ(result.differences.isEmpty(), held == shown);
        // A compare reports no outcome; its "received" text goes to the log only.
        EXPECT_TRUE(report.outcomes.isEmpty());
        EXPECT_TRUE(report.log.contains(QStringLiteral("Configuration was received")));
        EXPECT_EQ(report.endings.size(), 1);
        EXPECT_FALSE(line.isOpen());
    }
    // A device that does not answer fails the compare as it fails a read.
    Bench silent(Model::Plover);
    EXPECT_EQ(silent.session.compare(shown, layout).ending, Ending::NoAnswer);
    EXPECT_FALSE(silent.line.isOpen());
}

// The window's session keeps its byte machine's state in the window's, which
// the receive pipeline reads, and a failed read keeps the device's and the
// byte machine's messages for a host that shows them as boxes.
TEST(DeviceSession, AReadKeepsItsStateWhereTheHostSaysAndTellsItsMessages)
{
    struct Row {
        const char *name;
        std::function<QByteArray(QByteArray)> alter; // the frame the device sends
        Ending ending;
        QStringList messages;
    };
    const std::vector<Row> rows = {
        {"whole", [](QByteArray frame) { return frame; }, Ending::Completed, {}},
        {"damaged",
         [](QByteArray frame) {
             frame[frame.size() - 3] = char(frame[frame.size() - 3] ^ 0x55);
             return frame;
         },
         Ending::Refused, {"Invalid Data"}},
        {"cut", [](QByteArray frame) { return frame.left(frame.size() / 2); }, Ending::NoAnswer, {kNotResponding}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Bench bench(Model::Plover);
        // The test owns this state; after shareExchangeState, the session's byte machine writes
        // into it during the read.
        ExchangeState hostState;
        bench.session.shareExchangeState(hostState);
        const QByteArray frame = frameOf(bench.profile, storedImage(bench.profile));
        // Every batch is answered with this row's version of the same frame.
        bench.line.device = [&](const QByteArray &) { return row.alter(frame); };
        const SessionResult result = bench.session.read();
        EXPECT_EQ(result.ending, row.ending);
        // A whole frame gives no messages, a damaged one gives "Invalid Data" and a cut one gives
        // kNotResponding.
        EXPECT_EQ(result.messages, row.messages);
        // Holds for all three rows, the cut one included, since part of the frame still arrived.
        EXPECT_GT(hostState.ImageByteCount, 0) << "the frame was counted in the host's state";
        EXPECT_FALSE(hostState.ReceivingImage) << "a frame is over with its run, cut or not";
    }
}

// A "CfgOK" that comes during a read answers no write: the read still waits
// for its frame, within the device's response time, and nothing says
// "Configuration was sent". The window sets no overall deadline, so a read
// that stopped waiting for the device would never end.
TEST(DeviceSession, AConfirmationDuringAReadAnswersNothing)
{
    struct Row {
        const char *name;
        Model model;
        bool frameFollows;
        Ending ending;
    };
    const std::vector<Row> rows = {
        {"frame follows", Model::Plover, true, Ending::Completed},
        {"nothing follows", Model::Plover, false, Ending::NoAnswer},
        {"nothing follows, sealed writes", Model::Finch, false, Ending::NoAnswer},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SessionLimits limits = quickLimits();
        // With no overall deadline, only the device's 300 ms response time can end the rows where
        // no frame follows.
        limits.deadlineMs = 0;
        Bench bench(row.model, limits);
        const QByteArray frame = frameOf(bench.profile, storedImage(bench.profile));
        QObject thisRun;
        // Every batch is answered with CfgOK. When a frame follows, it arrives 100 ms later,
        // within the 300 ms response time.
        bench.line.device = [&](const QByteArray &) -> QByteArray {
            if (row.frameFollows)
                QTimer::singleShot(100, &thisRun, [&] { bench.line.arrive(frame); });
            return "\r\nCfgOK\r\n";
        };
        ASSERT_TRUE(bench.session.startRead());
        // The 3 s bound only guards against a run that never ends.
        ASSERT_TRUE(waitUntil([&] { return !bench.report.endings.isEmpty(); }, 3000));
        EXPECT_EQ(bench.report.endings, QList<Ending>{row.ending});
        EXPECT_FALSE(bench.report.outcomes.contains(QStringLiteral("Configuration was sent")));
        EXPECT_FALSE(bench.line.isOpen());
        EXPECT_EQ(bench.report.progressStarts, bench.report.progressEnds);
    }
}

// The window sets the clock and reads it back: the device's clock must then
// stand where the time sent has gone on to, give or take the way there.
TEST(DeviceSession, ASetClockReadBackConfirmsTheTime)
{
    // How the scripted clock behaves: it takes the time it is sent, keeps its own, or never
    // replies.
    enum class Panel { TakesTheTime, KeepsItsOwn, Silent };
    struct Row {
        const char *name;
        Panel panel;
        Ending ending;
        QStringList lines;
    };
    const std::vector<Row> rows = {
        {"taken", Panel::TakesTheTime, Ending::Completed, {}},
        {"not taken", Panel::KeepsItsOwn, Ending::Refused,
         {"the device did not take the time: its clock reads 24/05/06 07:08:09"}},
        {"no reply", Panel::Silent, Ending::NoAnswer, {"no clock reply within 1000 ms"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Bench bench(Model::Heron3);
        ScriptedLine &line = bench.line;
        RecordingReport &report = bench.report;
        DeviceSession &session = bench.session;
        // The clock starts at kClockRecord, the time the "not taken" row expects to read back.
        QByteArray panelClock = kClockRecord;
        line.device = [&](const QByteArray &batch) -> QByteArray {
            const qsizetype set = batch.indexOf("SetTimer");
            if (set >= 0 && row.panel == Panel::TakesTheTime)
                panelClock = batch.mid(set + 8, 6);
            // Only GetTimer gets a reply, and a Silent panel never replies.
            if (!batch.contains("GetTimer") || row.panel == Panel::Silent)
                return {};
            return "SystemTime" + panelClock;
        };
        // The current local time is sent, and the test must be able to build a valid record from
        // it.
        const ClockRecord now = ClockRecord::fromLocalTime(QDateTime::currentDateTime());
        ASSERT_TRUE(now.ok());
        // With ReadBack, the session sends SetTimer, then GetTimer, and compares the two times.
        const SessionResult result = session.setClock(now.bytes, ConfigExchange::ClockSetting::ReadBack);
        EXPECT_EQ(result.ending, row.ending);
        EXPECT_EQ(result.lines, row.lines);
        if (row.panel == Panel::TakesTheTime) {
            // The panel echoes the sent bytes exactly, so the readback text equals the text of
            // what was sent.
            EXPECT_EQ(result.clockText, ClockRecord::text(now.bytes));
        }
        // Both commands must appear on the line in every row, the silent one included.
        EXPECT_TRUE(line.sent.contains("\rSetTimer" + now.bytes));
        EXPECT_TRUE(line.sent.contains("\rGetTimer"));
        EXPECT_EQ(report.endings, QList<Ending>{row.ending});
        EXPECT_TRUE(report.timersRunningAtEnd.isEmpty());
        EXPECT_FALSE(line.isOpen());
    }
}

} // namespace
} // namespace aviary
