#pragma once
// A line and an observer for the exchange targets: the line keeps what the
// program sends, the observer only what the checks need.
#include "ExchangeObserver.h"
#include "Transport.h"

#include <QByteArray>
#include <optional>

namespace aviary::fuzz {

class KeptLine : public Transport
{
public:
    void SendByte(uint8_t byte) override { sent.append(char(byte)); }
    void SendBytes(const uint8_t *data, int count) override { sent.append(reinterpret_cast<const char *>(data), count); }
    void WaitMs(int) override {}
    uint32_t nowMs() override { return 0; }
    QByteArray sent;
};

class KeptEvents : public ExchangeObserver
{
public:
    void logLine(const QString &) override {}
    void showMessage(const QString &, MessageKind) override {}
    void imageReceived(const QByteArray &plainImage) override { images.append(int(plainImage.size())); }
    void versionReceived(const QString &version) override { versions.append(int(version.size())); }
    void macReceived(const QByteArray &mac) override { replies.append(int(mac.size())); }
    void clockReceived(const QByteArray &record) override { replies.append(int(record.size())); }
    void firmwareEnded(FirmwareEnd reason) override { ended = reason; }

    QList<int> images;   // sizes of the images received
    QList<int> versions; // lengths of the version texts
    QList<int> replies;  // sizes of the MAC and clock replies
    std::optional<FirmwareEnd> ended;
};

} // namespace aviary::fuzz
