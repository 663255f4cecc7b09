// The USB HID link against an in-memory HID layer: output reports, the
// reader thread, arrival and removal of devices, a device closed to the user.
#include "FakeHid.h"
#include "HidLink.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace aviary;
using aviary::test::FakeHidBackend;
using aviary::test::FakeHidHandle;

namespace {

// Byte i is i * 7 + 1 cut to a char. The first byte is 1, so the data differs from the zero
// padding where each payload begins.
QByteArray pattern(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(i * 7 + 1);
    return bytes;
}

class HidLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.TextCallback = [this](const QString &t) { texts << t; };
        // The length is an int8_t, so a count byte of 0x80 arrives as -128. The copy always takes
        // 63 bytes, whatever the length, so padding after the counted bytes stays visible to the
        // tests.
        link.DataCallback = [this](const uint8_t *data, int8_t length) {
            lengths << length;
            payloads << QByteArray(reinterpret_cast<const char *>(data), 63);
        };
    }

    FakeHidBackend backend;
    HidLink link{backend};
    QStringList texts;
    QList<int> lengths;
    QList<QByteArray> payloads;
};

} // namespace

TEST_F(HidLinkTest, WritesSplitIntoReportsWithTheirPayloadCountInByteOne)
{
    struct Case
    {
        int reportLength;
        int count;
        QList<int> counts;
    };
    // Each report gives byte 0 to zero and byte 1 to the count, so it carries length - 2 payload
    // bytes. With 65-byte reports that is 63, and 130 bytes split into 63, 63 and 4. With 33-byte
    // reports it is 31. Zero bytes send no report at all.
    const Case cases[] = {
        {65, 130, {63, 63, 4}},
        {65, 63, {63}},
        {65, 64, {63, 1}},
        {65, 0, {}},
        {33, 62, {31, 31}},
        {0, 70, {63, 7}}, // the device does not say: 65-byte reports
    };
    for (const Case &c : cases) {
        FakeHidBackend hid;
        auto device = hid.plug("/dev/hidraw1", 0x1234, 0x2222, HidBackend::OpenError::None, c.reportLength);
        HidLink l(hid);
        QList<int> progress;
        l.WriteProgressCallback = [&](int n) { progress << n; };
        ASSERT_TRUE(l.OpenHidDevice());
        const QByteArray data = pattern(c.count);
        EXPECT_TRUE(l.WriteReports(reinterpret_cast<const uint8_t *>(data.constData()), c.count));

        // A report length of 0 falls back to 65 bytes, as the last case expects.
        const int length = c.reportLength ? c.reportLength : 65;
        const QList<QByteArray> reports = device->outputs();
        QList<int> counts;
        QByteArray joined;
        for (const QByteArray &r : reports) {
            ASSERT_EQ(r.size(), length) << c.count;
            EXPECT_EQ(r[0], 0);
            const int n = uint8_t(r[1]);
            counts << n;
            joined += r.mid(2, n);
            EXPECT_EQ(r.mid(2 + n), QByteArray(length - 2 - n, '\0')) << "the rest is zero";
        }
        EXPECT_EQ(counts, c.counts) << c.count << " bytes in " << length << "-byte reports";
        EXPECT_EQ(joined, data);
        // The progress callback gets each report's own count, not a running total.
        EXPECT_EQ(progress, c.counts);
    }
}

TEST_F(HidLinkTest, WriteTextIsOneSeriesOfReports)
{
    auto device = backend.plugOurs();
    link.Start();
    ASSERT_TRUE(link.connected());
    EXPECT_TRUE(link.WriteText("CON"));
    ASSERT_EQ(device->outputs().size(), 1);
    // "CON" becomes 0x00, count 3, the three letters, then zero padding. Only the first six bytes
    // are compared.
    EXPECT_EQ(device->outputs()[0].left(6), QByteArray("\x00\x03" "CON\x00", 6));
}

TEST_F(HidLinkTest, NothingIsSentWhileDisconnected)
{
    auto device = backend.plugOurs();
    const QByteArray data = pattern(10);
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    // Before Start or OpenHidDevice, a write fails and reaches no device.
    EXPECT_FALSE(link.WriteReports(bytes, 10)) << "never opened";

    link.Start();
    // Removal is noticed only at the next pollDevices, which is why the test polls before
    // checking.
    backend.unplug("/dev/hidraw0");
    link.pollDevices();
    ASSERT_FALSE(link.connected());
    EXPECT_FALSE(link.WriteReports(bytes, 10));
    EXPECT_FALSE(link.WriteText("CON"));
    EXPECT_TRUE(device->outputs().isEmpty());
}

TEST_F(HidLinkTest, AFailedReportEndsTheWrite)
{
    auto device = backend.plugOurs();
    ASSERT_TRUE(link.OpenHidDevice());
    // 200 bytes would take four reports (63, 63, 63, 11). The write stops at the failure, so only
    // one output is recorded.
    device->failWritesAfter(1);
    const QByteArray data = pattern(200);
    EXPECT_FALSE(link.WriteReports(reinterpret_cast<const uint8_t *>(data.constData()), 200));
    EXPECT_EQ(device->outputs().size(), 1) << "no report after the one that failed";
}

TEST_F(HidLinkTest, ArrivalAndRemovalOfOurDeviceAreLoggedOthersChangeNothing)
{
    link.Start();
    EXPECT_FALSE(link.connected());
    EXPECT_TRUE(texts.isEmpty()) << "no device at start: nothing shown";

    // Another HID device while disconnected: not opened, nothing logged.
    backend.plug("/dev/hidraw5", 0x046D, 0xC077);
    // This device has the same vendor as ours but a different product (0x2223 against 0x2222), so
    // it is not opened either.
    backend.plug("/dev/hidraw6", 0x1234, 0x2223);
    link.pollDevices();
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(backend.opens(), 0);
    EXPECT_TRUE(texts.isEmpty());

    backend.plugOurs("/dev/hidraw7");
    link.pollDevices();
    EXPECT_TRUE(link.connected());
    EXPECT_EQ(texts, QStringList{QStringLiteral("USB Device found")});
    // A second poll with the same list repeats no message.
    link.pollDevices();
    EXPECT_EQ(texts.size(), 1) << "found once";

    // A mouse leaving or arriving while connected: the link stays as it is.
    backend.unplug("/dev/hidraw5");
    link.pollDevices();
    backend.plug("/dev/hidraw8", 0x046D, 0xC52B);
    link.pollDevices();
    EXPECT_TRUE(link.connected());
    // Other devices coming and going cause no reopen, so the open count stays at 1.
    EXPECT_EQ(backend.opens(), 1);
    EXPECT_EQ(texts.size(), 1);

    backend.unplug("/dev/hidraw7");
    link.pollDevices();
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(texts.last(), QStringLiteral("USB Device removed"));
    link.pollDevices();
    EXPECT_EQ(texts.size(), 2) << "removed once";
}

TEST_F(HidLinkTest, ADevicePresentAtStartIsOpenedSilently)
{
    // A device that is already present when Start runs is opened without the "USB Device found"
    // text. Texts appear only for changes after start.
    backend.plug("/dev/hidraw0", 0x046D, 0xC077);
    backend.plugOurs("/dev/hidraw1");
    link.Start();
    EXPECT_TRUE(link.connected());
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(HidLinkTest, ADeviceClosedToTheUserIsReportedOnceNamingTheRuleFile)
{
    // NoPermission stands for a device the user may not open. The message names both the rule file
    // and the device path, and it is shown only once.
    backend.plug("/dev/hidraw2", 0x1234, 0x2222, HidBackend::OpenError::NoPermission);
    link.Start();
    EXPECT_FALSE(link.connected());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("70-aviary-usb.rules"))) << qPrintable(texts[0]);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("/dev/hidraw2")));
    link.pollDevices();
    link.pollDevices();
    EXPECT_EQ(texts.size(), 1) << "not repeated every second";

    // The rule installed: the next look opens it.
    backend.allow("/dev/hidraw2");
    link.pollDevices();
    EXPECT_TRUE(link.connected());
    EXPECT_EQ(texts.last(), QStringLiteral("USB Device found"));
}

TEST_F(HidLinkTest, AFailingDeviceDoesNotStopTheProgram)
{
    // A plain open failure leaves the link disconnected and logs nothing, even after further
    // polls.
    backend.plug("/dev/hidraw3", 0x1234, 0x2222, HidBackend::OpenError::Failed);
    link.Start();
    link.pollDevices();
    EXPECT_FALSE(link.connected());
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(HidLinkTest, TheReaderHandsEachInputReportToTheUiThreadInOrder)
{
    auto device = backend.plugOurs();
    link.Start();
    ASSERT_TRUE(link.connected());
    QByteArray first(65, '\0');
    first[1] = 5;
    first.replace(2, 5, "CfgOK");
    QByteArray second(65, '\0');
    // 0x80 in the count byte is passed on as -128, not clamped or rejected.
    second[1] = char(0x80); // a negative length travels as it is
    device->pushInput(first);
    device->pushInput(second);
    // A 4-byte report with count 2 still yields a 63-byte payload: "AB" followed by 61 zeros.
    device->pushInput(QByteArray("\x00\x02" "AB", 4)); // a short report, padded
    // qWaitFor runs the event loop, which lets the callbacks queued from the reader thread reach
    // this thread, in push order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lengths.size() == 3; }, 5000));
    EXPECT_EQ(lengths, (QList<int>{5, -128, 2}));
    EXPECT_EQ(payloads[0].left(5), QByteArray("CfgOK"));
    EXPECT_EQ(payloads[2], QByteArray("AB") + QByteArray(61, '\0'));
}

TEST_F(HidLinkTest, AReadFailureClosesTheLinkAndTheDeviceIsOpenedAgainWhenBack)
{
    auto device = backend.plugOurs();
    link.Start();
    ASSERT_TRUE(link.connected());
    // The reader thread sees the failed read before any poll. The link then disconnects on its own
    // and logs "removed" once.
    backend.unplug("/dev/hidraw0"); // reads fail before the next look at the list
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.connected(); }, 5000));
    EXPECT_EQ(texts, QStringList{QStringLiteral("USB Device removed")});

    // The device comes back as a new handle. The poll reopens it, and input pushed to that handle
    // reaches DataCallback, which shows that reading resumes.
    auto again = backend.plugOurs();
    link.pollDevices();
    ASSERT_TRUE(link.connected());
    EXPECT_EQ(texts.last(), QStringLiteral("USB Device found"));
    QByteArray report(65, '\0');
    report[1] = 1;
    report[2] = 'x';
    again->pushInput(report);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lengths.size() == 1; }, 5000));
    EXPECT_EQ(payloads[0][0], 'x');
}
