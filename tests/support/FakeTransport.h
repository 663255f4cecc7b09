#pragma once
// An in-memory line for tests: records every write as handed to the system,
// waits on a FakeClock (no real time passes), and can fail writes or answer
// them like a device would (onWrite).
#include "FakeClock.h"
#include "LineTransport.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace aviary::test {

class FakeTransport : public LineTransport
{
public:
    FakeTransport() { setClock(&clock); }

    // Everything sent, in order.
    QByteArray sent() const
    {
        QByteArray all;
        for (const QByteArray &w : writes)
            all += w;
        return all;
    }
    // Number of writes of exactly size bytes.
    int writesOfSize(int size) const
    {
        int n = 0;
        for (const QByteArray &w : writes)
            n += w.size() == size;
        return n;
    }
    void clearWrites() { writes.clear(); }

    QList<QByteArray> writes;
    FakeClock clock;
    // When set, writes fail with this text.
    QString failWith;
    // Called after each successful write, e.g. to feed a scripted reply.
    std::function<void(const QByteArray &)> onWrite;

protected:
    bool writeRaw(const uint8_t *data, int count, QString &errorText) override
    {
        if (!failWith.isEmpty()) {
            errorText = failWith;
            return false;
        }
        const QByteArray bytes(reinterpret_cast<const char *>(data), count);
        writes.append(bytes);
        if (onWrite)
            onWrite(bytes);
        return true;
    }
};

} // namespace aviary::test
