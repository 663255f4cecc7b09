// The Osprey's write in three announced parts, each acknowledged before the
// next, against a scripted device on an in-memory line.
#include "AcknowledgedWrite.h"
#include "Codec.h"
#include "ExchangeRig.h"

#include <gtest/gtest.h>

using namespace aviary;
using namespace aviary::testing;

namespace {

// The key the rig's exchange is built with; scrambled() uses it too, so the expected bytes match
// those the write puts on the line.
const QByteArray kKey("HeronTest4");
const QByteArray kExit("\n\rexit\n\r");
// Opens each part on the line and is followed by one byte numbering it: 0x02 for the first part,
// then 0x03 and 0x04. With that byte it is 10 bytes, and counting it in the sent bytes counts the
// parts begun.
const QByteArray kAnnouncement = QByteArray::fromHex("0A0D43464744415441");

QByteArray sampleImage()
{
    // 12288 bytes are exactly three parts of 4096.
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
        // A send of exactly 4098 bytes is one part's 4096 data bytes plus its 2-byte checksum. The
        // answer is fed inside that send, so it is already in before the sender first waits; once
        // the answers run out, the device stays silent.
        transport.onSend = [this](const QByteArray &bytes) {
            pending += bytes;
            // The 4098 bytes of a part go out in one send, after its announcement.
            if (bytes.size() == 4098 && partsHeard < int(this->answers.size()))
                feed(this->answers[partsHeard++]);
        };
    }
    AcknowledgedWrite::Result write(const QByteArray &image = sampleImage())
    {
        // The clock reads nowMs, and each wait adds its milliseconds and counts one poll, so nowMs
        // ends as the total time the write waited.
        return AcknowledgedWrite::run(exchange, transport, keyUsed(), image,
                                      {[this] { return nowMs; }, [this](int ms) { nowMs += ms; polls++; }});
    }
    // A null usedKey falls back to kKey; the last test sets it to a short key.
    QByteArray keyUsed() const { return usedKey.isNull() ? kKey : usedKey; }

    std::vector<QByteArray> answers;
    QByteArray pending;
    QByteArray usedKey;
    // Index of the next answer, advanced once per part heard.
    int partsHeard = 0;
    qint64 nowMs = 0;
    int polls = 0;
};

// Takes the part by value and scrambles that copy in place with kKey, giving the bytes the device
// receives; the checksum below is taken over these, not over the plain image.
QByteArray scrambled(QByteArray part)
{
    ScrambleImage(reinterpret_cast<uint8_t *>(part.data()), int(part.size()), kKey.constData(), int(kKey.size()));
    return part;
}

} // namespace

TEST(OspreyWrite, ThreeAnnouncedPartsWithChecksumsOverTheScrambledBytes)
{
    // The second answer comes wrapped in line ends, so the token must be found with other bytes
    // around it.
    WriteRig rig({"CfgOK", "\r\nCfgOK\r\n", "CfgOK"});
    const auto result = rig.write();
    EXPECT_EQ(result.outcome, AcknowledgedWrite::Outcome::Sent);
    EXPECT_EQ(AcknowledgedWrite::message(result.outcome), "Configuration was sent");

    const QByteArray image = sampleImage();
    // The exit text, the first announcement and its number byte go out together, before any wait.
    std::vector<ScriptedTransport::Entry> expected = {ScriptedTransport::bytes(kExit + kAnnouncement + char(0x02))};
    for (int part = 0; part < 3; ++part) {
        const QByteArray sent = scrambled(image.mid(4096 * part, 4096));
        const uint16_t crc = Crc16(reinterpret_cast<const uint8_t *>(sent.constData()), 4096);
        // Each part's data follows its announcement after a 50 ms wait.
        expected.push_back(ScriptedTransport::wait(50));
        // The checksum follows the data, low byte first.
        QByteArray frame = sent + char(crc & 0xFF) + char(crc >> 8);
        // The next part's announcement follows a frame with no wait between; nothing follows the
        // third frame.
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
        // failedPart is 1-based; partsSent counts the announcements that went out, the failed
        // part's included.
        int partsSent;
        const char *message;
    };
    // A silent device still gets the part it waits on, so failedPart and partsSent agree in every
    // case; "Cfg OK" with its space is not taken as an acknowledgement.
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
        // The failure line names the failed part, as in "Part 3".
        EXPECT_TRUE(AcknowledgedWrite::failureLogLine(result).contains(QStringLiteral("Part %1").arg(c.failedPart)));
        EXPECT_EQ(rig.transport.sent().count(kAnnouncement), c.partsSent);
        // For example, a refusal after part 2 sends 8 + 2 × (10 + 4098) = 8224 bytes.
        EXPECT_EQ(int(rig.transport.sent().size()), 8 + c.partsSent * (10 + 4098));
        if (c.outcome == AcknowledgedWrite::Outcome::NotResponding) {
            // Silence ends once the answer time has passed; the upper bound allows up to 10 ms
            // past it.
            EXPECT_GE(rig.nowMs, 2000) << "the answer time of a part";
            EXPECT_LE(rig.nowMs, 2010);
        } else {
            // A refusal reports one error line, "Write ERROR", and ends before the answer time
            // could run out.
            EXPECT_EQ(rig.observer.with("error:"), QStringList{"Write ERROR"});
            EXPECT_LT(rig.nowMs, 2000);
        }
    }
}

TEST(OspreyWrite, AnAcknowledgementBeforeAPartDoesNotCountForIt)
{
    // "CfgOK" while no write runs only sets the flag; each part clears it first.
    WriteRig rig({});
    // Fed before the write, the token sets the flag while no part is under way.
    rig.feed("CfgOK");
    ASSERT_TRUE(rig.exchange.writeAcknowledged());
    // The write clears the flag before part 1, so the early token does not count and part 1 fails
    // for want of an answer.
    const auto result = rig.write();
    EXPECT_EQ(result.outcome, AcknowledgedWrite::Outcome::NotResponding);
    EXPECT_EQ(result.failedPart, 1);
}

// A device on a line that takes 356 ms for a part: answers are heard at
// given times after a part was handed to the line, and time moves only
// while the sender waits.
struct TimedRig : ExchangeRig {
    struct Answer {
        int part;    // 1-based
        int afterMs; // after the part was handed over
    };
    explicit TimedRig(std::vector<Answer> answers) : ExchangeRig(Model::Osprey, kKey), answers(std::move(answers))
    {
        // Each part takes 356 ms on the line after it is handed over.
        transport.lineDelayMs = 356;
        transport.onSend = [this](const QByteArray &bytes) {
            // Records when each part's 4098 bytes were handed over, in part order, so handedAt[n -
            // 1] belongs to part n.
            if (bytes.size() == 4098)
                handedAt.push_back(transport.now);
        };
    }
    AcknowledgedWrite::Result write()
    {
        AcknowledgedWrite::Waiting waiting{[this] { return qint64(transport.now); },
                                           [this](int ms) {
                                               // Time moves only here; after each step, every
                                               // answer whose part has been handed over and whose
                                               // delay has passed is fed.
                                               transport.now += uint32_t(ms);
                                               for (Answer &a : answers)
                                                   if (a.part <= int(handedAt.size()) && a.afterMs >= 0
                                                       && transport.now >= handedAt[a.part - 1] + uint32_t(a.afterMs)) {
                                                       feed("\r\nCfgOK\r\n");
                                                       // Marks the answer heard: a negative afterMs fails
                                                       // the check above, so each answer is fed once.
                                                       a.afterMs = -1; // heard
                                                   }
                                           }};
        // Collects the write's log lines so they can be compared with each case.
        waiting.log = [this](const QString &line) { log << line; };
        return AcknowledgedWrite::run(exchange, transport, kKey, sampleImage(), waiting);
    }
    std::vector<Answer> answers;
    std::vector<uint32_t> handedAt;
    QStringList log;
};

TEST(OspreyWrite, OnlyAnAnswerHeardOnceThePartHasLeftTheLineAnswersIt)
{
    struct Case {
        const char *name;
        std::vector<TimedRig::Answer> answers;
        AcknowledgedWrite::Outcome outcome;
        int failedPart;
        QStringList log;
    };
    // With 356 ms on the line, an answer at 360 ms comes 4 ms after its part is in and one at 100
    // ms comes while the part is still on the line; 2300 ms is 356 + 1944, inside the 2000 ms
    // answer time.
    const Case cases[] = {
        {"each part answered once it is in", {{1, 360}, {2, 360}, {3, 360}}, AcknowledgedWrite::Outcome::Sent, 0, {}},
        {"late answers within the answer time", {{1, 1500}, {2, 2300}, {3, 400}}, AcknowledgedWrite::Outcome::Sent, 0,
         {}},
        // The repeat of part 1's answer comes while part 2 is on its way: it answers nothing.
        {"part 1 answered twice, part 2 never", {{1, 360}, {1, 510}}, AcknowledgedWrite::Outcome::NotResponding, 2,
         {"A \"CfgOK\" came before part 2 had gone out; it answers nothing"}},
        {"part 1 answered twice, part 3 never", {{1, 360}, {1, 510}, {2, 360}},
         AcknowledgedWrite::Outcome::NotResponding, 3,
         {"A \"CfgOK\" came before part 2 had gone out; it answers nothing"}},
        {"part 2 answered before it was in", {{1, 360}, {2, 100}}, AcknowledgedWrite::Outcome::NotResponding, 2,
         {"A \"CfgOK\" came before part 2 had gone out; it answers nothing"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimedRig rig(c.answers);
        const auto result = rig.write();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.failedPart, c.failedPart);
        EXPECT_EQ(rig.log, c.log);
        if (c.outcome == AcknowledgedWrite::Outcome::NotResponding) {
            // In every silent case the failed part was handed over, so the device may hold it.
            EXPECT_TRUE(result.failedPartSent);
            // The answer time counts from the part's last byte on the line.
            EXPECT_GE(rig.transport.now, rig.handedAt.back() + 356 + 2000);
            EXPECT_LE(rig.transport.now, rig.handedAt.back() + 356 + 2010);
        }
    }
}

TEST(OspreyWrite, TheFailureLineSaysWhatTheDeviceMayHold)
{
    using O = AcknowledgedWrite::Outcome;
    // The last value decides the wording: true lets the line say the failed part may be in the
    // device, false says it was not written, and Sent gives an empty line.
    const struct {
        AcknowledgedWrite::Result result;
        const char *line;
    } cases[] = {
        {{O::NotResponding, 3, 1, true},
         "Part 1 of the configuration was not confirmed; the device may hold part 1 of the new configuration and "
         "parts 2–3 of the old; read it back or write again"},
        {{O::NotResponding, 3, 2, true},
         "Part 2 of the configuration was not confirmed; the device holds part 1 of the new configuration, may hold "
         "part 2 of the new one and holds part 3 of the old; read it back or write again"},
        {{O::NotResponding, 3, 3, true},
         "Part 3 of the configuration was not confirmed; the device holds parts 1–2 of the new configuration and may "
         "hold part 3 of the new one; read it back or write again"},
        // A part whose last byte never reached the line is known not to be there.
        {{O::NotResponding, 3, 1, false}, "Part 1 of the configuration was not written; nothing was written"},
        {{O::NotResponding, 3, 3, false}, "Part 3 of the configuration was not written; parts 1 to 2 stay written in the device"},
        {{O::Refused, 3, 2, true}, "Part 2 of the configuration was not written; part 1 stays written in the device"},
        {{O::Sent, 3, 0, false}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AcknowledgedWrite::failureLogLine(c.result), QString::fromUtf8(c.line));
}

TEST(OspreyWrite, NothingIsSentWithoutTheKeyOrForAnotherModel)
{
    // The short key stops the write before any byte goes out.
    WriteRig rig({"CfgOK", "CfgOK", "CfgOK"});
    rig.usedKey = QByteArray("short");
    EXPECT_EQ(rig.write().outcome, AcknowledgedWrite::Outcome::NotWritten);
    EXPECT_TRUE(rig.transport.sent().isEmpty());

    // A Plover exchange is refused in the same way; its clock and waits do nothing, since no part
    // is sent.
    ExchangeRig plover(Model::Plover, kKey);
    const auto result = AcknowledgedWrite::run(plover.exchange, plover.transport, kKey, sampleImage(),
                                               {[] { return qint64(0); }, [](int) {}});
    EXPECT_EQ(result.outcome, AcknowledgedWrite::Outcome::NotWritten);
    EXPECT_TRUE(plover.transport.sent().isEmpty());
}
