// The Osprey's write in three announced parts, each acknowledged before the
// next, against a scripted device on an in-memory line.
#include "AcknowledgedWrite.h"
#include "Codec.h"
#include "ExchangeRig.h"

#include <gtest/gtest.h>

using namespace aviary;
using namespace aviary::testing;

namespace {

const QByteArray kKey("HeronTest4");
const QByteArray kExit("\n\rexit\n\r");
const QByteArray kAnnouncement = QByteArray::fromHex("0A0D43464744415441");

QByteArray sampleImage()
{
    QByteArray image(12288, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + i / 4096) & 0xFF);
    return image;
}

// A device that answers each complete part with the answer given for it
// ("" for silence), and a clock that only moves while the sender waits.
struct WriteRig : ExchangeRig {
    explicit WriteRig(std::vector<QByteArray> answers, const QByteArray &key = kKey)
        : ExchangeRig(Model::Osprey, key), answers(std::move(answers))
    {
        transport.onSend = [this](const QByteArray &bytes) {
            pending += bytes;
            // The 4098 bytes of a part go out in one send, after its announcement.
            if (bytes.size() == 4098 && partsHeard < int(this->answers.size()))
                feed(this->answers[partsHeard++]);
        };
    }
    AcknowledgedWrite::Result write(const QByteArray &image = sampleImage())
    {
        return AcknowledgedWrite::run(exchange, transport, keyUsed(), image,
                                      {[this] { return nowMs; }, [this](int ms) { nowMs += ms; polls++; }});
    }
    QByteArray keyUsed() const { return usedKey.isNull() ? kKey : usedKey; }

    std::vector<QByteArray> answers;
    QByteArray pending;
    QByteArray usedKey;
    int partsHeard = 0;
    qint64 nowMs = 0;
    int polls = 0;
};

QByteArray scrambled(QByteArray part)
{
    ScrambleImage(reinterpret_cast<uint8_t *>(part.data()), int(part.size()), kKey.constData(), int(kKey.size()));
    return part;
}

} // namespace

TEST(OspreyWrite, ThreeAnnouncedPartsWithChecksumsOverTheScrambledBytes)
{
    WriteRig rig({"CfgOK", "\r\nCfgOK\r\n", "CfgOK"});
    const auto result = rig.write();
    EXPECT_EQ(result.outcome, AcknowledgedWrite::Outcome::Sent);
    EXPECT_EQ(AcknowledgedWrite::message(result.outcome), "Configuration was sent");

    const QByteArray image = sampleImage();
    std::vector<ScriptedTransport::Entry> expected = {ScriptedTransport::bytes(kExit + kAnnouncement + char(0x02))};
    for (int part = 0; part < 3; ++part) {
        const QByteArray sent = scrambled(image.mid(4096 * part, 4096));
        const uint16_t crc = Crc16(reinterpret_cast<const uint8_t *>(sent.constData()), 4096);
        expected.push_back(ScriptedTransport::wait(50));
        QByteArray frame = sent + char(crc & 0xFF) + char(crc >> 8);
        if (part < 2)
            frame += kAnnouncement + char(0x03 + part);
        expected.push_back(ScriptedTransport::bytes(frame));
    }
    EXPECT_EQ(rig.transport.timeline(), expected);
    EXPECT_EQ(rig.transport.sent().size(), 12332) << "8 + 3 x (10 + 4098) bytes advance the progress";
    EXPECT_EQ(rig.polls, 0) << "each acknowledgement was in before the first look";
}

TEST(OspreyWrite, FailuresEndTheWriteAfterThePartConcerned)
{
    struct Case {
        const char *name;
        std::vector<QByteArray> answers;
        AcknowledgedWrite::Outcome outcome;
        int failedPart;
        int partsSent;
        const char *message;
    };
    const Case cases[] = {
        {"acknowledged 1 and 2, then silence", {"CfgOK", "CfgOK"}, AcknowledgedWrite::Outcome::NotResponding, 3, 3,
         "Device Not Responding"},
        {"WRITEERROR after part 2", {"CfgOK", "WRITEERROR"}, AcknowledgedWrite::Outcome::Refused, 2, 2, "Write Error"},
        {"WRITEERROR after part 1", {"WRITEERROR"}, AcknowledgedWrite::Outcome::Refused, 1, 1, "Write Error"},
        {"a silent device", {}, AcknowledgedWrite::Outcome::NotResponding, 1, 1, "Device Not Responding"},
        {"a broken token is no acknowledgement", {"CfgOK", "Cfg OK"}, AcknowledgedWrite::Outcome::NotResponding, 2, 2,
         "Device Not Responding"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteRig rig(c.answers);
        const auto result = rig.write();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.failedPart, c.failedPart);
        EXPECT_EQ(AcknowledgedWrite::message(result.outcome), c.message);
        EXPECT_TRUE(AcknowledgedWrite::failureLogLine(result).contains(QStringLiteral("Part %1").arg(c.failedPart)));
        EXPECT_EQ(rig.transport.sent().count(kAnnouncement), c.partsSent);
        EXPECT_EQ(int(rig.transport.sent().size()), 8 + c.partsSent * (10 + 4098));
        if (c.outcome == AcknowledgedWrite::Outcome::NotResponding) {
            EXPECT_GE(rig.nowMs, 2000) << "the answer time of a part";
            EXPECT_LE(rig.nowMs, 2010);
        } else {
            EXPECT_EQ(rig.observer.with("error:"), QStringList{"Write ERROR"});
            EXPECT_LT(rig.nowMs, 2000);
        }
    }
}

TEST(OspreyWrite, AnAcknowledgementBeforeAPartDoesNotCountForIt)
{
    // "CfgOK" while no write runs only sets the flag; each part clears it first.
    WriteRig rig({});
    rig.feed("CfgOK");
    ASSERT_TRUE(rig.exchange.writeAcknowledged());
    const auto result = rig.write();
    EXPECT_EQ(result.outcome, AcknowledgedWrite::Outcome::NotResponding);
    EXPECT_EQ(result.failedPart, 1);
}

TEST(OspreyWrite, NothingIsSentWithoutTheKeyOrForAnotherModel)
{
    WriteRig rig({"CfgOK", "CfgOK", "CfgOK"});
    rig.usedKey = QByteArray("short");
    EXPECT_EQ(rig.write().outcome, AcknowledgedWrite::Outcome::NotWritten);
    EXPECT_TRUE(rig.transport.sent().isEmpty());

    ExchangeRig plover(Model::Plover, kKey);
    const auto result = AcknowledgedWrite::run(plover.exchange, plover.transport, kKey, sampleImage(),
                                               {[] { return qint64(0); }, [](int) {}});
    EXPECT_EQ(result.outcome, AcknowledgedWrite::Outcome::NotWritten);
    EXPECT_TRUE(plover.transport.sent().isEmpty());
}
