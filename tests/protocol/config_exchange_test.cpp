// The configuration exchange against a scripted device: reads with good and
// damaged frames, version capture, write acknowledgements, and the bytes a
// write puts on the line.
#include "Codec.h"
#include "ConfigExchange.h"
#include "ImageFrame.h"
#include "ExchangeRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace aviary;
using namespace aviary::testing;
using ::testing::ElementsAre;

namespace {

// Every Rig hands this key to its exchange unless a test passes another, and deviceFrame and
// descrambled scramble with it too, so frames built here match what the exchange expects.
const QByteArray kKey = QByteArrayLiteral("Tk4rW9pQ2z");

// Differs from ExchangeRig only in its default key, which is kKey here where ExchangeRig uses an
// empty one.
struct Rig : ExchangeRig {
    explicit Rig(Model model, const QByteArray &key = kKey) : ExchangeRig(model, key) {}
};

// Byte i is (i*37 + seed*11 + i/256) & 0xFF, so each seed gives a different image and the pattern
// shifts with each 256-byte block; for example, seed 0 at i 300 gives 11100 + 0 + 1 = 11101, and
// 11101 & 0xFF is 93.
QByteArray sampleImage(int size, int seed = 0)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 37 + seed * 11 + i / 256) & 0xFF);
    return image;
}

// Returns a writable pointer to byte at, for the checksum and scramble functions that take
// uint8_t*, so they can change the bytes in place.
uint8_t *raw(QByteArray &a, int at = 0) { return reinterpret_cast<uint8_t *>(a.data()) + at; }

uint16_t le16(const QByteArray &a, int at) { return uint16_t(uint8_t(a[at]) | uint8_t(a[at + 1]) << 8); }

uint32_t le32(const QByteArray &a, int at)
{
    // The top byte is widened to uint32_t before the 24-bit shift, so a value of 0x80 or more does
    // not shift into the sign bit of an int.
    return uint8_t(a[at]) | uint8_t(a[at + 1]) << 8 | uint8_t(a[at + 2]) << 16 | uint32_t(uint8_t(a[at + 3])) << 24;
}

// Writes v low byte first; for example, 0x11223344 is stored as 44 33 22 11.
void putLe32(QByteArray &a, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        a[at + i] = char(v >> (8 * i));
}

// A plain image with its image checksum at 4092, as imageFromControls leaves it.
QByteArray checkedImage(int size, int seed = 0)
{
    QByteArray image = sampleImage(size, seed);
    // The checksum covers bytes 0..4091 and is stored in 4092..4095, the last four bytes of the
    // first 4096, so size must be at least 4096.
    putLe32(image, 4092, Crc32(raw(image), 4092));
    return image;
}

// What a device sends after "CFGDATASEND": per part the scrambled bytes and
// their 16-bit checksum, computed over the scrambled bytes, or over the plain
// ones when overPlain (Osprey).
QByteArray deviceFrame(QByteArray plain, bool overPlain = false)
{
    QByteArray frame;
    // Each 4096-byte part becomes 4098 bytes on the line: the scrambled part, then its checksum
    // low byte first; an 8192-byte image gives 8196 bytes.
    for (int at = 0; at < plain.size(); at += 4096) {
        QByteArray part = plain.mid(at, 4096);
        // Crc16 always reads 4096 bytes, so the size of plain must be a multiple of 4096.
        const uint16_t plainCrc = Crc16(raw(part), 4096);
        // The plain checksum is taken first because ScrambleImage overwrites part in place.
        ScrambleImage(raw(part), 4096, kKey.constData(), 10);
        const uint16_t crc = overPlain ? plainCrc : Crc16(raw(part), 4096);
        frame.append(part);
        frame.append(char(crc & 0xFF));
        frame.append(char(crc >> 8));
    }
    return frame;
}

// Takes its argument by value, so the caller's bytes stay scrambled.
QByteArray descrambled(QByteArray bytes)
{
    DescrambleImage(raw(bytes), int(bytes.size()), kKey.constData(), 10);
    return bytes;
}

// After this text the exchange begins counting frame bytes from zero.
const QByteArray kAnnounce = QByteArrayLiteral("\r\nCFGDATASEND");

// ---- reading -------------------------------------------------------------

TEST(LarkRead, GoodFrameDeliversThePlainImage)
{
    Rig rig(Model::Lark);
    const QByteArray image = checkedImage(4096);
    // The announcement alone switches the state into image collection, with nothing counted yet.
    rig.feed(kAnnounce);
    EXPECT_TRUE(rig.state.ReceivingImage);
    EXPECT_EQ(rig.state.ImageByteCount, 0);
    rig.feed(deviceFrame(image));

    EXPECT_FALSE(rig.state.ReceivingImage);
    EXPECT_EQ(rig.observer.image, image);
    // The log line comes with the announcement. On the last frame byte, progress and the timer
    // stop before the image is delivered, and only then come the message and the port-close timer.
    EXPECT_THAT(rig.observer.events,
                ElementsAre("log:Receiving Lark configuration data...", "closeProgress", "stopTimer", "image:4096",
                            "message:Configuration was received", "portCloseTimer"));
}

TEST(LarkRead, ImageFramePackMatchesWhatTheDeviceSends)
{
    const QByteArray image = checkedImage(4096);
    const FrameFormat &lark = ExchangeProfile::forModel(Model::Lark).frame;
    // pack must produce byte for byte what deviceFrame builds, so a written image reads back
    // through the same path.
    EXPECT_EQ(ImageFrame::pack(lark, kKey, image), deviceFrame(image));
    QByteArray unchecked = image;
    // With the stored checksum zeroed, pack still gives the checked frame, so pack computes the
    // image checksum itself.
    putLe32(unchecked, 4092, 0);
    EXPECT_EQ(ImageFrame::pack(lark, kKey, unchecked), deviceFrame(image)) << "pack stores the image checksum";
}

// One way to damage a frame; name becomes the generated test name.
struct Damage {
    const char *name;
    std::function<QByteArray()> frame;
};

class LarkDamagedFrame : public ::testing::TestWithParam<Damage>
{
};

TEST_P(LarkDamagedFrame, ShowsInvalidDataAndDeliversNothing)
{
    Rig rig(Model::Lark);
    rig.feed(kAnnounce);
    rig.feed(GetParam().frame());
    EXPECT_EQ(rig.observer.imagesReceived, 0);
    EXPECT_FALSE(rig.state.ReceivingImage);
    EXPECT_THAT(rig.observer.events, ElementsAre("log:Receiving Lark configuration data...", "closeProgress",
                                                 "stopTimer", "error:Invalid Data", "rejected", "portCloseTimer"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LarkDamagedFrame,
    ::testing::Values(
        Damage{"FrameChecksum",
               [] {
                   QByteArray f = deviceFrame(checkedImage(4096));
                   // Byte 4097 is the high byte of the frame checksum, which follows the 4096 data
                   // bytes and the low byte at 4096.
                   f[4097] = char(f[4097] ^ 0x01);
                   return f;
               }},
        Damage{"ScrambledByte",
               [] {
                   QByteArray f = deviceFrame(checkedImage(4096));
                   // A flipped scrambled byte no longer matches the frame checksum, which for a
                   // Lark is taken over the scrambled bytes.
                   f[100] = char(f[100] ^ 0x40);
                   return f;
               }},
        Damage{"ImageChecksum",
               [] {
                   QByteArray image = checkedImage(4096);
                   // Byte 4093 lies inside the stored image checksum (4092..4095). deviceFrame
                   // takes its frame checksum after this flip, so only the image checksum check
                   // can catch it.
                   image[4093] = char(image[4093] ^ 0x10);
                   return deviceFrame(image); // frame checksum right, image checksum wrong
               }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LarkRead, AnnouncementInTheMiddleOfAFrameRestartsTheCount)
{
    Rig rig(Model::Lark);
    const QByteArray image = checkedImage(4096, 3);
    rig.feed(kAnnounce);
    // 1000 bytes of a different image, cut off partway through the frame.
    rig.feed(deviceFrame(checkedImage(4096, 9)).left(1000));
    EXPECT_EQ(rig.state.ImageByteCount, 1000);
    // A second announcement resets the count, so the next frame is counted from byte 0 and the
    // partial bytes are dropped.
    rig.feed(kAnnounce);
    EXPECT_EQ(rig.state.ImageByteCount, 0);
    rig.feed(deviceFrame(image));
    EXPECT_EQ(rig.observer.imagesReceived, 1);
    EXPECT_EQ(rig.observer.image, image);
}

TEST(LarkRead, MissingKeyIsInvalidDataWithAReason)
{
    // With an empty key the frame still ends as Invalid Data, and exactly one log line begins with
    // the text naming the missing key.
    Rig rig(Model::Lark, QByteArray());
    rig.feed(kAnnounce);
    rig.feed(deviceFrame(checkedImage(4096)));
    EXPECT_EQ(rig.observer.imagesReceived, 0);
    EXPECT_THAT(rig.observer.with("error:"), ElementsAre("Invalid Data"));
    ASSERT_EQ(rig.observer.with("log:The image key for lark is missing").size(), 1);
}

TEST(ReadState, LeftoverCollectionOfAnotherModelIsDropped)
{
    Rig rig(Model::Lark);
    // The state is set by hand; a count of 5000 is more than a Lark frame's 4098 bytes, so the
    // next byte must end the collection and not deliver anything.
    rig.state.ReceivingImage = true; // an Osprey frame broke off at 5000 bytes
    rig.state.ImageByteCount = 5000;
    rig.feed("x");
    EXPECT_FALSE(rig.state.ReceivingImage);
    EXPECT_EQ(rig.observer.imagesReceived, 0);
}

TEST(PuffinRead, AnnouncementIsLoggedWithoutFreezingTheLog)
{
    Rig rig(Model::Puffin, QByteArray());
    // For a Puffin without a key the announcement only logs, so the 100 bytes after it start no
    // collection and add no events.
    rig.feed(kAnnounce + QByteArray(100, '\x01'));
    EXPECT_FALSE(rig.state.ReceivingImage);
    EXPECT_THAT(rig.observer.events, ElementsAre("log:Receiving configuration data..."));
}

TEST(PloverRead, TwoPartsAreCheckedAndJoined)
{
    // 8192 bytes make two 4096-byte parts, each with its own frame checksum.
    const QByteArray image = checkedImage(8192, 5);
    {
        Rig rig(Model::Plover);
        rig.feed(kAnnounce + deviceFrame(image));
        EXPECT_EQ(rig.observer.image, image);
        EXPECT_THAT(rig.observer.with("message:"), ElementsAre("Configuration was received"));
    }
    {
        Rig rig(Model::Plover);
        QByteArray frame = deviceFrame(image);
        // Part 2 spans bytes 4098..8195, so 8195 is the high byte of its checksum.
        frame[8195] = char(frame[8195] ^ 0x80); // part 2's checksum; part 1 is good
        rig.feed(kAnnounce + frame);
        EXPECT_EQ(rig.observer.imagesReceived, 0);
        EXPECT_THAT(rig.observer.with("error:"), ElementsAre("Invalid Data"));
    }
}

TEST(Heron3Read, LogsReceivedBeforeTheChecks)
{
    Rig rig(Model::Heron3);
    QByteArray frame = deviceFrame(checkedImage(8192));
    // Damaging the first scrambled byte shows that the "received" log line comes before the checks
    // reject the frame.
    frame[0] = char(frame[0] ^ 1);
    rig.feed(kAnnounce + frame);
    EXPECT_THAT(rig.observer.events,
                ElementsAre("log:Receiving configuration data...", "closeProgress", "stopTimer",
                            "log:Configuration was received", "error:Invalid Data", "rejected", "portCloseTimer"));
}

TEST(OspreyRead, PartChecksumsAreOverThePlainBytes)
{
    const QByteArray image = sampleImage(12288, 7); // no image checksum in an Osprey image
    {
        Rig rig(Model::Osprey);
        rig.feed(kAnnounce + deviceFrame(image, true));
        EXPECT_EQ(rig.observer.image, image);
    }
    {
        Rig rig(Model::Osprey);
        rig.feed(kAnnounce + deviceFrame(image, false));
        EXPECT_EQ(rig.observer.imagesReceived, 0) << "checksums over scrambled bytes are wrong for an Osprey";
    }
    {
        Rig rig(Model::Osprey);
        QByteArray frame = deviceFrame(image, true);
        // 4098 + 17 is 17 bytes into part 2's data, not a checksum byte, so the per-part check
        // over the plain bytes is what rejects it.
        frame[4098 + 17] = char(frame[4098 + 17] ^ 0x04); // inside part 2
        rig.feed(kAnnounce + frame);
        EXPECT_EQ(rig.observer.imagesReceived, 0);
    }
}

TEST(FinchRead, FrameChecksumOnly)
{
    // A Finch frame has no image checksum, so any sample bytes pass if the frame checksum is
    // right.
    const QByteArray image = sampleImage(4096, 2); // no image checksum to check
    Rig rig(Model::Finch);
    rig.feed(kAnnounce + deviceFrame(image));
    EXPECT_EQ(rig.observer.image, image);
}

// ---- version capture and binary captures ------------------------------------

struct VersionCase {
    QByteArray input;
    QStringList versions;
};

class VersionCapture : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionCapture, ShowsTheTextAfterTheToken)
{
    Rig rig(Model::Lark);
    rig.feed(GetParam().input);
    // with("version:") returns an empty list when no version was reported, which the cases with {}
    // expect.
    EXPECT_EQ(rig.observer.with("version:"), GetParam().versions);
}

// The cases expect the following: a version is reported only once a line end or another stopping
// byte follows it, and only when the token starts a run. A space or a 0x80 byte ends the text
// without being kept, while DEL and '|' are kept. Sixty digits are cut to 50, and two tokens give
// two versions.
INSTANTIATE_TEST_SUITE_P(
    Lark, VersionCapture,
    ::testing::Values(VersionCase{"VerID:1.05\r", {"1.05"}}, VersionCase{"VerID: ", {""}},
                      VersionCase{"\nVerID:2.1b\n", {"2.1b"}}, VersionCase{"VerID:1.05", {}},
                      VersionCase{"xVerID:1.05\r", {}}, VersionCase{"VerID:1.0\x7f|\x80", {"1.0\x7f|"}},
                      VersionCase{"VerID:" + QByteArray(60, '7') + "\r", {QString(50, '7')}},
                      VersionCase{"VerID:1\rVerID:2\r", {"1", "2"}}),
    [](const auto &info) { return std::to_string(info.index); });

// A NUL right after a token that keeps its run ("CfgOK", "VerID:") must not
// make the token match again for the bytes that follow it.
class NulAfterToken : public ::testing::TestWithParam<Model>
{
};

TEST_P(NulAfterToken, VersionAndAcknowledgementComeOnce)
{
    Rig rig(GetParam());
    // The explicit length of 15 keeps the embedded NUL, which a constructor reading a C string
    // would stop at.
    rig.feed(QByteArray("\r\nVerID:\0" "1.05\r\n", 15));
    EXPECT_THAT(rig.observer.with("version:"), ElementsAre("")) << "the NUL ends the version text";
    // The NUL after 1.06 ends that version, and the 1.07 after it must not be taken as another
    // one.
    rig.feed(QByteArray("\r\nVerID:1.06\0" "1.07\r\n", 19));
    EXPECT_THAT(rig.observer.with("version:"), ElementsAre("", "1.06"));

    rig.observer.events.clear();
    rig.feed(QByteArray("\r\nCfgOK\0\r\n", 10));
    EXPECT_THAT(rig.observer.with("acknowledged"), ElementsAre(""));
    // Only a profile with the Complete configOk style also shows the sent message; the other
    // styles only acknowledge.
    if (rig.exchange.profile().configOk == ConfigOkStyle::Complete)
        EXPECT_THAT(rig.observer.with("message:"), ElementsAre("Configuration was sent"));
    else
        EXPECT_TRUE(rig.observer.with("message:").isEmpty());
}

// Runs once for each model in kAllModels, and each test is named by modelId.
INSTANTIATE_TEST_SUITE_P(EveryModel, NulAfterToken, ::testing::ValuesIn(kAllModels),
                         [](const auto &info) { return modelId(info.param).toStdString(); });

TEST(BinaryCapture, MacAfterMacsend)
{
    Rig rig(Model::Finch);
    // The length 14 keeps the leading 0x00 of the six binary bytes after MACSEND, which are
    // captured raw.
    rig.feed(QByteArray("\rMACSEND\x00\x1B\x2C\x3D\x4E\x5F", 14));
    EXPECT_THAT(rig.observer.with("mac:"), ElementsAre("00 1b 2c 3d 4e 5f"));
}

TEST(BinaryCapture, ClockAfterSystemTime)
{
    Rig rig(Model::Osprey);
    rig.feed(QByteArray("\rSystemTime\x18\x0C\x1F\x17\x3B", 16));
    // A clock record needs six bytes, so five leave the capture waiting.
    EXPECT_TRUE(rig.observer.with("clock:").isEmpty()) << "five bytes leave the capture open";
    rig.feed("\x3A");
    // The sixth byte completes the capture, which stops the clock timer and schedules the port
    // close.
    EXPECT_THAT(rig.observer.events, ElementsAre("clock:18 0c 1f 17 3b 3a", "stopClockTimer", "portCloseTimer"));
}

// ---- acknowledgements ------------------------------------------------------

TEST(WriteAnswer, LarkCfgOkAfterACarriageReturnCompletesTheWrite)
{
    Rig rig(Model::Lark);
    // The x puts CfgOK inside a run; the \r then ends that run, so the CfgOK in the next feed
    // starts a run and counts as a token.
    rig.feed("xCfgOK\r");
    EXPECT_TRUE(rig.observer.events.isEmpty()) << "inside a run CfgOK is not a token";
    rig.feed("CfgOK\r");
    EXPECT_THAT(rig.observer.events, ElementsAre("acknowledged", "closeProgress", "stopTimer",
                                                 "message:Configuration was sent", "portCloseTimer"));
    EXPECT_TRUE(rig.exchange.writeAcknowledged());
}

TEST(WriteAnswer, ThreadedWritersOnlySetTheFlags)
{
    Rig finch(Model::Finch);
    finch.feed("\rCfgOK\r");
    // A Finch only acknowledges and stops the timer, with no message and no port close.
    EXPECT_THAT(finch.observer.events, ElementsAre("acknowledged", "stopTimer"));
    EXPECT_TRUE(finch.exchange.writeAcknowledged());

    Rig osprey(Model::Osprey);
    // An Osprey gets an acknowledgement and then a write error, and both flags stay set until
    // clearWriteFlags.
    osprey.feed("\rCfgOK\rWRITEERROR\r");
    EXPECT_THAT(osprey.observer.events, ElementsAre("acknowledged", "closeProgress", "stopTimer", "writeFailed",
                                                    "log:Write ERROR...", "error:Write ERROR"));
    EXPECT_TRUE(osprey.exchange.writeFailed());
    osprey.exchange.clearWriteFlags();
    EXPECT_FALSE(osprey.exchange.writeAcknowledged());
    EXPECT_FALSE(osprey.exchange.writeFailed());
}

TEST(ResponseTimer, TimeoutClosesThePortAndSaysSo)
{
    Rig rig(Model::Lark);
    // Called directly, as the timer would call it when it expires.
    rig.exchange.responseTimeout();
    EXPECT_THAT(rig.observer.events,
                ElementsAre("stopTimer", "closePort", "error:Device Not Responding", "closeProgress"));
}

// ---- the response timer while a frame arrives --------------------------------

// The configurator's response timer on a simulated clock (microseconds).
struct SimulatedTimer : RecordingObserver {
    // Each override first calls the base class, so the event log stays complete, and then tracks
    // the deadline on the simulated clock.
    void startResponseTimer(int ms) override
    {
        RecordingObserver::startResponseTimer(ms);
        intervalUs = int64_t(ms) * 1000;
        deadlineUs = nowUs + intervalUs;
        running = true;
    }
    void stopResponseTimer() override
    {
        RecordingObserver::stopResponseTimer();
        running = false;
    }
    // The deadline moves only while the timer runs, so bytes that arrive after a stop do not start
    // it again.
    void restartResponseTimer() override
    {
        RecordingObserver::restartResponseTimer();
        if (running)
            deadlineUs = nowUs + intervalUs;
    }
    void closePort() override
    {
        RecordingObserver::closePort();
        portOpen = false;
    }

    int64_t nowUs = 0;
    int64_t intervalUs = 0;
    int64_t deadlineUs = 0;
    bool running = false;
    bool portOpen = true;
};

// Read Device, then a device that answers after a latency at a line's pace
// (10 bits per byte), optionally falling silent for a while after some bytes.
// Each byte is handed over once its last bit is in, unless the timer's
// deadline comes first.
struct PacedRead {
    // state, transport and line are declared before exchange, so they already exist when the
    // exchange is built with references to them.
    explicit PacedRead(Model model) : exchange(ExchangeProfile::forModel(model), state, transport, line, kKey) {}

    void run(const QByteArray &answer, int latencyMs, int baud, int pauseAfter = -1, int pauseMs = 0)
    {
        exchange.sendReadRequest(); // the clock stands at 0 when the timer starts
        int64_t startUs = int64_t(latencyMs) * 1000;
        for (int i = 0; i < answer.size() && line.portOpen; ++i) {
            if (i == pauseAfter)
                startUs += int64_t(pauseMs) * 1000;
            // Byte i arrives once its tenth bit is in, at start + (i+1)*10/baud seconds; for
            // example, at 57600 baud byte 0 lands 10,000,000/57600 = 173 us after the latency.
            const int64_t arrivesUs = startUs + int64_t(i + 1) * 10'000'000 / baud;
            // Stops feeding as soon as the timer has fired before this byte's arrival.
            if (!advanceTo(arrivesUs))
                return;
            lastByteUs = arrivesUs;
            exchange.ReceiveByte(uint8_t(answer[i]));
        }
        // If the timer is still running after the last byte, the clock runs on to its deadline, so
        // a timer left running times out, while an answer that stopped the timer ends quietly.
        if (line.portOpen && line.running)
            advanceTo(line.deadlineUs); // the silence after the answer
    }
    // False when the timer fired before timeUs.
    bool advanceTo(int64_t timeUs)
    {
        // A deadline equal to the arrival time fires first, so a pause of exactly 1000 ms times
        // out while 999 ms does not.
        if (line.running && line.deadlineUs <= timeUs) {
            line.nowUs = line.deadlineUs;
            timedOutAtUs = line.nowUs;
            exchange.responseTimeout();
            return false;
        }
        line.nowUs = timeUs;
        return true;
    }

    ExchangeState state;
    ScriptedTransport transport;
    SimulatedTimer line;
    ConfigExchange exchange;
    int64_t lastByteUs = 0;
    int64_t timedOutAtUs = -1;
};

struct PacedCase {
    const char *name;
    Model model;
    int baud;
    int latencyMs;
    // The frame is cut to this many bytes before it is sent, which leaves the device silent
    // partway through.
    int frameBytes = -1; // of the frame; -1: all
    int pauseAfterFrameByte = -1;
    int pauseMs = 0;
    bool received = true;
    // The value is measured from lastByteUs, which stays 0 when no byte came, and 0 is when the
    // request started the timer.
    int timeoutAfterLastByteMs = -1; // after the last byte, or the request when none came; -1: none
};

// gtest calls PrintTo to print a parameter; here it prints just the case name.
void PrintTo(const PacedCase &c, std::ostream *os) { *os << c.name; }

class ReadAtLinePace : public ::testing::TestWithParam<PacedCase>
{
};

TEST_P(ReadAtLinePace, TimerMeasuresSilenceOnceTheImageIsAnnounced)
{
    const PacedCase &c = GetParam();
    const ExchangeProfile &profile = ExchangeProfile::forModel(c.model);
    // Only frame formats that check an image checksum get one stored in the image.
    const QByteArray image = profile.frame.imageChecksum ? checkedImage(profile.frame.imageSize(), 8)
                                                         : sampleImage(profile.frame.imageSize(), 8);
    const QByteArray head = QByteArrayLiteral("\r\nVerID:1.05\r") + kAnnounce;
    // checksumOverPlain selects how deviceFrame computes each part's checksum.
    QByteArray frame = deviceFrame(image, profile.frame.checksumOverPlain);
    if (c.frameBytes >= 0)
        frame.truncate(c.frameBytes);
    PacedRead read(c.model);
    // The pause index counts over the whole answer, so the head's length is added to the frame
    // byte index.
    read.run(head + frame, c.latencyMs, c.baud,
             c.pauseAfterFrameByte < 0 ? -1 : int(head.size()) + c.pauseAfterFrameByte, c.pauseMs);

    EXPECT_EQ(read.line.imagesReceived, c.received ? 1 : 0) << read.line.events.join('|').toStdString();
    if (c.received) {
        EXPECT_EQ(read.line.image, image);
    }
    if (c.timeoutAfterLastByteMs < 0) {
        EXPECT_EQ(read.timedOutAtUs, -1) << "timed out at " << read.timedOutAtUs << " us";
        EXPECT_TRUE(read.line.with("error:").isEmpty());
    } else {
        // The timeout must fall exactly the response time after the last byte fed; for example,
        // OspreyAnnouncementTooLate fires at 0 + 3000 ms because no byte arrives before its 3500
        // ms latency.
        EXPECT_EQ(read.timedOutAtUs, read.lastByteUs + int64_t(c.timeoutAfterLastByteMs) * 1000);
        EXPECT_THAT(read.line.with("error:"), ElementsAre("Device Not Responding"));
    }
}

// A frame pair takes 1423 ms at 57600 baud and 712 ms at 115200: both longer
// than the 1000 ms response time once the device's own delay is added.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAtLinePace,
    ::testing::Values(
        PacedCase{"Plover57600", Model::Plover, 57600, 100},
        PacedCase{"PloverSlowAdapter", Model::Plover, 115200, 400},
        PacedCase{"PloverPauseJustBelowTheResponseTime", Model::Plover, 115200, 100, -1, 5000, 999},
        PacedCase{"PloverStopsMidFrame", Model::Plover, 57600, 100, 3000, -1, 0, false, 1000},
        PacedCase{"PloverPausesForTheResponseTime", Model::Plover, 57600, 100, -1, 5000, 1000, false, 1000},
        PacedCase{"PloverAnnouncementTooLate", Model::Plover, 115200, 1200, -1, -1, 0, false, 1000},
        PacedCase{"Heron3At57600", Model::Heron3, 57600, 100},
        PacedCase{"OspreyAt38400", Model::Osprey, 38400, 100},
        PacedCase{"OspreyStopsMidFrame", Model::Osprey, 38400, 100, 9000, -1, 0, false, 3000},
        PacedCase{"OspreyAnnouncementTooLate", Model::Osprey, 115200, 3500, -1, -1, 0, false, 3000},
        PacedCase{"LarkHasNoReadTimer", Model::Lark, 9600, 100}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- requests and writes on the line ----------------------------------------

using Entry = ScriptedTransport::Entry;

TEST(ReadRequest, WaitsAroundTheRequestAndStartsTheTimerWhereTheModelDoes)
{
    // The same waits and request text are sent for both models; only the timer start differs
    // between them.
    const std::vector<Entry> expected{ScriptedTransport::wait(50), ScriptedTransport::bytes("\n\rReadDevice\n\r"),
                                      ScriptedTransport::wait(100)};
    Rig lark(Model::Lark);
    lark.exchange.sendReadRequest();
    EXPECT_EQ(lark.transport.timeline(), expected);
    EXPECT_TRUE(lark.observer.events.isEmpty());

    Rig plover(Model::Plover);
    plover.exchange.sendReadRequest();
    EXPECT_EQ(plover.transport.timeline(), expected);
    EXPECT_THAT(plover.observer.events, ElementsAre("startTimer:1000"));
}

// Records the response timer's start as a marker in the transport's timeline.
struct TimedRig : Rig {
    using Rig::Rig;
    struct Observer : RecordingObserver {
        ScriptedTransport *transport = nullptr;
        void startResponseTimer(int ms) override
        {
            RecordingObserver::startResponseTimer(ms);
            // A negative wait marks where the timer started among the entries, since no real wait
            // has that value.
            transport->WaitMs(-ms);
        }
    };
};

TEST(LarkWrite, PutsExitAnnouncementAndFrameOnTheLine)
{
    ExchangeState state;
    ScriptedTransport transport;
    TimedRig::Observer observer;
    observer.transport = &transport;
    ConfigExchange exchange(ExchangeProfile::forModel(Model::Lark), state, transport, observer, kKey);

    QByteArray image = sampleImage(4096, 4);
    putLe32(image, 4092, 0); // imageFromControls's checksum is stored by the write
    ASSERT_TRUE(exchange.writeImage(image));

    const auto &t = transport.timeline();
    // The six entries are the command text, a wait, the frame, a wait, the timer marker and a
    // final wait.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], ScriptedTransport::bytes("\n\rexit\n\r\n\rCFGDATA"));
    EXPECT_EQ(t[1], ScriptedTransport::wait(50));
    EXPECT_EQ(t[3], ScriptedTransport::wait(100));
    EXPECT_EQ(t[4], ScriptedTransport::wait(-3000)) << "response timer started after the first wait";
    EXPECT_EQ(t[5], ScriptedTransport::wait(100));
    EXPECT_THAT(observer.events, ElementsAre("openProgress:4144", "startTimer:3000"));

    // Entry 2 holds the frame: 4096 scrambled bytes followed by their 16-bit checksum.
    const QByteArray frame = t[2].bytes;
    ASSERT_EQ(frame.size(), 4098);
    QByteArray scrambled = frame.left(4096);
    EXPECT_EQ(le16(frame, 4096), Crc16(raw(scrambled), 4096));
    const QByteArray plain = descrambled(scrambled);
    EXPECT_EQ(plain.left(4092), image.left(4092));
    // The plain bytes carry a checksum over 0..4091 at 4092, which the write computed, because
    // image had zeros there.
    EXPECT_EQ(le32(plain, 4092), Crc32(reinterpret_cast<const uint8_t *>(plain.constData()), 4092));

    // What the device receives reads back as the same image.
    Rig reader(Model::Lark);
    reader.feed(kAnnounce + frame);
    // Only 4092 bytes are compared, because the read image holds the computed checksum where image
    // holds zeros.
    EXPECT_EQ(reader.observer.image.left(4092), image.left(4092));
}

TEST(PloverWrite, TwoAnnouncedPartsTheSecondCarryingTheFirstChecksum)
{
    Rig rig(Model::Plover);
    const QByteArray image = checkedImage(8192, 6);
    ASSERT_TRUE(rig.exchange.writeImage(image));
    const auto &t = rig.transport.timeline();
    ASSERT_EQ(t.size(), 8u);
    // A Plover announces each part separately, with the part number after CFGDATA.
    EXPECT_EQ(t[0], ScriptedTransport::bytes("\n\rexit\n\r\n\rCFGDATA1"));
    EXPECT_EQ(t[1], ScriptedTransport::wait(50));
    EXPECT_EQ(t[3], ScriptedTransport::wait(800));
    EXPECT_EQ(t[4], ScriptedTransport::bytes("\n\rCFGDATA2"));
    EXPECT_EQ(t[5], ScriptedTransport::wait(50));
    EXPECT_EQ(t[7], ScriptedTransport::wait(200));
    EXPECT_THAT(rig.observer.events, ElementsAre("openProgress:8240", "startTimer:1000"));
    // 8224 = two 4098-byte parts plus the two command texts, which are 18 and 10 bytes long.
    EXPECT_EQ(rig.transport.sent().size(), 8224);

    const QByteArray part1 = t[2].bytes, part2 = t[6].bytes;
    ASSERT_EQ(part1.size(), 4098);
    ASSERT_EQ(part2.size(), 4098);
    EXPECT_EQ(descrambled(part1.left(4096)), image.left(4096));
    const QByteArray plain2 = descrambled(part2.left(4096));
    // The other 4094 plain bytes of part 2 are image bytes from 4098 on.
    EXPECT_EQ(plain2.left(2), part1.mid(4096, 2)) << "part 2 starts with part 1's frame checksum";
    EXPECT_EQ(plain2.mid(2), image.mid(4098, 4094));
    QByteArray scrambled2 = part2.left(4096);
    // Each part's checksum is taken over its scrambled bytes.
    EXPECT_EQ(le16(part2, 4096), Crc16(raw(scrambled2), 4096));
}

TEST(Write, RefusedWithoutAMainThreadWriteOrAKey)
{
    Rig finch(Model::Finch);
    // A Finch writes on a thread, so writeImage refuses it here, as it refuses a Lark without a
    // key; neither sends a byte.
    EXPECT_FALSE(finch.exchange.writeImage(sampleImage(4096)));
    Rig keyless(Model::Lark, QByteArray());
    EXPECT_FALSE(keyless.exchange.writeImage(sampleImage(4096)));
    EXPECT_TRUE(finch.transport.sent().isEmpty());
    EXPECT_TRUE(keyless.transport.sent().isEmpty());
}

} // namespace

TEST(ConfigExchangeWrite, AWriteErrorIsKnownBeforeItsBoxIsShown)
{
    // A write thread waits for the flag while the box is open: a box left
    // open longer than a part's answer time must not turn the device's
    // refusal into "Device Not Responding".
    for (Model model : {Model::Finch, Model::Osprey}) {
        // ExchangeRig is used directly, so the exchange gets an empty key; a write error needs no
        // key.
        ExchangeRig rig(model);
        bool failedWhenShown = false;
        // The hook runs while the error message is being shown and notes whether the failure flag
        // was already set at that moment.
        rig.observer.onMessage = [&](const QString &text) {
            if (text == QLatin1String("Write ERROR"))
                failedWhenShown = rig.exchange.writeFailed();
        };
        // The leading \r\n puts WRITEERROR at the start of a run, so it is taken as a token.
        rig.feed("\r\nWRITEERROR\r\n");
        EXPECT_TRUE(failedWhenShown) << modelId(model).toStdString();
    }
}
