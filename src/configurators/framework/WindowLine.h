#pragma once
// The line a configurator window's device session runs on: the main
// window's port, which the main window opens, closes and reads through its
// receive pipeline. While a run has the line, the bytes the pipeline hands
// the window are the run's; between runs they go to the window's own byte
// machine as before.
#include "SessionLine.h"

#include <QByteArray>
#include <cstdint>

namespace aviary {

class ConfiguratorHost;

class WindowLine : public SessionLine
{
public:
    explicit WindowLine(ConfiguratorHost &host) : host_(host) {}

    Transport &transport() override;
    void setHooks(Hooks hooks) override { hooks_ = std::move(hooks); }
    bool open() override;
    // Empty: the main window has told the installer why, in its own box.
    QString openFailure() const override { return {}; }
    void close() override;
    bool isOpen() const override { return open_; }
    QString name() const override;
    QByteArray readAvailable() override;
    bool drained() const override { return received_.isEmpty(); }

    // A received byte, handed on by the window: false when no run has the line.
    bool take(uint8_t byte);
    // The main window found the port gone and has closed it.
    void lose();

private:
    ConfiguratorHost &host_;
    Hooks hooks_;
    QByteArray received_;
    bool open_ = false; // a run has the line
    bool held_ = false; // the port was opened for a run that has not given it back
};

} // namespace aviary
