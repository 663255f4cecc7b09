// The simulator's bootloader: announcement after a reset, the "A"/"BOOT"
// handshake, blocks with a 2-byte length high byte first, and refusals.
#include "DevsimProcess.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <gtest/gtest.h>

using namespace devsimtest;

namespace {

// Two blocks as they travel on the line: lengths 3 and 2, high byte first.
const QByteArray kBlock1 = QByteArray::fromHex("0003") + "abc";
const QByteArray kBlock2 = QByteArray::fromHex("0002") + "de";
constexpr int kFileSize = 9;

// Starts `model` dumping its firmware to fw.bin, resets it through its
// standard input and answers the announcement, up to "BOOT".
bool enterBootloader(DevsimProcess &sim, const char *model, const QByteArray &token, const QStringList &more = {})
{
    if (!sim.start(QStringList {"--model", model, "--dump-firmware", sim.file("fw.bin")} + more))
        return false;
    sim.control("reset");
    if (!sim.readUntil(token))
        return false;
    sim.send("A");
    return sim.readUntil("BOOT");
}

// Enters the bootloader and sends the first block, up to its "ACK".
bool sendFirstBlock(DevsimProcess &sim, const char *model, const QByteArray &token, const QStringList &more = {})
{
    if (!enterBootloader(sim, model, token, more))
        return false;
    sim.send(kBlock1);
    return sim.readUntil("ACK");
}

TEST(DevsimBootloader, EachModelAnnouncesItsIdentification)
{
    const struct {
        const char *model;
        const char *token;
    } cases[] = {
        {"lark", "Lark_070125"},   {"finch", "Wren_110301"},  {"puffin", "Puffin_boot_v1"},
        {"plover", "Ploverv2_081122"}, {"heron3", "Heron_071122"}, {"osprey", "Heron_071122"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        DevsimProcess sim;
        ASSERT_TRUE(sim.start({"--model", c.model}));
        sim.signal(SIGUSR2);
        ASSERT_TRUE(sim.readUntil(QByteArray("\r\n") + c.token));
        // Repeated every 200 ms while nobody answers.
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(sim.readUntil(c.token, nullptr, 1500));
        EXPECT_TRUE(sim.readUntil(c.token, nullptr, 1500));
        EXPECT_GE(clock.elapsed(), 300);
    }
}

TEST(DevsimBootloader, LarkTwoBlockTransferIsStored)
{
    DevsimProcess sim;
    ASSERT_TRUE(sendFirstBlock(sim, "lark", "Lark_070125"));
    sim.send(kBlock2);
    ASSERT_TRUE(sim.readUntil("ACK"));
    sim.send(QByteArray(1, '\0')); // the lone spare byte after the last block
    EXPECT_TRUE(sim.waitForFile("fw.bin", "abcde"));
    EXPECT_TRUE(sim.readFor(100).isEmpty());

    // Back in the application.
    sim.send("\n\rReadDevice\n\r");
    EXPECT_TRUE(sim.readUntil("CFGDATASEND"));
}

// Stopped while it waits out the quiet that ends a transfer (or in the
// middle of one), the simulator still dumps the blocks it acknowledged.
TEST(DevsimBootloader, StoppedBeforeTheTransferEndsKeepsItsBlocks)
{
    const struct {
        int signal;
        QByteArray after; // sent after block 2's "ACK", just before the signal
    } cases[] = {
        {SIGTERM, QByteArray(1, '\0')}, // the lone end byte: the quiet has begun
        {SIGINT, QByteArray(1, '\0')},
        {SIGTERM, {}},                    // waiting for block 3
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        SCOPED_TRACE(c.after.size());
        DevsimProcess sim;
        ASSERT_TRUE(sendFirstBlock(sim, "lark", "Lark_070125"));
        sim.send(kBlock2);
        ASSERT_TRUE(sim.readUntil("ACK"));
        if (!c.after.isEmpty())
            sim.send(c.after);
        sim.signal(c.signal);
        EXPECT_TRUE(sim.waitForFile("fw.bin", "abcde")) << DevsimProcess::readFile(sim.file("fw.bin")).toStdString();
    }
}

TEST(DevsimBootloader, CutAckIsFollowedBySilence)
{
    DevsimProcess sim;
    ASSERT_TRUE(enterBootloader(sim, "lark", "Lark_070125", {"--truncate-ack", "1"}));
    sim.send(kBlock1);
    const QByteArray heard = sim.readFor(500);
    EXPECT_TRUE(heard.endsWith("\r\nA")) << heard.toHex().toStdString();
    sim.send(kBlock2);
    EXPECT_TRUE(sim.readFor(500).isEmpty());
}

TEST(DevsimBootloader, HangsUpPartWayThroughABlock)
{
    DevsimProcess sim;
    // "A", the length and one data byte of the first block.
    ASSERT_TRUE(enterBootloader(sim, "lark", "Lark_070125", {"--hangup-heard", "4"}));
    sim.send(kBlock1);
    EXPECT_TRUE(sim.hungUp());
    EXPECT_TRUE(sim.running());
    EXPECT_TRUE(sim.errorLog().contains("hanging up after hearing 4 byte(s)")) << sim.errorLog().toStdString();
}

TEST(DevsimBootloader, EndsAtOnceWhenTheExpectedSizeIsKnown)
{
    DevsimProcess sim;
    ASSERT_TRUE(sendFirstBlock(sim, "heron3", "Heron_071122", {"--firmware-size", QString::number(kFileSize)}));
    sim.send(kBlock2);
    ASSERT_TRUE(sim.readUntil("ACK"));
    // The end byte and a read request at once: only a device that has
    // already left the bootloader takes the request as a command rather than
    // as the low byte of another block length.
    sim.send(QByteArray(1, '\0') + "\n\rReadDevice\n\r");
    EXPECT_TRUE(sim.readUntil("CFGDATASEND"));
    EXPECT_TRUE(sim.waitForFile("fw.bin", "abcde"));
}

TEST(DevsimBootloader, PuffinAnswersResetAfterTheLastBlock)
{
    DevsimProcess sim;
    ASSERT_TRUE(sendFirstBlock(sim, "puffin", "Puffin_boot_v1", {"--firmware-size", QString::number(kFileSize)}));
    sim.send(kBlock2);
    QByteArray before;
    ASSERT_TRUE(sim.readUntil("RESET", &before));
    EXPECT_FALSE(before.contains("ACK"));
    EXPECT_TRUE(sim.waitForFile("fw.bin", "abcde"));
}

TEST(DevsimBootloader, RefusesTheChosenBlock)
{
    const struct {
        QStringList fault;
        int refusedBlock;
        const char *refusal;
        QByteArray stored;
    } cases[] = {
        {{"--crc-error-block", "2"}, 2, "CRCERROR", "abc"},
        {{"--unknown-command-block", "1"}, 1, "UNKNOWNCOMMAND", ""},
        {{"--firmware-size", "6"}, 2, "UNKNOWNCOMMAND", "abc"}, // block 2 runs past the size
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault.join(' ').toStdString());
        DevsimProcess sim;
        ASSERT_TRUE(enterBootloader(sim, "plover", "Ploverv2_081122", c.fault));
        sim.send(kBlock1);
        if (c.refusedBlock == 2) {
            ASSERT_TRUE(sim.readUntil("ACK"));
            sim.send(kBlock2);
        }
        QByteArray before;
        ASSERT_TRUE(sim.readUntil(c.refusal, &before));
        EXPECT_FALSE(before.contains("ACK"));
        EXPECT_TRUE(sim.waitForFile("fw.bin", c.stored));
    }
}

TEST(DevsimBootloader, StartsTheApplicationWhenNobodyAnswers)
{
    DevsimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "lark", "--reset-after", "0", "--boot-window", "0.3"}));
    ASSERT_TRUE(sim.readUntil("Lark_070125"));
    sim.send("\n\rReadDevice\n\r"); // not heard by the bootloader
    sim.readFor(400);
    sim.send("\n\rReadDevice\n\r");
    EXPECT_TRUE(sim.readUntil("CFGDATASEND"));
    const QString log = sim.errorLog();
    EXPECT_TRUE(log.contains("bootloader ignored 14 byte(s)"));
    EXPECT_TRUE(log.contains("application starts"));
}

// A simulator the system did not run for a while finds the program's "A"
// still waiting when its next announcement is due. A real bootloader would
// have heard it by then: announcing again would have the program answer it
// too, and that "A" would reach the device after "BOOT" as a length byte.
TEST(DevsimBootloader, AnAnswerWaitingToBeTakenInEndsTheAnnouncing)
{
    DevsimProcess sim;
    // 10 ms a byte: the "A" is taken in one byte time after it is seen.
    ASSERT_TRUE(sim.start({"--model", "lark", "--read-baud", "1000"}));
    sim.control("reset");
    ASSERT_TRUE(sim.readUntil("Lark_070125"));
    sim.signal(SIGSTOP); // before the next announcement, due in 200 ms
    sim.send("A");
    QThread::msleep(400);
    sim.signal(SIGCONT);
    QByteArray before;
    ASSERT_TRUE(sim.readUntil("BOOT", &before));
    EXPECT_FALSE(before.contains("Lark_070125")) << before.toStdString();
}

TEST(DevsimBootloader, AnnouncementsNobodyReadAreDropped)
{
    DevsimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "lark"}));
    sim.control("reset");
    sim.readFor(0);
    // Nobody reads for a while: the line must not pile up old announcements.
    QThread::msleep(700);
    EXPECT_LE(sim.readFor(100).count("Lark_070125"), 2);
}

} // namespace
