// The send primitives: 16-byte writes with progress, single bytes, waits and
// time-outs on the 32-bit millisecond clock.
#include "FakeTransport.h"
#include "MsClock.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <sys/resource.h>
#include <vector>

using namespace aviary;
using aviary::test::FakeClock;
using aviary::test::FakeTransport;

TEST(SendBytes, SixteenByteWritesThenSingleBytesWithProgress)
{
    FakeTransport t;
    std::vector<int> progress;
    t.setProgressCallback([&](int n) { progress.push_back(n); });
    QByteArray data(37, '\0');
    for (int i = 0; i < 37; ++i)
        data[i] = char(i);
    t.SendBytes(reinterpret_cast<const uint8_t *>(data.constData()), 37);

    ASSERT_EQ(t.writes.size(), 7);
    EXPECT_EQ(t.writesOfSize(16), 2);
    EXPECT_EQ(t.writesOfSize(1), 5);
    EXPECT_EQ(t.writes[0].size(), 16);
    EXPECT_EQ(t.writes[1].size(), 16);
    EXPECT_EQ(t.sent(), data);
    EXPECT_EQ(progress, std::vector<int>({16, 16, 1, 1, 1, 1, 1}));
}

TEST(SendBytes, CountZeroSendsNothing)
{
    FakeTransport t;
    int progress = 0;
    t.setProgressCallback([&](int n) { progress += n; });
    const uint8_t byte = 1;
    t.SendBytes(&byte, 0);
    EXPECT_TRUE(t.writes.isEmpty());
    EXPECT_EQ(progress, 0);
}

TEST(SendBytes, AFailedWriteStopsTheRestAndReportsOnce)
{
    FakeTransport t;
    t.failWith = QStringLiteral("Serial port is not open");
    QStringList errors;
    int progress = 0;
    t.setErrorCallback([&](const QString &e) { errors << e; });
    t.setProgressCallback([&](int n) { progress += n; });
    const QByteArray data(40, 'x');
    t.SendBytes(reinterpret_cast<const uint8_t *>(data.constData()), 40);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Serial port is not open")});
    EXPECT_EQ(progress, 0);

    t.SendByte('a');
    EXPECT_EQ(errors.size(), 2);
}

TEST(SendByte, WritesOneByte)
{
    FakeTransport t;
    t.SendByte(0x7F);
    ASSERT_EQ(t.writes.size(), 1);
    EXPECT_EQ(t.writes[0], QByteArray(1, char(0x7F)));
}

// When the last byte sent can have reached the device: one line time after
// the write began, or after the bytes still on their way. A write that takes
// long to return (a busy machine that runs the sending thread again only
// later) must not push that time on, or the device's prompt answer would
// count as heard before the bytes it answers had gone out.
struct LineTimeRow {
    const char *name;
    std::vector<std::pair<int, uint32_t>> writes; // bytes, and the milliseconds the write takes
    uint32_t sentBy;
};

void PrintTo(const LineTimeRow &row, std::ostream *os) { *os << row.name; }

class LineTime : public ::testing::TestWithParam<LineTimeRow>
{
};

TEST_P(LineTime, CountsFromWhenEachWriteBegan)
{
    FakeTransport t;
    t.setLineRate(10'000); // a millisecond a byte
    t.clock.time = 1000;
    std::vector<uint32_t> takes;
    t.onWrite = [&](const QByteArray &) { t.clock.time += takes.at(t.writes.size() - 1); };
    for (const auto &[bytes, ms] : GetParam().writes) {
        takes.push_back(ms);
        const QByteArray data(bytes, 'x');
        t.SendBytes(reinterpret_cast<const uint8_t *>(data.constData()), bytes);
    }
    EXPECT_EQ(t.sentByMs(), GetParam().sentBy);
}

INSTANTIATE_TEST_SUITE_P(SentBy, LineTime,
    ::testing::Values(LineTimeRow{"quickWrite", {{16, 0}}, 1016},
                      LineTimeRow{"backToBack", {{16, 0}, {16, 0}}, 1032},
                      LineTimeRow{"writeReturnedWithinItsLineTime", {{16, 10}}, 1016},
                      LineTimeRow{"writeReturnedAfterItsLineTime", {{16, 50}}, 1050},
                      LineTimeRow{"nextWriteAfterALateReturn", {{16, 50}, {16, 0}}, 1066}),
    [](const ::testing::TestParamInfo<LineTimeRow> &info) { return std::string(info.param.name); });

TEST(Clock, ElapsedTimeFollowsTheWrapRule)
{
    struct Case
    {
        uint32_t start, now, elapsed;
    };
    const Case cases[] = {
        {100, 100, 0},
        {100, 150, 50},
        {0xFFFFFFF0u, 0xFFFFFFFFu, 15},
        {0xFFFFFFF0u, 0, 15},   // 0xFFFFFFFF - start + now
        {0xFFFFFFF0u, 35, 50},
        {1, 0, 0xFFFFFFFEu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ElapsedMs(c.start, c.now), c.elapsed) << c.start << " " << c.now;
}

TEST(Clock, TimeElapsedAcrossAWrap)
{
    EXPECT_FALSE(TimeElapsed(0xFFFFFFF0u, 50, 34));
    EXPECT_TRUE(TimeElapsed(0xFFFFFFF0u, 50, 35));
    EXPECT_TRUE(TimeElapsed(0xFFFFFFF0u, 50, 1000));
    EXPECT_FALSE(TimeElapsed(1000, 3000, 3999));
    EXPECT_TRUE(TimeElapsed(1000, 3000, 4000));

    FakeTransport t;
    t.clock.time = 0xFFFFFFF0u;
    const uint32_t start = t.now();
    t.clock.time = 34;
    EXPECT_FALSE(t.TimeElapsed(start, 50));
    t.clock.time = 35;
    EXPECT_TRUE(t.TimeElapsed(start, 50));
}

TEST(Clock, WaitMsWaitsTheFullTimeWhenTheClockWraps)
{
    FakeClock clock(0xFFFFFFF0u);
    WaitMs(clock, 50);
    // Returned at the first reading where 0xFFFFFFFF - start + now reached 50.
    EXPECT_EQ(clock.time, 35u);

    FakeClock plain(1000);
    WaitMs(plain, 100);
    EXPECT_EQ(plain.time, 1100u);

    FakeClock none(5);
    WaitMs(none, 0);
    EXPECT_EQ(none.time, 5u);
}

// The wait sleeps until its end: a thread that kept waking to read the clock
// would give the cores away hundreds of times in a wait this long.
TEST(Clock, SystemWaitTakesAtLeastTheTimeAndSleepsThrough)
{
    MsClock &clock = MsClock::system();
    for (int ms : {1, 20, 100}) {
        rusage before {}, after {};
        getrusage(RUSAGE_THREAD, &before);
        const uint32_t start = clock.now();
        WaitMs(clock, ms);
        const uint32_t elapsed = ElapsedMs(start, clock.now());
        getrusage(RUSAGE_THREAD, &after);
        EXPECT_GE(elapsed, uint32_t(ms));
        EXPECT_LE(after.ru_nvcsw - before.ru_nvcsw, 3) << ms << " ms";
    }
}
