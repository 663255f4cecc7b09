// Configuration writes to the simulator, with frames built here from the line
// format; what the device stored is read back from its dump file.
#include "DevsimProcess.h"
#include "TestFrames.h"

#include <QElapsedTimer>

#include <csignal>
#include <gtest/gtest.h>

using namespace devsimtest;

namespace {

// Sent ahead of most writes here; 8 bytes on the line.
constexpr char kExit[] = "\n\rexit\n\r";
// 9 bytes; Plover follows it with "1" or "2" and Osprey with a part byte from 0x02, while Lark and
// Finch send it bare.
constexpr char kAnnouncement[] = "\n\rCFGDATA";

// Starts a device of `model` holding `start`, dumping its image to image.bin.
bool startWith(DevsimProcess &sim, const char *model, const QByteArray &start, const QStringList &more = {})
{
    // The start image goes to start.bin in the run's folder, and later dumps land in image.bin
    // there.
    return sim.start(QStringList {"--model", model, "--image", sim.writeFile("start.bin", start), "--dump-image",
                                  sim.file("image.bin")}
                     + more);
}

// What the device holds now, asked for with SIGUSR1.
QByteArray storedImage(DevsimProcess &sim, const QByteArray &expected)
{
    // SIGUSR1 makes the simulator dump its image; the wait's result is not checked, so after a
    // timeout whatever image.bin holds is returned and the caller's comparison shows the mismatch.
    sim.signal(SIGUSR1);
    sim.waitForFile("image.bin", expected);
    return DevsimProcess::readFile(sim.file("image.bin"));
}

// Reads up to the first answer token, or returns "" after silence.
QByteArray answerTo(DevsimProcess &sim, int quietMs = 1500)
{
    QByteArray heard;
    // Polls in 50 ms slices, so the wait is quietMs rounded up to a multiple of 50; a token split
    // across slices is still found because heard accumulates.
    for (int waited = 0; waited < quietMs; waited += 50) {
        heard += sim.readFor(50);
        // CfgOK is checked first, so it wins when both are in the buffer at the same check; the
        // literal token is returned, never the bytes heard.
        for (const char *token : {"CfgOK", "WRITEERROR"})
            if (heard.contains(token))
                return token;
    }
    return {};
}

// A Lark write frame has the same form as its read part: 4096 scrambled bytes plus their Crc16.
QByteArray larkFrame(const QByteArray &image) { return partFrame(image, testKey("lark")); }

TEST(DevsimWrite, LarkImageIsStoredAndServedBack)
{
    const QByteArray before = sampleImage(4096, 1, true);
    const QByteArray written = sampleImage(4096, 2, true);
    DevsimProcess sim;
    ASSERT_TRUE(startWith(sim, "lark", before));

    sim.send(kExit);
    sim.send(kAnnouncement);
    sim.send(larkFrame(written));
    EXPECT_EQ(answerTo(sim), "CfgOK") << sim.errorLog().toStdString();
    // Read straight after the answer with no wait, so the dump must be complete before CfgOK is
    // sent.
    EXPECT_EQ(DevsimProcess::readFile(sim.file("image.bin")), written) << "dumped before the answer";

    sim.send("\n\rReadDevice\n\r");
    ASSERT_TRUE(sim.readUntil("CFGDATASEND"));
    // Scrambling with the same key gives the same bytes, so the served frame must equal the frame
    // that was written.
    EXPECT_EQ(sim.read(4098), larkFrame(written));
}

TEST(DevsimWrite, LarkRefusesDamagedFramesAndKeepsItsImage)
{
    const QByteArray before = sampleImage(4096, 1, true);
    QByteArray badImageChecksum = sampleImage(4096, 2, true);
    // Flips the low bit of the stored Crc32's first byte; the frame Crc16 is computed after this
    // and still matches, so only the inner check can refuse it.
    badImageChecksum[4092] = char(badImageChecksum[4092] ^ 0x01);
    QByteArray badFrameChecksum = larkFrame(sampleImage(4096, 2, true));
    // Byte 4097 is the high byte of the trailing Crc16.
    badFrameChecksum[4097] = char(badFrameChecksum[4097] ^ 0x80);

    const struct {
        const char *name;
        QByteArray frame;
    } cases[] = {
        {"frame checksum", badFrameChecksum},
        {"image checksum", larkFrame(badImageChecksum)},
        {"frame cut short", larkFrame(sampleImage(4096, 2, true)).left(3000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DevsimProcess sim;
        // A 200 ms frame timeout lets the cut-short case end in a refusal instead of waiting for
        // bytes that never come.
        ASSERT_TRUE(startWith(sim, "lark", before, {"--frame-timeout", "200"}));
        sim.send(kExit);
        sim.send(kAnnouncement);
        sim.send(c.frame);
        EXPECT_EQ(answerTo(sim), "WRITEERROR");
        EXPECT_EQ(storedImage(sim, before), before);
        EXPECT_TRUE(sim.errorLog().contains("write refused"));
    }
}

TEST(DevsimWrite, HangsUpPartWayThroughAWrittenFrame)
{
    const QByteArray before = sampleImage(4096, 1, true);
    DevsimProcess sim;
    // The 1000 heard bytes are the 8 of exit, the 9 of the announcement and the first 983 of the
    // 4098-byte frame.
    ASSERT_TRUE(startWith(sim, "lark", before, {"--hangup-heard", "1000"}));
    sim.send(kExit);
    sim.send(kAnnouncement);
    sim.send(larkFrame(sampleImage(4096, 2, true)));
    EXPECT_TRUE(sim.hungUp());
    EXPECT_TRUE(sim.running()) << "the simulator itself stays until it is told to stop";
    EXPECT_EQ(storedImage(sim, before), before) << "half a frame is never stored";
}

TEST(DevsimWrite, CutCfgOkIsFollowedBySilence)
{
    const QByteArray before = sampleImage(4096, 1, true);
    const QByteArray written = sampleImage(4096, 2, true);
    DevsimProcess sim;
    // --truncate-ack 2 keeps two characters of the answer, so the line ends in "\r\nCf".
    ASSERT_TRUE(startWith(sim, "lark", before, {"--truncate-ack", "2"}));
    sim.send(kExit);
    sim.send(kAnnouncement);
    sim.send(larkFrame(written));
    const QByteArray heard = sim.readFor(1000);
    EXPECT_TRUE(heard.endsWith("\r\nCf")) << heard.toHex().toStdString();
    EXPECT_EQ(storedImage(sim, written), written) << "the device took the image; only its answer is cut";

    sim.send("\n\rReadDevice\n\r");
    // After the cut answer the device stays silent, even to a read request.
    EXPECT_TRUE(sim.readFor(500).isEmpty());
}

TEST(DevsimWrite, FinchTakesItsSealedFrame)
{
    const QByteArray before = sampleImage(4096, 1, true);
    const QByteArray written = sampleImage(4096, 4, true);
    const QByteArray key = testKey("finch");
    // Descrambled so the marker at 4096 can become 0x03 before the frame is scrambled again; the
    // Crc16 at 4097 still covers the 0x02 version.
    QByteArray wrongMarker = descrambled(sealedFrame(written, key), key);
    wrongMarker[4096] = 0x03;

    const struct {
        const char *name;
        QByteArray frame;
        const char *answer;
        QByteArray stored;
    } cases[] = {
        {"good frame", sealedFrame(written, key), "CfgOK", written},
        {"wrong marker", scrambled(wrongMarker, key), "WRITEERROR", before},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DevsimProcess sim;
        ASSERT_TRUE(startWith(sim, "finch", before));
        // Finch gets the bare announcement with no exit first.
        sim.send(kAnnouncement);
        sim.send(c.frame);
        EXPECT_EQ(answerTo(sim), c.answer);
        EXPECT_EQ(storedImage(sim, c.stored), c.stored);
    }
}

TEST(DevsimWrite, PloverPartTwoCarriesPartOnesChecksum)
{
    const QByteArray key = testKey("plover");
    const QByteArray before = sampleImage(8192, 1, true);
    const QByteArray image = sampleImage(8192, 6, true);
    const QByteArray part1 = partFrame(image.left(4096), key);
    // The last two bytes of part 1's frame are the Crc16 of its scrambled bytes.
    const QByteArray part1Checksum = part1.right(2);
    QByteArray expected = image;
    // Plover expects that checksum in plain bytes 4096..4097, the first two of part 2, so the
    // stored image differs from image there.
    expected.replace(4096, 2, part1Checksum);
    const QByteArray goodPart2 = partFrame(expected.mid(4096), key);
    // Built from image's own bytes, so the place for part 1's checksum holds sample data instead.
    const QByteArray plainPart2 = partFrame(image.mid(4096), key); // its own bytes, no checksum

    const struct {
        const char *name;
        bool sendPart1;
        QByteArray part2;
        const char *answer;
        QByteArray stored;
    } cases[] = {
        {"checksum carried", true, goodPart2, "CfgOK", expected},
        {"checksum missing", true, plainPart2, "WRITEERROR", before},
        {"part 2 alone", false, goodPart2, "WRITEERROR", before},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DevsimProcess sim;
        ASSERT_TRUE(startWith(sim, "plover", before));
        sim.send(kExit);
        if (c.sendPart1) {
            sim.send(QByteArray(kAnnouncement) + "1");
            sim.send(part1);
            EXPECT_EQ(answerTo(sim, 300), "") << "the write is answered once, after part 2";
        }
        sim.send(QByteArray(kAnnouncement) + "2");
        sim.send(c.part2);
        EXPECT_EQ(answerTo(sim), c.answer);
        EXPECT_EQ(storedImage(sim, c.stored), c.stored);
    }
}

TEST(DevsimWrite, OspreyThreePartsEachAcknowledged)
{
    const QByteArray key = testKey("osprey");
    // No inner Crc32, matching Osprey's entry in family().
    const QByteArray before = sampleImage(12288, 1, false);
    const QByteArray image = sampleImage(12288, 8, false);
    DevsimProcess sim;
    ASSERT_TRUE(startWith(sim, "osprey", before));
    sim.send(kExit);
    for (int part = 0; part < 3; ++part) {
        SCOPED_TRACE(part + 1);
        // Part bytes 0x02, 0x03 and 0x04 announce parts 1 to 3.
        sim.send(QByteArray(kAnnouncement) + char(0x02 + part));
        sim.send(partFrame(image.mid(part * 4096, 4096), key));
        EXPECT_EQ(answerTo(sim), "CfgOK");
    }
    // The three parts together replace the whole 12288-byte image.
    EXPECT_EQ(storedImage(sim, image), image);
}

// Milliseconds from now until a "CfgOK" is heard (-1: none within quietMs),
// and how many were heard by then.
struct Timed {
    qint64 ms = -1;
    int answers = 0;
};
// Polls in 5 ms slices for finer timing than answerTo; the buffer starts empty each call, so a
// second call times the next CfgOK from its own start.
Timed timeToCfgOk(DevsimProcess &sim, int quietMs = 1500)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray heard;
    while (clock.elapsed() < quietMs) {
        heard += sim.readFor(5);
        // answers counts every CfgOK in the buffer at the moment the first is seen.
        if (heard.contains("CfgOK"))
            return {clock.elapsed(), int(heard.count("CfgOK"))};
    }
    return {};
}

// The device takes in bytes no faster than a UART at 115200 baud: a part
// handed over at once is in some 356 ms later, and answered no sooner.
TEST(DevsimWrite, APartIsAnsweredOnceTheLineCouldHaveBroughtIt)
{
    const QByteArray key = testKey("osprey");
    const QByteArray image = sampleImage(12288, 8, false);
    for (const bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "at the line rate" : "--read-baud 0");
        DevsimProcess sim;
        // --read-baud 0 turns off intake pacing, so the answer may come well before the line time.
        ASSERT_TRUE(startWith(sim, "osprey", sampleImage(12288, 1, false),
                              paced ? QStringList{} : QStringList{"--read-baud", "0"}));
        sim.send(QByteArray(kAnnouncement) + char(0x02));
        sim.send(partFrame(image.left(4096), key));
        const Timed answer = timeToCfgOk(sim);
        ASSERT_GE(answer.ms, 0) << sim.errorLog().toStdString();
        // 9 announcement bytes plus 4098 frame bytes at 11520 bytes a second take about 356 ms;
        // 340 leaves room for timer slack.
        if (paced)
            EXPECT_GE(answer.ms, 340);
        else
            EXPECT_LT(answer.ms, 300);
    }
}

TEST(DevsimWrite, OspreyAnswersTwiceLateOrEarly)
{
    const QByteArray key = testKey("osprey");
    const QByteArray before = sampleImage(12288, 1, false);
    const QByteArray image = sampleImage(12288, 8, false);
    {
        SCOPED_TRACE("twice");
        DevsimProcess sim;
        // Pacing is off in all three cases, so the measured times come from the answer faults
        // alone.
        ASSERT_TRUE(startWith(sim, "osprey", before, {"--twice-cfgok-part", "1", "--read-baud", "0"}));
        sim.send(QByteArray(kAnnouncement) + char(0x02));
        sim.send(partFrame(image.left(4096), key));
        EXPECT_GE(timeToCfgOk(sim).ms, 0);
        // Timed from the end of the first wait, so this measures the gap between the two answers.
        const Timed again = timeToCfgOk(sim);
        EXPECT_GE(again.ms, 100) << "the second answer about 150 ms after the first";
        EXPECT_LT(again.ms, 400);
    }
    {
        SCOPED_TRACE("late");
        DevsimProcess sim;
        ASSERT_TRUE(startWith(sim, "osprey", before,
                              {"--late-cfgok-part", "1", "--cfgok-delay", "400", "--read-baud", "0"}));
        sim.send(QByteArray(kAnnouncement) + char(0x02));
        sim.send(partFrame(image.left(4096), key));
        // --cfgok-delay 400 holds the answer 400 ms; 380 allows timer slack.
        EXPECT_GE(timeToCfgOk(sim).ms, 380);
    }
    {
        SCOPED_TRACE("early");
        QByteArray expected = before;
        // The early answer does not stop the part being taken in, so its 4096 bytes replace the
        // start of the image.
        expected.replace(0, 4096, image.left(4096));
        DevsimProcess sim;
        ASSERT_TRUE(startWith(sim, "osprey", before, {"--early-cfgok-part", "1", "--read-baud", "0"}));
        sim.send(QByteArray(kAnnouncement) + char(0x02));
        EXPECT_GE(timeToCfgOk(sim, 500).ms, 0) << "answered on the announcement, before the frame";
        sim.send(partFrame(image.left(4096), key));
        EXPECT_EQ(timeToCfgOk(sim, 800).ms, -1) << "and not once the part is in";
        EXPECT_EQ(storedImage(sim, expected), expected) << "the part is stored";
    }
}

TEST(DevsimWrite, OspreyPartsAcknowledgedBeforeARefusalStayWritten)
{
    const QByteArray key = testKey("osprey");
    const QByteArray before = sampleImage(12288, 1, false);
    const QByteArray image = sampleImage(12288, 8, false);
    QByteArray expected = before;
    // Only part 1 is acknowledged in both cases, so only its bytes replace the start image.
    expected.replace(0, 4096, image.left(4096));

    const struct {
        QStringList fault;
        const char *secondAnswer;
    } cases[] = {
        {{"--write-error-part", "2"}, "WRITEERROR"},
        {{"--no-cfgok-part", "2"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault.join(' ').toStdString());
        DevsimProcess sim;
        ASSERT_TRUE(startWith(sim, "osprey", before, c.fault));
        sim.send(kExit);
        for (int part = 0; part < 2; ++part) {
            sim.send(QByteArray(kAnnouncement) + char(0x02 + part));
            sim.send(partFrame(image.mid(part * 4096, 4096), key));
            // With --no-cfgok-part 2 the second wait ends in silence and gives the empty token.
            EXPECT_EQ(answerTo(sim, 500), part == 0 ? "CfgOK" : c.secondAnswer);
        }
        EXPECT_EQ(storedImage(sim, expected), expected);
    }
}

TEST(DevsimWrite, UnknownAnnouncementsAreRefused)
{
    // 0x07 lies outside the 0x02..0x04 part bytes used above, "3" is past Plover's two parts, and
    // Puffin gets only the bare announcement.
    const struct {
        const char *model;
        QByteArray announcement;
    } cases[] = {
        {"osprey", QByteArray(kAnnouncement) + char(0x07)},
        {"plover", QByteArray(kAnnouncement) + "3"},
        {"puffin", QByteArray(kAnnouncement)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        DevsimProcess sim;
        ASSERT_TRUE(sim.start({"--model", c.model}));
        sim.send(c.announcement);
        EXPECT_EQ(answerTo(sim), "WRITEERROR");
        // A refused announcement leaves the simulator running.
        EXPECT_TRUE(sim.running());
    }
}

TEST(DevsimWrite, ConfigurationFileDumpHoldsTheWrittenImage)
{
    const QByteArray written = sampleImage(4096, 2, true);
    DevsimProcess sim;
    // Without --image the device starts from its default image, and --dump-config writes the
    // configuration file form after the write.
    ASSERT_TRUE(sim.start({"--model", "lark", "--dump-config", sim.file("dump.ncfg")}));
    sim.send(kAnnouncement);
    sim.send(larkFrame(written));
    ASSERT_EQ(answerTo(sim), "CfgOK");
    const QByteArray file = DevsimProcess::readFile(sim.file("dump.ncfg"));
    // 8192 bytes: the scrambled image followed by padding, the same form
    // StartsFromAConfigurationFile feeds in.
    ASSERT_EQ(file.size(), 8192);
    EXPECT_EQ(descrambled(file.left(4096), testKey("lark")), written);
}

} // namespace
