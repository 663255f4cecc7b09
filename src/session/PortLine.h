#pragma once
// A session's line on a device port named as the user names it: a serial
// port or a serial server on the network.
#include "DevicePort.h"
#include "SessionLine.h"

namespace aviary {

class PortLine : public SessionLine
{
public:
    explicit PortLine(const QString &portName);
    ~PortLine() override;

    Transport &transport() override { return port_; }
    void setHooks(Hooks hooks) override;
    bool open() override { return port_.open(name_); }
    QString openFailure() const override { return port_.openFailureMessage(); }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    QString name() const override { return name_; }
    QByteArray readAvailable() override;
    bool drained() const override { return port_.bytesWaiting() == 0; }

private:
    QString name_;
    DevicePort port_;
    Hooks hooks_;
};

} // namespace aviary
