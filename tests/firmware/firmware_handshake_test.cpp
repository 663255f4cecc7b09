// The bootloader announces itself every 200 ms until it hears "A"; an
// announcement sent while the answer was on its way must not be answered
// again, or the device takes the second "A" for the first length byte.
#include "ConfigExchange.h"
#include "FirmwareFile.h"
#include "ExchangeRig.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace aviary;
using namespace aviary::testing;
using aviary::test::buildFirmware;
using aviary::test::FirmwareFile;
using aviary::test::lengthOrderOf;

namespace {

using Rig = ExchangeRig;

// The line's clock moves on past the hold-off.
void passHoldoff(Rig &rig) { rig.transport.now += FirmwareSender::kRepeatHoldoffMs + 30; }

TEST(BootloaderAnswer, RepeatCrossingTheAnswerIsNotAnsweredAgain)
{
    for (Model model : {Model::Lark, Model::Puffin, Model::Osprey}) {
        SCOPED_TRACE(modelId(model).toStdString());
        Rig rig(model);
        const QByteArray token = ExchangeProfile::forModel(model).tokens.front().text;
        const FirmwareFile fw = buildFirmware({2}, lengthOrderOf(model));
        rig.exchange.firmware().load(fw.file);
        rig.feed("\r\n" + token + "\r\n" + token + "\r\n");
        EXPECT_EQ(rig.transport.sent(), "A");
        // Both are logged as the window logs every announcement.
        EXPECT_EQ(rig.observer.with("log:").count(ExchangeProfile::forModel(model).identificationLog.first()), 2);

        // The answer was lost: the bootloader announces again a period later.
        passHoldoff(rig);
        rig.feed(token + "\r\n");
        EXPECT_EQ(rig.transport.sent(), "AA");

        // And the transfer still starts from the first block.
        rig.feed("BOOT\r\n");
        rig.transport.clear();
        rig.exchange.firmware().step();
        EXPECT_EQ(rig.transport.sent(), QByteArray::fromHex("0002") + fw.data);
    }
}

TEST(BootloaderAnswer, TheHoldoffCountsFromWhenTheRepeatArrived)
{
    Rig rig(Model::Heron3);
    const FirmwareFile fw = buildFirmware({3}, lengthOrderOf(Model::Heron3));
    rig.exchange.firmware().load(fw.file);
    rig.feed("\r\nHeron_071122\r\n");
    ASSERT_EQ(rig.transport.sent(), "A");

    // A stalled program gets to the repeat and the "BOOT" behind it 300 ms
    // after its answer; the line was last seen empty 20 ms after it.
    rig.transport.now += 300;
    rig.state.HeardNotBeforeMs = rig.transport.now - 280;
    rig.feed("Heron_071122\r\nBOOT\r\n");
    rig.state.HeardNotBeforeMs.reset();
    EXPECT_EQ(rig.transport.sent(), "A");

    // A repeat that came a period after the answer is answered: the answer was lost.
    Rig lost(Model::Heron3);
    lost.exchange.firmware().load(fw.file);
    lost.feed("\r\nHeron_071122\r\n");
    lost.transport.now += 300;
    lost.state.HeardNotBeforeMs = lost.transport.now - 100;
    lost.feed("Heron_071122\r\n");
    EXPECT_EQ(lost.transport.sent(), "AA");
}

// Through a server on the network the answer reaches the device, and its
// announcements reach the program, a round trip later: a repeat that came
// 300 ms after the answer may still have crossed it (seen under load with
// ser2net: the second "A" became the first length byte).
TEST(BootloaderAnswer, ANetworkLinesHoldoffCoversTheRoundTrip)
{
    const FirmwareFile fw = buildFirmware({3}, lengthOrderOf(Model::Lark));
    for (const int roundTrip : {0, 500}) {
        SCOPED_TRACE(roundTrip);
        Rig rig(Model::Lark);
        rig.transport.roundTrip = roundTrip;
        rig.exchange.firmware().load(fw.file);
        rig.feed("\r\nLark_070125\r\n");
        rig.transport.now += 300;
        rig.feed("Lark_070125\r\n");
        EXPECT_EQ(rig.transport.sent(), roundTrip == 0 ? "AA" : "A");
        // Past the hold-off and the round trip, the answer was lost: answered again.
        rig.transport.now += FirmwareSender::kRepeatHoldoffMs + roundTrip;
        rig.feed("Lark_070125\r\n");
        EXPECT_EQ(rig.transport.sent(), roundTrip == 0 ? "AAA" : "AA");
    }
}

TEST(BootloaderAnswer, EachArmedUpdateAnswersAfresh)
{
    Rig rig(Model::Lark);
    rig.exchange.firmware().load(QByteArray::fromHex("000100"));
    rig.feed("Lark_070125\r");
    rig.exchange.firmware().load(QByteArray::fromHex("000101"));
    rig.feed("Lark_070125\r");
    EXPECT_EQ(rig.transport.sent(), "AA") << "a new file is a new handshake";
}

TEST(BootloaderAnswer, AnotherBootloadersAnnouncementIsAnswered)
{
    Rig rig(Model::Finch);
    rig.exchange.firmware().load(QByteArray::fromHex("000100"));
    rig.feed("\rFinch_101220\rWren_110301\rWren_110301\r");
    EXPECT_EQ(rig.transport.sent(), "AA");
}

TEST(BootloaderAnswer, NothingWithoutAnArmedUpdate)
{
    Rig rig(Model::Puffin);
    rig.feed("Puffin_boot_v1\r");
    passHoldoff(rig);
    rig.feed("Puffin_boot_v1\r");
    EXPECT_TRUE(rig.transport.sent().isEmpty());
    EXPECT_EQ(rig.observer.events, QStringList({"log:Hardware is connected", "log:Bootloader: Puffin_boot_v1",
                                                "log:Hardware is connected", "log:Bootloader: Puffin_boot_v1"}));
}

} // namespace

// A firmware file is a few hundred KiB; the sender counts in int.
TEST(FirmwareFileLimit, ALargerFileIsRefusedAndArmsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString atLimit = dir.filePath(QStringLiteral("at.enc"));
    const QString above = dir.filePath(QStringLiteral("above.enc"));
    for (const auto &[path, size] : {std::pair{atLimit, FirmwareSender::kMaxFileBytes},
                                     std::pair{above, FirmwareSender::kMaxFileBytes + 1}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    QString error;
    EXPECT_EQ(FirmwareSender::readFile(atLimit, &error).value_or(QByteArray()).size(), FirmwareSender::kMaxFileBytes)
        << qPrintable(error);
    for (const QString &path : {above, QStringLiteral("/dev/zero")}) {
        EXPECT_FALSE(FirmwareSender::readFile(path, &error).has_value()) << qPrintable(path);
        EXPECT_TRUE(error.endsWith(QStringLiteral("it is larger than 16 MiB"))) << qPrintable(error);
    }

    Rig rig(Model::Lark);
    rig.exchange.firmware().load(QByteArray(int(FirmwareSender::kMaxFileBytes + 1), '\0'));
    EXPECT_FALSE(rig.exchange.firmware().armed());
    EXPECT_EQ(rig.observer.events, QStringList({"log:The firmware file is larger than 16 MiB"}));
    rig.feed("Lark_070125\r");
    EXPECT_TRUE(rig.transport.sent().isEmpty());
}
