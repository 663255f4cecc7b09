/*
 * Keeps sends and waits in one ordered timeline, merging back-to-back sends into a single Bytes
 * entry, and moves the fake clock only by the waits.
 */
#include "ScriptedTransport.h"

namespace aviary::testing {

void ScriptedTransport::append(const QByteArray &bytes)
{
    // A new Bytes entry starts only when there is none yet or the last entry is a wait.
    if (timeline_.empty() || timeline_.back().kind != Entry::Bytes)
        timeline_.push_back({Entry::Bytes, {}, 0});
    timeline_.back().bytes.append(bytes);
    if (onSend)
        onSend(bytes);
}

void ScriptedTransport::SendByte(uint8_t byte) { append(QByteArray(1, char(byte))); }

void ScriptedTransport::SendBytes(const uint8_t *data, int count)
{
    append(QByteArray(reinterpret_cast<const char *>(data), count));
}

void ScriptedTransport::WaitMs(int ms)
{
    timeline_.push_back({Entry::Wait, {}, ms});
    now += uint32_t(ms);
}

QByteArray ScriptedTransport::sent() const
{
    QByteArray all;
    for (const Entry &e : timeline_)
        all.append(e.bytes);
    return all;
}

} // namespace aviary::testing
