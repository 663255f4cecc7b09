// The bootloader exchange on the line: handshake, the one block sender in
// both length orders, refusals, damaged files and a window closed mid-block.
#include "ConfigExchange.h"
#include "ExchangeRig.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace aviary;
using namespace aviary::testing;
using ::testing::ElementsAre;

namespace {

// Building from ints lets the tables hold zero bytes and values above 127 without string escapes;
// each int is narrowed to char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Rig adds helpers on top of ExchangeRig that empty the transport's record each time it is read,
// so every check sees only the bytes of one step.
struct Rig : ExchangeRig {
    using ExchangeRig::ExchangeRig;
    FirmwareSender &firmware() { return exchange.firmware(); }
    // Sent since the last call.
    QByteArray takeSent()
    {
        // The bytes are copied before the transport is cleared; a second call with no step in
        // between returns empty.
        const QByteArray all = transport.sent();
        transport.clear();
        return all;
    }
    QByteArray stepAndTake()
    {
        firmware().step();
        return takeSent();
    }
    // A two-block file armed, the device in its bootloader and the first
    // block sent; what was recorded until then is forgotten.
    void firstOfTwoBlocksSent()
    {
        // Two one-byte blocks, 'a' and 'b', with the length high byte first; after BOOT, the first
        // step sends 00 01 'a'.
        firmware().load(bytes({0, 1, 'a', 0, 1, 'b'}));
        feed("\rBOOT\r");
        stepAndTake();
        // Clearing the events leaves the test with only what comes after the first block.
        observer.events.clear();
    }
};

// The first token of the model's profile is the identification line the device prints.
const char *identification(Model model) { return ExchangeProfile::forModel(model).tokens.front().text; }

// ---- the two-block file, in both length orders --------------------------------

struct TwoBlocks {
    // The model chooses the byte order of the lengths in the file.
    Model model;
    QByteArray file;
    QByteArray afterLastAck; // what the last "ACK" puts on the line
};

class TwoBlockFile : public ::testing::TestWithParam<TwoBlocks>
{
};

// File lengths use the model's order, but on the line they always go high byte first; Puffin's 03
// 00 goes out as 00 03.
TEST_P(TwoBlockFile, GoesOutBlockByBlockHighByteFirst)
{
    const TwoBlocks &p = GetParam();
    Rig rig(p.model);
    rig.firmware().load(p.file);
    EXPECT_TRUE(rig.state.FirmwareLoaded);
    // The progress maximum is the file size plus ten, so 19 for these nine-byte files.
    EXPECT_EQ(rig.firmware().progressMaximum(), int(p.file.size()) + 10);

    // With an update loaded, the identification is answered with a single "A".
    rig.feed(QByteArray("\r\n") + identification(p.model) + "\r\n");
    EXPECT_EQ(rig.takeSent(), "A");
    EXPECT_EQ(rig.stepAndTake(), "") << "nothing before BOOT";

    rig.feed("BOOT\r\n");
    EXPECT_EQ(rig.stepAndTake(), bytes({0x00, 0x03, 'a', 'b', 'c'}));
    EXPECT_EQ(rig.stepAndTake(), "") << "the next block waits for ACK";
    // FirmwareSent counts data bytes only, not length bytes: 3 after "abc", 5 after "de".
    EXPECT_EQ(rig.state.FirmwareSent, 3);

    rig.feed("ACK\r\n");
    EXPECT_EQ(rig.stepAndTake(), bytes({0x00, 0x02, 'd', 'e'}));
    EXPECT_EQ(rig.state.FirmwareSent, 5);

    rig.feed("ACK\r\n");
    // After the last ACK there are no blocks left; Lark and Osprey then send one zero byte and
    // Puffin sends nothing.
    EXPECT_EQ(rig.stepAndTake(), p.afterLastAck);
    EXPECT_FALSE(rig.state.FirmwareLoaded);
    EXPECT_FALSE(rig.state.FirmwareRunning);
    EXPECT_TRUE(rig.state.FirmwareData.isEmpty());
    // Progress reports the running FirmwareSent totals, one for each block.
    EXPECT_THAT(rig.observer.with("progress:"), ElementsAre("3", "5"));
    const QStringList tail = rig.observer.events.mid(rig.observer.events.size() - 3);
    EXPECT_THAT(tail, ElementsAre("log:Firmware file has been sent", "log:Firmware file is closing", "ended:Completed"));

    // An ACK that arrives after the update has ended must not start anything again.
    rig.feed("ACK\r\n");
    EXPECT_EQ(rig.stepAndTake(), "") << "an ended update sends nothing more";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TwoBlockFile,
    ::testing::Values(
        TwoBlocks{Model::Lark, bytes({0x00, 0x03, 'a', 'b', 'c', 0x00, 0x02, 'd', 'e'}), bytes({0x00})},
        TwoBlocks{Model::Osprey, bytes({0x00, 0x03, 'a', 'b', 'c', 0x00, 0x02, 'd', 'e'}), bytes({0x00})},
        TwoBlocks{Model::Puffin, bytes({0x03, 0x00, 'a', 'b', 'c', 0x02, 0x00, 'd', 'e'}), QByteArray()}),
    [](const auto &info) { return modelId(info.param.model).toStdString(); });

TEST(BlockSender, LengthWithAHighLowByteSendsThatManyBytes)
{
    for (Model model : {Model::Lark, Model::Puffin}) {
        Rig rig(model);
        // Data of i times 7, narrowed to char, makes the 400 bytes varied, so a dropped or
        // reordered byte would be caught.
        QByteArray data(400, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        // 400 is 0x0190, so Lark's file stores 01 90 and Puffin's stores 90 01; on the line both
        // become 01 90 followed by all 400 bytes.
        const QByteArray length = model == Model::Lark ? bytes({0x01, 0x90}) : bytes({0x90, 0x01});
        rig.firmware().load(length + data);
        rig.feed("BOOT\r");
        EXPECT_EQ(rig.stepAndTake(), bytes({0x01, 0x90}) + data) << modelId(model).toStdString();
        EXPECT_EQ(rig.state.FirmwareSent, 400);
    }
}

TEST(BlockSender, ZeroLengthBlockSendsOnlyItsLength)
{
    Rig rig(Model::Lark);
    // A zero length is a valid block: only 00 00 goes out, and after the ACK the next block
    // follows.
    rig.firmware().load(bytes({0x00, 0x00, 0x00, 0x01, 'z'}));
    rig.feed("BOOT\r");
    EXPECT_EQ(rig.stepAndTake(), bytes({0x00, 0x00}));
    rig.feed("ACK\r");
    EXPECT_EQ(rig.stepAndTake(), bytes({0x00, 0x01, 'z'}));
}

// A bootloader that acknowledges every block: what it stores is the file's data.
TEST(BlockSender, DeviceStoresTheFilesData)
{
    for (Model model : {Model::Heron3, Model::Puffin}) {
        Rig rig(model);
        QByteArray file, data;
        for (int block = 0; block < 40; ++block) {
            // Block lengths run from 0 (block 0) to under 1100, and many need both bytes; block 3,
            // for example, is 291, which is 01 23.
            const int n = (block * 97) % 1100;
            file.append(model == Model::Puffin ? bytes({n & 0xFF, n >> 8}) : bytes({n >> 8, n & 0xFF}));
            for (int i = 0; i < n; ++i)
                data.append(char(block + i));
            // Each block's data is the last n bytes appended to data, which keeps the file and the
            // expected data in step.
            file.append(data.right(n));
        }
        rig.firmware().load(file);
        // The identification comes first so the line starts with the single "A" reply; that is why
        // parsing starts at offset 1.
        rig.feed(QByteArray(identification(model)) + "\r");
        rig.feed("BOOT\r");
        QByteArray line;
        // 40 blocks plus the final step need 41 rounds; the guard of 100 stops a sender that never
        // finishes from looping forever.
        for (int guard = 0; rig.state.FirmwareLoaded && guard < 100; ++guard) {
            line += rig.stepAndTake();
            rig.feed("ACK\r");
        }
        ASSERT_FALSE(rig.state.FirmwareLoaded);
        QByteArray stored;
        int at = 1; // after the "A"
        // Reads the line back as high-byte-first length and data records; a lone trailing byte is
        // skipped because a record needs two length bytes.
        while (at + 2 <= line.size()) {
            const int n = uint8_t(line[at]) << 8 | uint8_t(line[at + 1]);
            stored += line.mid(at + 2, n);
            at += 2 + n;
        }
        EXPECT_EQ(stored, data) << modelId(model).toStdString();
        // The total counts every data byte and none of the length bytes.
        EXPECT_EQ(rig.state.FirmwareSent, data.size());
    }
}

// ---- handshake -------------------------------------------------------------

class Identification : public ::testing::TestWithParam<Model>
{
};

TEST_P(Identification, WithoutAnArmedUpdateOnlyLogs)
{
    Rig rig(GetParam());
    // With no update loaded, an identification writes nothing and only logs the model's lines.
    rig.feed(QByteArray("\r") + identification(GetParam()) + "\r");
    EXPECT_TRUE(rig.transport.sent().isEmpty());
    QStringList expected;
    for (const QString &line : ExchangeProfile::forModel(GetParam()).identificationLog)
        expected.append("log:" + line);
    EXPECT_EQ(rig.observer.events, expected);
    // Without this check, a model with no identification lines would pass trivially.
    EXPECT_FALSE(expected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(AllModels, Identification, ::testing::ValuesIn(kAllModels),
                         [](const auto &info) { return modelId(info.param).toStdString(); });

TEST(Handshake, IdentificationLogLinesPerModel)
{
    EXPECT_EQ(ExchangeProfile::forModel(Model::Lark).identificationLog,
              (QStringList{"Hardware Lark is connected", "Bootloader SW:Lark_070125"}));
    EXPECT_EQ(ExchangeProfile::forModel(Model::Puffin).identificationLog,
              (QStringList{"Hardware is connected", "Bootloader: Puffin_boot_v1"}));
    Rig finch(Model::Finch);
    finch.firmware().load(bytes({0, 1, 9}));
    // Finch knows two bootloader identifications, and each one is answered with its own "A".
    finch.feed("\rFinch_101220\rWren_110301\r");
    EXPECT_EQ(finch.transport.sent(), "AA") << "both Finch bootloaders are answered";
}

TEST(Handshake, BootLogsAndStartsFromTheBeginning)
{
    Rig rig(Model::Lark);
    rig.firmware().load(bytes({0, 2, 'a', 'b', 0, 1, 'c'}));
    rig.observer.events.clear();
    rig.feed("\rBOOT\r");
    EXPECT_THAT(rig.observer.events, ElementsAre("log:Please wait...", "log:Updating firmware is proceed..."));
    // BOOT sets both FirmwareRunning and FirmwareReady before the first step.
    EXPECT_TRUE(rig.state.FirmwareRunning);
    EXPECT_TRUE(rig.state.FirmwareReady);
    EXPECT_EQ(rig.stepAndTake(), bytes({0, 2, 'a', 'b'}));

    // A bootloader that starts over gets the whole file again, to its end.
    rig.feed("\rBOOT\r");
    // A repeated BOOT starts again from the first block instead of moving on.
    EXPECT_EQ(rig.stepAndTake(), bytes({0, 2, 'a', 'b'}));
    rig.feed("\rACK\r");
    EXPECT_EQ(rig.stepAndTake(), bytes({0, 1, 'c'}));
    rig.feed("\rACK\r");
    EXPECT_EQ(rig.stepAndTake(), bytes({0}));
    // Two BOOTs still end the update only once.
    EXPECT_EQ(rig.observer.with("ended:"), QStringList{"Completed"});
}

// Each refusal token comes with the reason that is logged for it.
struct Refusal {
    const char *token;
    const char *reason;
};

class Refused : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(Refused, EndsWithUpdateFailure)
{
    Rig rig(Model::Lark);
    rig.firstOfTwoBlocksSent();
    rig.feed(QByteArray("\r") + GetParam().token + "\r");
    // A failure ends in this order: the closing log, the end reason, the specific reason, the
    // generic failure log, then the error.
    EXPECT_THAT(rig.observer.events,
                ElementsAre("log:Firmware file is closing", "ended:Refused", QString("log:") + GetParam().reason,
                            "log:Update failure", "error:Update failure"));
    EXPECT_FALSE(rig.state.FirmwareLoaded);
    // The update is no longer loaded, so a later ACK sends nothing.
    rig.feed("\rACK\r");
    EXPECT_EQ(rig.stepAndTake(), "");
}

INSTANTIATE_TEST_SUITE_P(Tokens, Refused,
                         ::testing::Values(Refusal{"CRCERROR", "Update file is damaged, CRC ERROR..."},
                                           Refusal{"UNKNOWNCOMMAND", "Update file is damaged, Unknown Command..."}),
                         [](const auto &info) { return std::string(info.param.token); });

TEST(Handshake, PuffinResetEndsTheUpdateWithoutAMessage)
{
    Rig rig(Model::Puffin);
    // With nothing loaded, RESET is ignored.
    rig.feed("\rRESET\r");
    EXPECT_TRUE(rig.observer.events.isEmpty()) << "a reset with nothing armed ends nothing";

    rig.firmware().load(bytes({1, 0, 'a', 1, 0, 'b'}));
    rig.feed("\rBOOT\r");
    rig.stepAndTake();
    rig.observer.events.clear();
    // A reset before the last block ends the update as DeviceReset, without failure logs or an
    // error.
    rig.feed("\rRESET\r");
    EXPECT_THAT(rig.observer.events, ElementsAre("log:Firmware file is closing", "ended:DeviceReset"))
        << "a reset before the end of the file";
    EXPECT_FALSE(rig.state.FirmwareLoaded);

    rig.firmware().load(bytes({1, 0, 'a'}));
    rig.feed("\rBOOT\r");
    // Puffin's length 01 00 goes out high byte first as 00 01.
    EXPECT_EQ(rig.stepAndTake(), bytes({0, 1, 'a'}));
    rig.observer.events.clear();
    // A reset after the whole file has gone out counts as completion.
    rig.feed("\rRESET\r");
    EXPECT_THAT(rig.observer.events,
                ElementsAre("log:Firmware file has been sent", "log:Firmware file is closing", "ended:Completed"));
    EXPECT_TRUE(rig.observer.with("error:").isEmpty());
}

// ---- damaged files -----------------------------------------------------------

struct DamagedFile {
    // name becomes the test name of each instance.
    const char *name;
    Model model;
    QByteArray file;
    int blocksBefore; // good blocks sent before the damage is met
};

class Damaged : public ::testing::TestWithParam<DamagedFile>
{
};

TEST_P(Damaged, EndsCleanlySendingNothingOfTheBadBlock)
{
    const DamagedFile &p = GetParam();
    Rig rig(p.model);
    rig.firmware().load(p.file);
    rig.feed("\rBOOT\r");
    // Each good block is sent and acknowledged before the damaged one is reached.
    for (int i = 0; i < p.blocksBefore; ++i) {
        EXPECT_FALSE(rig.stepAndTake().isEmpty());
        rig.feed("\rACK\r");
    }
    rig.observer.events.clear();
    // The step that finds the damage sends nothing of that block, not even its length.
    EXPECT_EQ(rig.stepAndTake(), "");
    EXPECT_THAT(rig.observer.events,
                ElementsAre("log:Firmware file is closing", "ended:Damaged",
                            "log:Update file is damaged, a block runs past the end of the file...",
                            "log:Update failure", "error:Update failure"));
    EXPECT_FALSE(rig.state.FirmwareLoaded);
}

// 0 5 claims five bytes where two remain; 1 0 is 256 with one byte left; a single 7 stands where
// two length bytes should start; Puffin's 9 0 claims nine bytes with one left.
INSTANTIATE_TEST_SUITE_P(
    Files, Damaged,
    ::testing::Values(DamagedFile{"LengthPastTheEnd", Model::Lark, bytes({0, 3, 'a', 'b', 'c', 0, 5, 'd', 'e'}), 1},
                      DamagedFile{"FirstBlockTooLong", Model::Lark, bytes({1, 0, 'a'}), 0},
                      DamagedFile{"HalfALength", Model::Lark, bytes({0, 1, 'a', 7}), 1},
                      DamagedFile{"PuffinLengthPastTheEnd", Model::Puffin, bytes({2, 0, 'a', 'b', 9, 0, 'c'}), 1},
                      DamagedFile{"PuffinHalfALength", Model::Puffin, bytes({1, 0, 'a', 4}), 1}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- closing and re-arming ---------------------------------------------------------

TEST(Closing, WindowClosedMidBlockEndsAtTheNextCountedByte)
{
    Rig rig(Model::Lark);
    rig.firmware().load(bytes({0, 4, 'a', 'b', 'c', 'd', 0, 1, 'e'}));
    rig.feed("\rBOOT\r");
    // onSend runs on each write, so the window can close while the block is still being written.
    rig.transport.onSend = [&](const QByteArray &sent) {
        if (sent.size() > 1) // the data of the block: the window closes in a nested event loop
            rig.firmware().windowClosed();
    };
    // The block's bytes are already on the line, but the count stops at one data byte, and the
    // update ends as Closed.
    EXPECT_EQ(rig.stepAndTake(), bytes({0, 4, 'a', 'b', 'c', 'd'}));
    EXPECT_EQ(rig.state.FirmwareSent, 1);
    EXPECT_FALSE(rig.state.FirmwareLoaded);
    EXPECT_EQ(rig.observer.with("ended:"), QStringList{"Closed"});
}

TEST(Closing, WindowClosedBetweenBlocksEndsAtOnce)
{
    Rig rig(Model::Lark);
    rig.firmware().load(bytes({0, 1, 'a', 0, 1, 'b'}));
    rig.feed("\rBOOT\r");
    rig.stepAndTake();
    // With no block in flight, closing the window ends the update at once.
    rig.firmware().windowClosed();
    EXPECT_FALSE(rig.state.FirmwareLoaded);
    EXPECT_EQ(rig.observer.with("ended:"), QStringList{"Closed"});
    rig.feed("\rACK\r");
    EXPECT_EQ(rig.stepAndTake(), "");
}

TEST(Closing, RefusalDuringTheSendOfABlockIsSafe)
{
    Rig rig(Model::Lark);
    rig.firmware().load(bytes({0, 3, 'a', 'b', 'c'}));
    rig.feed("\rBOOT\r");
    // CRCERROR is handled while the block is being written; the update ends as Refused and counts
    // none of its bytes.
    rig.transport.onSend = [&](const QByteArray &sent) {
        if (sent.size() > 1)
            rig.feed("\rCRCERROR\r"); // handled in a nested event loop while the block goes out
    };
    rig.firmware().step();
    EXPECT_FALSE(rig.state.FirmwareLoaded);
    EXPECT_EQ(rig.state.FirmwareSent, 0);
    EXPECT_EQ(rig.observer.with("ended:"), QStringList{"Refused"});
}

TEST(Closing, LineLostBetweenBlocksEndsWithTheHostsReason)
{
    Rig rig(Model::Lark);
    rig.firstOfTwoBlocksSent();
    // The host's reason is logged between the end reason and the generic failure log.
    rig.firmware().lineLost("The port went away");
    EXPECT_THAT(rig.observer.events,
                ElementsAre("log:Firmware file is closing", "ended:LineLost", "log:The port went away",
                            "log:Update failure", "error:Update failure"));
    EXPECT_FALSE(rig.state.FirmwareLoaded);
    rig.observer.events.clear();
    // Once the update has ended, a second line loss does nothing.
    rig.firmware().lineLost("The port went away");
    EXPECT_TRUE(rig.observer.events.isEmpty()) << "nothing armed, nothing to end";
    rig.feed("\rACK\r");
    EXPECT_EQ(rig.stepAndTake(), "");
}

TEST(Loading, ANewFileReplacesAnArmedOne)
{
    Rig rig(Model::Lark);
    rig.firmware().load(bytes({0, 1, 'a'}));
    // A load logs that the file is loaded and asks for the hardware to be connected and reset.
    EXPECT_THAT(rig.observer.events,
                ElementsAre("log:Firmware file has been loaded", "log:Please connect and reset your hardware"));
    // Loading while a file is already loaded ends the old update as Cancelled and loads the new
    // file in its place.
    rig.firmware().load(bytes({0, 1, 'b'}));
    EXPECT_EQ(rig.observer.with("ended:"), QStringList{"Cancelled"});
    EXPECT_TRUE(rig.state.FirmwareLoaded);
    // FirmwareData holds the file plus one 0 byte.
    EXPECT_EQ(rig.state.FirmwareData, bytes({0, 1, 'b', 0})) << "the file and its spare 0 byte";
    rig.feed("\rBOOT\r");
    EXPECT_EQ(rig.stepAndTake(), bytes({0, 1, 'b'}));
}

TEST(Loading, ReadFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // readFile returns an empty optional both for a missing path and for a directory.
    EXPECT_FALSE(FirmwareSender::readFile(dir.filePath("missing.enc")).has_value());
    EXPECT_FALSE(FirmwareSender::readFile(dir.path()).has_value()) << "a folder is not a file";
    QFile file(dir.filePath("fw.enc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes({0, 2, 0xFF, 0x00}));
    file.close();
    // The contents come back byte for byte, including 0xFF and 0x00.
    EXPECT_EQ(FirmwareSender::readFile(file.fileName()), bytes({0, 2, 0xFF, 0x00}));
}

} // namespace
