#pragma once
// A session's line with a device behind it played by the test: each batch
// the session sends (everything handed over before its event loop next
// turns) goes to the device, whose reply arrives a moment later. Real time,
// no rate: a byte has left once it is handed over.
#include "LineTransport.h"
#include "SessionLine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace aviary::test {

class ScriptedLine : public SessionLine
{
public:
    ScriptedLine()
    {
        batchEnd_.setSingleShot(true);
        batchEnd_.setInterval(20);
        QObject::connect(&batchEnd_, &QTimer::timeout, [this] {
            const QByteArray batch = std::exchange(batch_, QByteArray());
            if (device && open_)
                arrive(device(batch));
        });
        wire_.line = this;
        wire_.setProgressCallback([this](int bytes) {
            if (hooks_.sent)
                hooks_.sent(bytes);
        });
        wire_.setErrorCallback([this](const QString &text) {
            if (hooks_.sendFailed)
                hooks_.sendFailed(text);
        });
    }

    // The device: the reply to one batch; empty for none.
    std::function<QByteArray(const QByteArray &batch)> device;
    QString refuseOpenWith; // open() fails with this
    QString failSendsWith;  // every write fails with this

    // Bytes from the device, now (on the event loop).
    void arrive(const QByteArray &bytes)
    {
        if (bytes.isEmpty() || !open_)
            return;
        received_ += bytes;
        sinceTraffic_.start();
        if (hooks_.received)
            hooks_.received();
    }
    // The line goes away, as a pulled adapter.
    void lose()
    {
        if (!open_)
            return;
        open_ = false;
        if (hooks_.lost)
            hooks_.lost();
    }

    QByteArray sent; // everything the session handed over, every run
    int opens = 0;
    // Since the last byte went out or came in.
    qint64 msSinceTraffic() const { return sinceTraffic_.isValid() ? sinceTraffic_.elapsed() : -1; }

    Transport &transport() override { return wire_; }
    void setHooks(Hooks hooks) override { hooks_ = std::move(hooks); }
    bool open() override
    {
        if (!refuseOpenWith.isEmpty())
            return false;
        ++opens;
        open_ = true;
        received_.clear();
        return true;
    }
    QString openFailure() const override { return QStringLiteral("Cannot open ttyTEST: %1").arg(refuseOpenWith); }
    void close() override
    {
        open_ = false;
        batchEnd_.stop();
        batch_.clear();
    }
    bool isOpen() const override { return open_; }
    QString name() const override { return QStringLiteral("ttyTEST"); }
    QByteArray readAvailable() override { return std::exchange(received_, QByteArray()); }
    bool drained() const override { return received_.isEmpty(); }

private:
    struct Wire : LineTransport {
        ScriptedLine *line = nullptr;
        bool writeRaw(const uint8_t *data, int count, QString &errorText) override
        {
            if (!line->failSendsWith.isEmpty()) {
                errorText = line->failSendsWith;
                return false;
            }
            const QByteArray bytes(reinterpret_cast<const char *>(data), count);
            line->sent += bytes;
            line->batch_ += bytes;
            line->sinceTraffic_.start();
            line->batchEnd_.start();
            return true;
        }
    };

    Wire wire_;
    Hooks hooks_;
    bool open_ = false;
    QByteArray received_;
    QByteArray batch_;
    QTimer batchEnd_;
    QElapsedTimer sinceTraffic_;
};

} // namespace aviary::test
