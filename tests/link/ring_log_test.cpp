// The receive ring's index rules, the escaped log form, the log mirror's
// trimming and the pipeline that ties them to a byte handler.
#include "LogEscape.h"
#include "LogMirror.h"
#include "ReceivePipeline.h"
#include "RxRing.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

using namespace aviary;

namespace {

// Each int is narrowed to char, so values 0x80 to 0xFF become the matching raw byte; this lets
// test data name control and high bytes by number.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Views the array's bytes as unsigned for the uint8_t APIs; the pointer is good only while b is
// alive and unchanged, so callers pass named locals or temporaries used within the same statement.
const uint8_t *u8(const QByteArray &b)
{
    return reinterpret_cast<const uint8_t *>(b.constData());
}

// A pane that holds its text as the pipeline left it; handlers may add to it.
class StringPane : public ReceivePipeline::Pane
{
public:
    QString paneText() const override { return text; }
    // Replaces the whole text and counts the call, so a test can tell a rewrite of the pane apart
    // from text a handler appended itself.
    void showLog(const QString &t) override
    {
        text = t;
        ++rewrites;
    }
    // paneText returns this, so the pipeline reads back whatever handlers added before it
    // rewrites.
    QString text;
    // Stays 0 when the pipeline never called showLog.
    int rewrites = 0;
};

// i*7 alone would repeat every 256 bytes, and so exactly every 16384; the i/251 term adds 65 or 66
// across 16384 positions, so a byte taken one ring length early or late differs from the right one
// (e.g. i=251 gives 1758 & 0xFF = 222).
QByteArray pattern(int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xFF);
    return out;
}

} // namespace

TEST(RxRing, FirstByteLandsAtIndexOneAndTheRingWrapsToZero)
{
    RxRing ring;
    ring.RxWrite(0x11);
    EXPECT_EQ(ring.RxWriteIndex, 1u);
    EXPECT_EQ(ring.bytes[1], 0x11);

    // Byte i lands in slot i mod 16384, so the 16384th write wraps to slot 0; uint8_t(16384) is 0.
    for (int i = 2; i <= 16384; ++i)
        ring.RxWrite(uint8_t(i));
    EXPECT_EQ(ring.RxWriteIndex, 0u);
    EXPECT_EQ(ring.bytes[0], uint8_t(16384));
    // 16384 unread bytes: the writer overtook the reader and the ring looks empty.
    EXPECT_FALSE(ring.RxHasData());
}

TEST(RxRing, ReadsInOrderAndGivesZeroWhenEmpty)
{
    RxRing ring;
    // Reading an empty ring yields 0 and must not move the read index.
    EXPECT_EQ(ring.RxRead(), 0);
    ring.RxWrite(0xAB);
    ring.RxWrite(0xCD);
    EXPECT_TRUE(ring.RxHasData());
    EXPECT_EQ(ring.unread(), 2u);
    EXPECT_EQ(ring.RxRead(), 0xAB);
    EXPECT_EQ(ring.RxRead(), 0xCD);
    EXPECT_FALSE(ring.RxHasData());
    EXPECT_EQ(ring.RxRead(), 0);
    // The extra read on the empty ring left the index where the two real reads put it.
    EXPECT_EQ(ring.RxReadIndex, 2u);
}

TEST(RxRing, HoldsAtMost16383UnreadBytes)
{
    RxRing ring;
    // Writing kCapacity bytes fills the ring; the first test shows that one more write would make
    // it look empty.
    for (uint32_t i = 0; i < RxRing::kCapacity; ++i)
        ring.RxWrite(uint8_t(i));
    EXPECT_EQ(ring.unread(), 16383u);
    EXPECT_EQ(ring.freeSpace(), 0u);
    // RxClear puts both indices back to 0, not merely level with each other.
    ring.RxClear();
    EXPECT_EQ(ring.RxWriteIndex, 0u);
    EXPECT_EQ(ring.RxReadIndex, 0u);
    EXPECT_FALSE(ring.RxHasData());
}

TEST(LogEscape, PrintableCrLfStayOthersBecomeHex)
{
    struct Case
    {
        QByteArray in;
        QString out;
    };
    // Bytes 0x20 to 0x7E, CR and LF pass through; every other byte, tab and 0x7F included, becomes
    // a backslash, "0x" and two uppercase hex digits, so 0xAB gives "\0xAB". An empty input gives
    // an empty string.
    const Case cases[] = {
        {bytesOf({0x41, 0x0D, 0x0A, 0x00, 0xFF}), QStringLiteral("A\r\n\\0x00\\0xFF")},
        {bytesOf({0x02}), QStringLiteral("\\0x02")},
        {bytesOf({0xAB}), QStringLiteral("\\0xAB")},
        {bytesOf({0x20, 0x7E, 0x7F, 0x1F, 0x09}), QStringLiteral(" ~\\0x7F\\0x1F\\0x09")},
        {QByteArray("CfgOK"), QStringLiteral("CfgOK")},
        {QByteArray(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EscapeReceived(u8(c.in), int(c.in.size())), c.out) << c.in.toHex().constData();
}

TEST(LogMirror, RefreshKeepsShortPanesAndTrimsLongOnes)
{
    struct Case
    {
        int paneLength;
        int expectedLength; // -1: mirror unchanged
        bool keepsTail;
    };
    // An empty pane leaves the mirror's old text alone; below 30000 characters the pane is copied
    // whole; at 30000 or more only the last 20000 are kept, so 35000 keeps characters 15000 to
    // 34999.
    const Case cases[] = {
        {0, -1, false},        {1, 1, false},          {29999, 29999, false},
        {30000, 20000, true},  {35000, 20000, true},   {80000, 20000, true},
    };
    for (const Case &c : cases) {
        LogMirror mirror;
        mirror.LogText = QStringLiteral("old");
        QString pane;
        // Cycling the letters makes head and tail differ (the 35000 case's tail starts at 15000
        // mod 26 = 'y'), so pane.right proves the tail was kept.
        for (int i = 0; i < c.paneLength; ++i)
            pane.append(QChar(u'a' + i % 26));
        mirror.refreshFromPane(pane);
        if (c.expectedLength < 0) {
            EXPECT_EQ(mirror.LogText, QStringLiteral("old"));
            continue;
        }
        EXPECT_EQ(mirror.LogLength(), c.expectedLength) << c.paneLength;
        EXPECT_EQ(mirror.LogText, pane.right(c.expectedLength)) << c.paneLength;
    }
}

TEST(ReceivePipeline, NotificationEchoesEscapedBytesAndDispatchesThem)
{
    ReceivePipeline p;
    StringPane pane;
    pane.text = QStringLiteral("earlier");
    std::vector<uint8_t> got;
    const QByteArray in = bytesOf({0x41, 0x0D, 0x0A, 0x00, 0xFF});
    // One notification appends the escaped form to the existing pane text and hands each raw byte,
    // in order, to the handler.
    p.serialNotification(u8(in), int(in.size()), pane, [&](uint8_t b) { got.push_back(b); });

    EXPECT_EQ(pane.text, QStringLiteral("earlierA\r\n\\0x00\\0xFF"));
    EXPECT_EQ(got, std::vector<uint8_t>({0x41, 0x0D, 0x0A, 0x00, 0xFF}));
    EXPECT_FALSE(p.RxHasData());
}

TEST(ReceivePipeline, CountZeroChangesNothing)
{
    ReceivePipeline p;
    StringPane pane;
    pane.text = QStringLiteral("x");
    int delivered = 0;
    // A null pointer is passed with count 0; nothing may be read through it.
    p.serialNotification(nullptr, 0, pane, [&](uint8_t) { ++delivered; });
    EXPECT_EQ(pane.rewrites, 0);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(p.ring.RxWriteIndex, 0u);
    // The mirror stays empty, so not even a refresh from the pane took place.
    EXPECT_TRUE(p.mirror.LogText.isEmpty());
}

TEST(ReceivePipeline, BytesWithoutHandlerAreEchoedThenDropped)
{
    ReceivePipeline p;
    StringPane pane;
    const QByteArray in("VerID:1.2");
    // An empty Deliver still gets the echo, and the bytes are then dropped rather than left
    // waiting in the ring.
    p.serialNotification(u8(in), int(in.size()), pane, ReceivePipeline::Deliver());
    EXPECT_EQ(pane.text, QStringLiteral("VerID:1.2"));
    EXPECT_FALSE(p.RxHasData());
}

TEST(ReceivePipeline, BurstsLargerThanTheRingLoseNothing)
{
    // Sizes straddle kCapacity, the 16384 slots and their multiples; writing a 16384-byte chunk
    // whole before draining would leave the ring looking empty and lose it.
    for (int size : {16383, 16384, 16385, 32768, 40000}) {
        ReceivePipeline p;
        StringPane pane;
        QByteArray got;
        const QByteArray in = pattern(size);
        p.serialNotification(u8(in), size, pane, [&](uint8_t b) { got.append(char(b)); });
        EXPECT_EQ(got.size(), size);
        EXPECT_EQ(got, in) << size;
        EXPECT_FALSE(p.RxHasData());
    }
}

TEST(ReceivePipeline, WhileFirmwareLoadedBytesWaitForTheTransferThread)
{
    ReceivePipeline p;
    bool firmwareLoaded = true;
    bool receivingImage = false;
    // With firmwareLoaded true the handler is not called and bytes wait for DispatchReceived.
    p.setFlags(&firmwareLoaded, &receivingImage);
    StringPane pane;
    QByteArray got;
    auto deliver = [&](uint8_t b) { got.append(char(b)); };

    const QByteArray first = pattern(20000);
    // mid(7) shifts the second chunk's pattern so a repeated or skipped stretch would show; 20000
    // + 29993 bytes far exceed the ring.
    const QByteArray second = pattern(30000).mid(7);
    p.serialNotification(u8(first), int(first.size()), pane, deliver);
    p.serialNotification(u8(second), int(second.size()), pane, deliver);
    EXPECT_TRUE(got.isEmpty());
    EXPECT_TRUE(p.RxHasData());
    // The ring holds just kCapacity of the 49993 bytes, yet DispatchReceived returns them all, so
    // the excess is kept outside the ring in order.
    EXPECT_EQ(p.ring.unread(), RxRing::kCapacity);

    p.DispatchReceived(deliver);
    EXPECT_EQ(got, first + second);
    EXPECT_FALSE(p.RxHasData());
}

TEST(ReceivePipeline, RxReadDrainsBacklogInOrderAndRxClearDropsIt)
{
    ReceivePipeline p;
    const QByteArray in = pattern(RxRing::kCapacity + 10);
    for (char c : in)
        p.RxWrite(uint8_t(c));
    QByteArray got;
    // The bytes beyond kCapacity come back after the ring's own, in write order.
    while (p.RxHasData())
        got.append(char(p.RxRead()));
    EXPECT_EQ(got, in);

    for (char c : in)
        p.RxWrite(uint8_t(c));
    // RxClear drops the overflow as well as the ring's contents.
    p.RxClear();
    EXPECT_FALSE(p.RxHasData());
    EXPECT_EQ(p.RxRead(), 0);
}

TEST(ReceivePipeline, PaneIsNotRewrittenWhileAnImageArrives)
{
    ReceivePipeline p;
    bool firmwareLoaded = false;
    bool receivingImage = false;
    p.setFlags(&firmwareLoaded, &receivingImage);
    StringPane pane;
    pane.text = QStringLiteral("before");
    // The handler sees the announcement and starts collecting.
    const QByteArray in("CFGDATASEND");
    // receivingImage turns true at the first 'D', in the middle of the chunk.
    p.serialNotification(u8(in), int(in.size()), pane, [&](uint8_t b) {
        if (b == 'D')
            receivingImage = true;
    });
    // The flag is read after dispatch: the pane is not rewritten, yet the mirror holds the pane
    // text plus the whole chunk, bytes after 'D' included.
    EXPECT_EQ(pane.rewrites, 0);
    EXPECT_EQ(pane.text, QStringLiteral("before"));
    EXPECT_EQ(p.mirror.LogText, QStringLiteral("beforeCFGDATASEND"));
}

TEST(ReceivePipeline, LinesAddedByHandlersAreReplacedByTheRewrite)
{
    ReceivePipeline p;
    StringPane pane;
    pane.text = QStringLiteral("log");
    const QByteArray in("ok");
    // The rewrite is built from the mirror, not from the pane after handlers ran, so the handler's
    // line is overwritten.
    p.serialNotification(u8(in), int(in.size()), pane, [&](uint8_t) { pane.text += QStringLiteral("\nhandler line"); });
    EXPECT_EQ(pane.text, QStringLiteral("logok"));
}

TEST(ReceivePipeline, LongPaneKeepsItsLast20000CharactersThenTheNewText)
{
    ReceivePipeline p;
    StringPane pane;
    for (int i = 0; i < 35000; ++i)
        pane.text.append(QChar(u'0' + i % 10));
    const QString tail = pane.text.right(20000);
    const QByteArray in = bytesOf({'Z', 0x01});
    p.serialNotification(u8(in), int(in.size()), pane, ReceivePipeline::Deliver());
    EXPECT_EQ(pane.text, tail + QStringLiteral("Z\\0x01"));
    // 35000 characters exceed 30000, so the mirror keeps 20000, then adds "Z\0x01", which is 6
    // characters: 20006.
    EXPECT_EQ(p.mirror.LogLength(), 20000 + 6);
}

TEST(ReceivePipeline, NestedDispatchFromAHandlerHandsEveryByteOverOnce)
{
    ReceivePipeline p;
    StringPane pane;
    QByteArray got;
    // Declared before it is assigned so the lambda can capture it by reference and pass itself to
    // the nested call.
    ReceivePipeline::Deliver deliver;
    bool nested = false;
    deliver = [&](uint8_t b) {
        got.append(char(b));
        // A message box's nested event loop delivers the next notification.
        if (b == '!' && !nested) {
            nested = true;
            const QByteArray more("xyz");
            p.serialNotification(u8(more), int(more.size()), pane, deliver);
        }
    };
    const QByteArray in("ab!cd");
    p.serialNotification(u8(in), int(in.size()), pane, deliver);
    // The inner chunk is delivered only after the rest of the outer one ("cd" before "xyz"), with
    // no byte delivered twice.
    EXPECT_EQ(got, QByteArray("ab!cdxyz"));
    EXPECT_FALSE(p.RxHasData());
}

// A byte handler's message box runs a nested event loop, which may deliver
// further notifications (serial or USB) before the handler returns. Every
// chunk is logged once, in the order it arrived.
TEST(ReceivePipeline, NotificationsInsideAMessageBoxKeepEveryChunkInArrivalOrder)
{
    struct Case {
        const char *name;
        bool nestedInNested; // the inner handler opens a box of its own
        bool usb;            // the inner chunk is a USB report
        QString expected;
    };
    // In every case the inner chunk's text follows the whole outer chunk's, escaped 0x01 included,
    // and the pane matches the mirror.
    const Case cases[] = {
        {"serial inside serial", false, false, QStringLiteral("log\nab!cd\\0x01xyz")},
        {"three levels", true, false, QStringLiteral("log\nab!cd\\0x01xyz?uv")},
        {"usb inside serial", false, true, QStringLiteral("log\nab!cd\\0x01xyz")},
    };
    for (const Case &c : cases) {
        ReceivePipeline p;
        StringPane pane;
        pane.text = QStringLiteral("log\n");
        QByteArray got;
        ReceivePipeline::Deliver deliver;
        deliver = [&](uint8_t b) {
            got.append(char(b));
            // The USB path only logs and queues; the serial path also dispatches, and may nest
            // again on '?'.
            const auto nested = [&](const QByteArray &more, bool usb) {
                if (usb)
                    p.LogReceived(u8(more), int(more.size()), pane);
                else
                    p.serialNotification(u8(more), int(more.size()), pane, deliver);
            };
            if (b == '!')
                nested(c.nestedInNested ? QByteArray("xyz?") : QByteArray("xyz"), c.usb);
            else if (b == '?')
                nested("uv", false);
        };
        const QByteArray in = bytesOf({'a', 'b', '!', 'c', 'd', 0x01});
        p.serialNotification(u8(in), int(in.size()), pane, deliver);

        EXPECT_EQ(p.mirror.LogText.toStdString(), c.expected.toStdString()) << c.name;
        EXPECT_EQ(pane.text.toStdString(), c.expected.toStdString()) << c.name;
        // Bytes queued by LogReceived reach the handler only through an explicit DispatchReceived,
        // so "xyz" is in got only after it.
        if (c.usb)
            p.DispatchReceived(deliver);
        EXPECT_EQ(got, c.nestedInNested ? QByteArray("ab!cd\x01xyz?uv") : QByteArray("ab!cd\x01xyz")) << c.name;
    }
}

TEST(ReceivePipeline, UsbEchoIsLoggedAndQueuedButNotDispatched)
{
    ReceivePipeline p;
    bool firmwareLoaded = false;
    bool receivingImage = true; // does not stop the USB echo
    p.setFlags(&firmwareLoaded, &receivingImage);
    StringPane pane;
    const QByteArray in = bytesOf({'O', 'K', 0x06});
    // receivingImage does not hold back the pane echo here; the three bytes are queued but not
    // delivered.
    p.LogReceived(u8(in), int(in.size()), pane);
    EXPECT_EQ(pane.text, QStringLiteral("OK\\0x06"));
    EXPECT_EQ(p.ring.unread(), 3u);

    QByteArray got;
    p.DispatchReceived([&](uint8_t b) { got.append(char(b)); });
    EXPECT_EQ(got, in);
}
