#pragma once
// How a configurator window shows its device session: log lines in the log
// pane, the device's version in status panel 3, a read's progress in the
// status bar, a write's in the progress window. Boxes wait for the run's
// end and go through the window's box queue after the window has shown what
// the run brought: its outcomes ("Configuration was received"), then the
// messages of a failure, in the order they came.
#include "ExchangeObserver.h"
#include "SessionReport.h"

#include <QStringList>
#include <functional>

namespace aviary {

class ConfiguratorHost;
class SessionLine;

class WindowSessionReport : public SessionReport
{
public:
    struct Window {
        std::function<void(const QString &, MessageKind)> tell; // a box, after those open or waiting
        std::function<void(const SessionResult &)> ended;        // shows what the run brought
        std::function<void(const QByteArray &)> mac;             // a Finch's MAC address
    };

    WindowSessionReport(ConfiguratorHost &host, const SessionLine &line, Window window);

    void logLine(const QString &line) override;
    void outcome(const QString &text) override { outcomes_ << text; }
    void problem(const QString &text) override { problems_ << text; }
    void versionReceived(const QString &version) override;
    void macReceived(const QByteArray &mac) override;
    void progressStarted(ProgressKind kind, int maximum) override;
    void progressMoved(int value) override;
    void progressEnded() override;
    void ended(const SessionResult &result) override;

private:
    // The boxes a run's failure shows: the device's and the byte machine's
    // messages; the port gone; "Device Not Responding" for an end without
    // either. None for a port that did not open (the main window said why).
    QStringList failureBoxes(const SessionResult &result) const;

    ConfiguratorHost &host_;
    const SessionLine &line_;
    Window window_;
    QStringList outcomes_;
    QStringList problems_;
    ProgressKind progressKind_ = ProgressKind::Reading;
    int progressMaximum_ = 0;
    int progressValue_ = 0;
};

} // namespace aviary
