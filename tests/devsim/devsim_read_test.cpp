// The simulator's read answer, clock and line faults, checked against frames
// opened here from the line format.
#include "DevsimProcess.h"
#include "ReadFrames.h"
#include "TestFrames.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <gtest/gtest.h>

using namespace devsimtest;

namespace {

// Fourteen bytes on the line; built from a C string, so the terminating zero is not sent.
constexpr char kReadRequest[] = "\n\rReadDevice\n\r";

// One read exchange: whether "CFGDATASEND" arrived, what came before it, and the frame bytes read
// after it.
struct ReadAnswer {
    bool announced = false;
    QByteArray before; // everything up to "CFGDATASEND"
    QByteArray frame;
};

// Frame bytes are read only once the announcement arrived, and read() may return fewer than
// frameSize on timeout, which the truncation test relies on.
ReadAnswer requestRead(DevsimProcess &sim, int frameSize, int timeoutMs = 2000)
{
    ReadAnswer answer;
    sim.send(kReadRequest);
    answer.announced = sim.readUntil("CFGDATASEND", &answer.before, timeoutMs);
    if (answer.announced)
        answer.frame = sim.read(frameSize, timeoutMs);
    return answer;
}

// Each part is 4096 scrambled bytes plus a 2-byte Crc16: 4098 for Lark, 8196 for Plover, 12294 for
// Osprey.
int frameSize(const Family &f) { return f.parts * 4098; }

// A device the system did not run for a while (a busy machine) finds bytes
// that came meanwhile; the line was idle before them, so they are heard from
// when it sees them, not in the time it was stopped, or its answer would
// come before the line could have brought them.
TEST(DevsimPace, BytesThatCameWhileItWasStoppedAreHeardFromWhenItSeesThem)
{
    DevsimProcess sim;
    // 10 ms a byte: the request is 140 ms of line.
    ASSERT_TRUE(sim.start({"--model", "lark", "--read-baud", "1000", "--verbose"}));
    // Three 8-byte exit commands keep the simulator taking in bytes for about 240 ms, long enough
    // to stop it part-way through them.
    sim.send("\n\rexit\n\r\n\rexit\n\r\n\rexit\n\r"); // 240 ms of line
    QElapsedTimer clock;
    clock.start();
    // --verbose makes the simulator log each command it hears, so the first "heard exit" puts the
    // stop after about 80 ms of line with bytes still coming; after 2 s the loop gives up and the
    // test carries on.
    while (!sim.errorLog().contains("heard exit") && clock.elapsed() < 2000)
        QThread::msleep(1);
    sim.signal(SIGSTOP); // in the middle of those bytes
    QThread::msleep(400); // their line time ends; the line goes idle
    sim.send(kReadRequest);
    QElapsedTimer sent;
    sent.start();
    // Stopped another 100 ms after the request is handed over; from SIGCONT the 14-byte request
    // still needs 140 ms at 10 ms a byte, so no answer byte can come before 140 ms from sending.
    QThread::msleep(100);
    sim.signal(SIGCONT);
    ASSERT_EQ(sim.read(1, 3000).size(), 1) << sim.errorLog().toStdString();
    EXPECT_GE(sent.elapsed(), 140) << "the answer came before the line could have brought the request";
}

// Parameterised by model name; each instance takes sizes and checks from family().
class ReadAnswerTest : public ::testing::TestWithParam<const char *> {};

TEST_P(ReadAnswerTest, SendsVersionAnnouncementAndTheStoredImageInTheModelsFrameForm)
{
    const Family &f = family(GetParam());
    DevsimProcess sim;
    // The simulator must serve this image unchanged, so the opened image has to equal it byte for
    // byte, inner checksum included.
    const QByteArray image = sampleImage(f.imageSize, 3, f.innerChecksum);
    ASSERT_TRUE(sim.start({"--model", f.model, "--image", sim.writeFile("start.bin", image)}));

    const ReadAnswer answer = requestRead(sim, frameSize(f));
    ASSERT_TRUE(answer.announced);
    EXPECT_TRUE(answer.before.contains("VerID:1.05\r")) << answer.before.toStdString();
    ASSERT_EQ(answer.frame.size(), frameSize(f));
    const OpenedRead opened = openReadFrame(f, answer.frame);
    EXPECT_EQ(opened.badPart, 0);
    EXPECT_TRUE(opened.imageChecksumOk);
    EXPECT_EQ(opened.image, image);
    EXPECT_TRUE(sim.readFor(150).isEmpty()) << "nothing follows the frame";
}

// The name generator turns each model string into the instance's name suffix.
INSTANTIATE_TEST_SUITE_P(Families, ReadAnswerTest,
                         ::testing::Values("lark", "finch", "finchv2", "plover", "heron3", "osprey"),
                         [](const auto &info) { return std::string(info.param); });

TEST(DevsimRead, BlankDeviceHasValidChecksumsAndTheChosenVersion)
{
    for (const char *model : {"lark", "plover", "osprey"}) {
        SCOPED_TRACE(model);
        const Family &f = family(model);
        DevsimProcess sim;
        // --blank gives an all-zero image; the expected image below adds the inner Crc32 where the
        // family has one, so Lark and Plover carry a valid checksum while Osprey stays all zeros.
        ASSERT_TRUE(sim.start({"--model", model, "--blank", "--verid", "2.10b"}));
        const ReadAnswer answer = requestRead(sim, frameSize(f));
        EXPECT_TRUE(answer.before.contains("VerID:2.10b\r"));
        const OpenedRead opened = openReadFrame(f, answer.frame);
        EXPECT_TRUE(opened.ok());
        QByteArray zeros(f.imageSize, '\0');
        if (f.innerChecksum)
            setInnerChecksum(zeros);
        EXPECT_EQ(opened.image, zeros);
    }
}

TEST(DevsimRead, PuffinAnswersOnlyItsVersion)
{
    DevsimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "puffin"}));
    sim.send(kReadRequest);
    // 300 ms is long enough for an announcement to have started, had one been sent.
    const QByteArray answer = sim.readFor(300);
    EXPECT_TRUE(answer.contains("VerID:1.05\r"));
    EXPECT_FALSE(answer.contains("CFGDATASEND"));
}

TEST(DevsimRead, StartsFromAConfigurationFile)
{
    DevsimProcess sim;
    const QByteArray image = sampleImage(4096, 5, true);
    // Lark file form: the scrambled image, padded to 8192 bytes.
    const QByteArray file = scrambled(image, testKey("lark")) + QByteArray(4096, '\0');
    ASSERT_TRUE(sim.start({"--model", "lark", "--config", sim.writeFile("start.ncfg", file)}));
    // Lark's single-part read frame is 4098 bytes, and it must open to the original image from the
    // file.
    const OpenedRead opened = openReadFrame(family("lark"), requestRead(sim, 4098).frame);
    EXPECT_TRUE(opened.ok());
    EXPECT_EQ(opened.image, image);
}

TEST(DevsimFaults, WrongChecksumsLandWhereAsked)
{
    struct Case {
        const char *model;
        QStringList fault;
        int badPart;
        bool imageChecksumOk;
    };
    // --bad-frame-crc N spoils the Crc16 of part N, counted from 1 like badPart; --bad-image-crc
    // spoils only the inner Crc32, so every part still passes.
    const Case cases[] = {
        {"plover", {"--bad-frame-crc", "2"}, 2, true},
        {"osprey", {"--bad-frame-crc", "3"}, 3, true},
        {"lark", {"--bad-frame-crc", "1"}, 1, true},
        {"lark", {"--bad-image-crc"}, 0, false},
        {"heron3", {"--bad-image-crc"}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.fault.join(' ').toStdString());
        const Family &f = family(c.model);
        const QByteArray image = sampleImage(f.imageSize, 9, f.innerChecksum);
        DevsimProcess sim;
        ASSERT_TRUE(sim.start(QStringList {"--model", c.model, "--image", sim.writeFile("i.bin", image)} + c.fault));
        const OpenedRead opened = openReadFrame(f, requestRead(sim, frameSize(f)).frame);
        EXPECT_EQ(opened.badPart, c.badPart);
        EXPECT_EQ(opened.imageChecksumOk, c.imageChecksumOk);
        // Bytes 4092..4095 are left out because --bad-image-crc changes the stored Crc32 there;
        // everything before them must arrive untouched in every case.
        EXPECT_EQ(opened.image.left(4092), image.left(4092)) << "only the checksum is wrong";
    }
}

TEST(DevsimFaults, TruncatedFrameStopsAfterKBytes)
{
    DevsimProcess sim;
    // --truncate 100 stops the frame after 100 bytes; the 500 ms timeout keeps the short read from
    // waiting the full 2 s.
    ASSERT_TRUE(sim.start({"--model", "lark", "--truncate", "100"}));
    const ReadAnswer answer = requestRead(sim, 4098, 500);
    ASSERT_TRUE(answer.announced);
    EXPECT_EQ(answer.frame.size(), 100);
    EXPECT_TRUE(sim.running());
}

TEST(DevsimFaults, HangsUpInTheMiddleOfTheFrame)
{
    DevsimProcess sim;
    // --hangup-at 64 ends the line after 64 frame bytes, so reading exactly 64 returns as soon as
    // they arrive and the hang-up follows.
    ASSERT_TRUE(sim.start({"--model", "lark", "--hangup-at", "64"}));
    const ReadAnswer answer = requestRead(sim, 64);
    EXPECT_EQ(answer.frame.size(), 64);
    EXPECT_TRUE(sim.hungUp());
    EXPECT_TRUE(sim.running()) << "the simulator itself stays until it is told to stop";
}

TEST(DevsimFaults, NoiseAndChunkingLeaveTokensAndFramesIntact)
{
    const Family &f = family("lark");
    const QByteArray image = sampleImage(4096, 1, true);
    DevsimProcess sim;
    // The fixed seed makes the noise and chunking the same on every run; the frame must still open
    // to the image and the tokens must still be found.
    ASSERT_TRUE(sim.start({"--model", "lark", "--image", sim.writeFile("i.bin", image), "--noise", "6", "--chunks",
                           "64", "--chunk-delay", "1", "--seed", "7"}));
    const ReadAnswer answer = requestRead(sim, frameSize(f));
    ASSERT_TRUE(answer.announced);
    EXPECT_EQ(openReadFrame(f, answer.frame).image, image);

    QByteArray noise = answer.before;
    // Removing the version token and line endings leaves only the injected noise.
    noise.replace("VerID:1.05", "");
    noise.replace("\r", "").replace("\n", "");
    EXPECT_FALSE(noise.isEmpty()) << "noise came before the tokens";
    // 0x21..0x7A spans the printable characters from '!' to 'z', digits and both letter cases
    // among them, any of which could extend or fake a token.
    for (char c : noise)
        EXPECT_FALSE(c >= 0x21 && c <= 0x7A) << "noise byte " << int(uint8_t(c)) << " could join a token";
}

TEST(DevsimFaults, BaudRatePacesTheAnswer)
{
    DevsimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "lark", "--baud", "115200"}));
    QElapsedTimer clock;
    clock.start();
    // Timed from the request, so the interval covers sending it, the version and announcement
    // lines and the 4098-byte frame.
    const ReadAnswer answer = requestRead(sim, 4098);
    const qint64 elapsed = clock.elapsed();
    ASSERT_EQ(answer.frame.size(), 4098);
    // About 4130 bytes at 11520 bytes per second.
    EXPECT_GE(elapsed, 330);
    // At 10 bits a byte, 115200 baud is 11520 bytes a second, so some 4130 bytes need about 358
    // ms; the 330 bound allows timer slack, and this one only catches a stall.
    EXPECT_LT(elapsed, 3000);
}

TEST(DevsimFaults, SilentDeviceAnswersNothing)
{
    DevsimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "heron3", "--silent"}));
    sim.send(kReadRequest);
    // Neither the read request nor a clock request gets an answer.
    sim.send("\rGetTimer");
    EXPECT_TRUE(sim.readFor(300).isEmpty());
}

TEST(DevsimClock, KeepsTheTimeItWasSet)
{
    for (const char *model : {"heron3", "osprey"}) {
        SCOPED_TRACE(model);
        DevsimProcess sim;
        ASSERT_TRUE(sim.start({"--model", model}));
        // 3 February 2031, 14:05:09.
        sim.send(QByteArray("\rSetTimer") + QByteArray::fromHex("1f0203" "0e0509"));
        sim.send("\rGetTimer");
        ASSERT_TRUE(sim.readUntil("SystemTime"));
        const QByteArray record = sim.read(6);
        ASSERT_EQ(record.size(), 6);
        EXPECT_EQ(record.left(5), QByteArray::fromHex("1f02030e05"));
        // The seconds byte started at 9 and may have moved on during the exchange; up to 12 allows
        // three seconds.
        EXPECT_GE(uint8_t(record[5]), 9);
        EXPECT_LE(uint8_t(record[5]), 12);
    }
}

TEST(DevsimClock, ShortReplyFaultSendsOnlyPartOfTheRecord)
{
    // 0 sends nothing after the token and 5 all but the last byte; only the first five bytes are
    // compared, so the running seconds byte never matters.
    for (int kept : {0, 3, 5}) {
        SCOPED_TRACE(kept);
        DevsimProcess sim;
        ASSERT_TRUE(sim.start({"--model", "heron3", "--short-clock-reply", QString::number(kept)}));
        sim.send(QByteArray("\rSetTimer") + QByteArray::fromHex("1f0203" "0e0509"));
        sim.send("\rGetTimer");
        ASSERT_TRUE(sim.readUntil("SystemTime"));
        const QByteArray rest = sim.readFor(300);
        EXPECT_EQ(rest, QByteArray::fromHex("1f02030e05").left(kept));
        EXPECT_TRUE(sim.errorLog().contains("clock reply cut")) << sim.errorLog().toStdString();
    }
}

TEST(DevsimClock, ModelsWithoutAClockIgnoreTheCommands)
{
    DevsimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "lark"}));
    sim.send("\rGetTimer");
    EXPECT_TRUE(sim.readFor(300).isEmpty());
    // The refusal shows only in the error log, since nothing goes on the line.
    EXPECT_TRUE(sim.errorLog().contains("no clock"));
}

TEST(DevsimRobustness, IgnoresGarbageAndKeepsServing)
{
    DevsimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "plover"}));
    sim.send(QByteArray::fromHex("00ff41420d0a7f80") + "\n\rCFGDAT" + "hello\r\n");
    // The random control bytes and the partial "CFGDAT" followed by other text must get no answer
    // and must not spoil the later read.
    EXPECT_TRUE(sim.readFor(400).isEmpty());
    EXPECT_TRUE(sim.errorLog().contains("ignored"));
    // 8196 is Plover's two-part frame size.
    EXPECT_TRUE(openReadFrame(family("plover"), requestRead(sim, 8196).frame).ok());
}

TEST(DevsimCommandLine, RefusesWhatTheModelCannotDo)
{
    // Each command line must be rejected before serving: a model or fault the simulator refuses, a
    // part number or byte count the model does not allow, two image sources together, a
    // non-numeric baud or a stray argument.
    const QStringList cases[] = {
        {"--model", "bogus"},
        {"--model", "osprey", "--bad-image-crc"},
        {"--model", "plover", "--bad-frame-crc", "3"},
        {"--model", "lark", "--write-error-part", "2"},
        {"--model", "plover", "--short-clock-reply", "3"},
        {"--model", "heron3", "--short-clock-reply", "6"},
        {"--model", "puffin", "--image", "/dev/null"},
        {"--model", "finchv2", "--boot-token", "X_1"},
        {"--model", "lark", "--image", "a", "--config", "b"},
        {"--model", "lark", "--image", "a", "--blank"},
        {"--model", "lark", "--baud", "fast"},
        {"--model", "lark", "stray"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        DevsimProcess sim;
        QString errors;
        // 2 is the exit code for a refused command line, and the message must point to --help.
        EXPECT_EQ(sim.runToExit(args, &errors), 2);
        EXPECT_TRUE(errors.contains("--help"));
    }
}

TEST(DevsimCommandLine, FailsClearlyWithoutItsImageKey)
{
    DevsimProcess sim;
    QString errors;
    // A keys file that does not exist leaves no key for the model, which exits with 1, distinct
    // from the command-line exit 2.
    EXPECT_EQ(sim.runToExit({"--model", "lark", "--keys", sim.file("missing.ini")}, &errors), 1);
    EXPECT_TRUE(errors.contains("no image key for lark"));
}

} // namespace
