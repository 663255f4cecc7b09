// The device clock: the record built from local time, the set and read
// commands, the reply captured after "SystemTime" and its text, silence.
#include "DeviceClock.h"
#include "ExchangeRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace aviary;
using namespace aviary::testing;
using ::testing::ElementsAre;

namespace {

// QDateTime built from a date and a time with no time spec is local time, which is what
// fromLocalTime expects.
QDateTime local(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// QByteArray::fromHex skips characters that are not hex digits, so the space in each table entry
// only splits the date bytes from the time bytes.
QByteArray hex(const char *digits) { return QByteArray::fromHex(digits); }

using Entry = ScriptedTransport::Entry;

} // namespace

TEST(ClockRecord, IsBuiltFromTheLocalDateAndTime)
{
    // Each record is year minus 2000, month, day, hour, minute and second, one byte each; for
    // 2031-02-03 14:05:09 that is 31, 2, 3, 14, 5, 9, or 1f 02 03 0e 05 09.
    const struct {
        QDateTime time;
        QByteArray record; // empty: refused
    } cases[] = {
        {local(2031, 2, 3, 14, 5, 9), hex("1f0203 0e0509")},
        {local(2000, 1, 1, 0, 0, 0), hex("000101 000000")},
        {local(2099, 12, 31, 23, 59, 59), hex("630c1f 173b3b")},
        {local(2024, 2, 29, 12, 0, 1), hex("18021d 0c0001")},
        {local(2100, 1, 1, 0, 0, 0), {}},
        {local(1999, 12, 31, 23, 59, 59), {}},
        {local(2255, 6, 1, 0, 0, 0), {}}, // would wrap to a byte of 255
        {QDateTime(), {}},
    };
    // SCOPED_TRACE labels any failure with the case's ISO time, so a failing row in the table can
    // be identified.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        const ClockRecord r = ClockRecord::fromLocalTime(c.time);
        EXPECT_EQ(r.bytes, c.record);
        // A record counts as ok exactly when it has bytes, and for a refused time the printed
        // error text shows why.
        EXPECT_EQ(r.ok(), !c.record.isEmpty()) << r.error.toStdString();
    }
    // A refusal names both the rejected date and the accepted span of years.
    const ClockRecord late = ClockRecord::fromLocalTime(local(2100, 3, 4, 5, 6, 7));
    EXPECT_TRUE(late.error.contains("2100-03-04")) << late.error.toStdString();
    EXPECT_TRUE(late.error.contains("2000 to 2099")) << late.error.toStdString();
}

TEST(ClockRecord, ReplyTextHasAtLeastTwoDigitsPerByte)
{
    // Each byte prints in decimal, zero-padded to two digits; values from 100 up take three
    // digits, so 0xc8 prints as 200 and 0xff as 255, and 2000 is not added back to the year.
    const std::pair<QByteArray, const char *> cases[] = {
        {hex("180c1f 173b3a"), "24/12/31 23:59:58"},
        {hex("070707 070707"), "07/07/07 07:07:07"},
        {hex("c80102 030405"), "200/01/02 03:04:05"},
        {hex("000000 000000"), "00/00/00 00:00:00"},
        {hex("ffffff ffffff"), "255/255/255 255:255:255"},
    };
    for (const auto &[record, text] : cases)
        EXPECT_EQ(ClockRecord::text(record), QString::fromLatin1(text)) << record.toHex().toStdString();
}

TEST(DeviceClock, SetSendsTheRecordAfterSetTimerAndLetsThePortClose)
{
    // Both Heron3 and Osprey are expected to frame the set command identically.
    for (Model model : {Model::Heron3, Model::Osprey}) {
        ExchangeRig rig(model);
        const ClockRecord r = ClockRecord::fromLocalTime(local(2031, 2, 3, 14, 5, 9));
        // The line carries a 100 ms wait, then 15 bytes: a carriage return, the 8 letters of
        // "SetTimer" and the 6 record bytes.
        ASSERT_TRUE(rig.exchange.sendClockSet(r.bytes));
        EXPECT_THAT(rig.transport.timeline(),
                    ElementsAre(Entry(ScriptedTransport::wait(100)),
                                Entry(ScriptedTransport::bytes(QByteArray("\rSetTimer\x1F\x02\x03\x0E\x05\x09", 15)))));
        // A set expects no reply, so no clock timer starts and only the port-close timer is
        // scheduled.
        EXPECT_THAT(rig.observer.events, ElementsAre("portCloseTimer")) << "no answer is awaited";
    }
}

TEST(DeviceClock, ReadSendsGetTimerAndStartsTheReplyTimer)
{
    ExchangeRig rig(Model::Heron3);
    // A read writes "\rGetTimer" after the same 100 ms wait and arms a 1000 ms reply timer.
    ASSERT_TRUE(rig.exchange.sendClockRead());
    EXPECT_THAT(rig.transport.timeline(), ElementsAre(Entry(ScriptedTransport::wait(100)),
                                                      Entry(ScriptedTransport::bytes("\rGetTimer"))));
    EXPECT_THAT(rig.observer.events, ElementsAre("startClockTimer:1000"));

    // The 18 bytes are "\r\n" (2), "SystemTime" (10) and a six-byte record; after the sixth byte
    // the record is reported in hex, then the reply timer stops, then the port close is scheduled.
    rig.feed(QByteArray("\r\nSystemTime\x18\x0C\x1F\x17\x3B\x3A", 18));
    EXPECT_THAT(rig.observer.events,
                ElementsAre("startClockTimer:1000", "clock:18 0c 1f 17 3b 3a", "stopClockTimer", "portCloseTimer"));
    EXPECT_EQ(ClockRecord::text(hex("180c1f173b3a")), "24/12/31 23:59:58");
    EXPECT_FALSE(rig.exchange.clockCaptureActive());
}

TEST(DeviceClock, ReplyBytesThatSpellATokenAreCapturedAndStillRecognised)
{
    // The capture runs before token recognition: six bytes "CfgOK\r" are the
    // clock record and the token as well.
    ExchangeRig rig(Model::Heron3);
    // The capture starts on "SystemTime" alone; no read was sent in this test.
    rig.feed("\rSystemTime");
    EXPECT_TRUE(rig.exchange.clockCaptureActive());
    rig.feed("CfgOK\r");
    // The ASCII bytes C, f, g, O, K and a carriage return are 43 66 67 4f 4b 0d.
    EXPECT_EQ(rig.observer.with("clock:"), QStringList{"43 66 67 4f 4b 0d"});
    EXPECT_TRUE(rig.observer.events.contains("acknowledged"));
}

TEST(DeviceClock, SilenceClosesThePortAndAShortReplyStaysOpen)
{
    ExchangeRig rig(Model::Heron3);
    ASSERT_TRUE(rig.exchange.sendClockRead());
    // The 14 bytes are "\r" (1), "SystemTime" (10) and only three record bytes.
    rig.feed(QByteArray("\rSystemTime\x18\x0C\x1F", 14));
    // The timeout stops the timer and closes the port, but it emits no clock event and does not
    // end the capture.
    rig.exchange.clockTimeout();
    EXPECT_THAT(rig.observer.events, ElementsAre("startClockTimer:1000", "stopClockTimer", "closePort"));
    EXPECT_TRUE(rig.exchange.clockCaptureActive()) << "three of six bytes: the capture waits";

    // The next bytes, whatever they are, complete it.
    rig.feed(QByteArray("\rVe", 3));
    // The three held bytes plus "\r", 'V' and 'e' make six, which completes the record as 18 0c 1f
    // 0d 56 65.
    EXPECT_EQ(rig.observer.with("clock:"), QStringList{"18 0c 1f 0d 56 65"});
    EXPECT_FALSE(rig.exchange.clockCaptureActive());
}

TEST(DeviceClock, ModelsWithoutAClockSendNothing)
{
    // Each of these models reports no clock, so both commands return false and nothing is written
    // or emitted.
    for (Model model : {Model::Lark, Model::Finch, Model::Plover, Model::Puffin}) {
        ExchangeRig rig(model);
        EXPECT_FALSE(rig.exchange.profile().hasClock());
        EXPECT_FALSE(rig.exchange.sendClockSet(hex("1f0203 0e0509")));
        EXPECT_FALSE(rig.exchange.sendClockRead());
        EXPECT_TRUE(rig.transport.timeline().empty());
        EXPECT_TRUE(rig.observer.events.isEmpty());
    }
    ExchangeRig heron(Model::Heron3);
    EXPECT_FALSE(heron.exchange.sendClockSet(hex("1f0203"))) << "a record of three bytes";
    // The six-byte length check comes before anything is written, so the refused set leaves the
    // timeline empty.
    EXPECT_TRUE(heron.transport.timeline().empty());
}
