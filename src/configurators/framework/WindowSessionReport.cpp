/*
 * Carries a device session's reports to a configurator window. Log lines, the version, the MAC and
 * progress reach the host or the window as they arrive; outcome and problem texts are only
 * collected until the run ends. ended() empties both lists, lets the window show what the run
 * brought, then queues the outcomes as information boxes and the problems, followed by the failure
 * boxes, as error boxes. progressStarted records the kind and maximum, so later moves and the end
 * reach the same display: the status bar for a read, the progress window otherwise.
 */
#include "WindowSessionReport.h"

#include "ConfiguratorHost.h"
#include "ExchangeTexts.h"
#include "ProgramText.h"
#include "SessionLine.h"

#include <utility>

namespace aviary {

namespace {
const ProgramText kPortWentAway("PortWentAway", "The port %1 went away");
} // namespace

WindowSessionReport::WindowSessionReport(ConfiguratorHost &host, const SessionLine &line, Window window)
    : host_(host), line_(line), window_(std::move(window))
{
}

void WindowSessionReport::logLine(const QString &line) { host_.addLogLine(line); }

void WindowSessionReport::versionReceived(const QString &version) { host_.setVersionText(version); }

void WindowSessionReport::macReceived(const QByteArray &mac)
{
    if (window_.mac)
        window_.mac(mac);
}

void WindowSessionReport::progressStarted(ProgressKind kind, int maximum)
{
    progressKind_ = kind;
    progressMaximum_ = maximum;
    progressValue_ = 0;
    if (kind == ProgressKind::Reading)
        host_.showReadProgress(0, maximum);
    else
        host_.showProgress(maximum);
}

void WindowSessionReport::progressMoved(int value)
{
    // The progress window advances by steps, so a write reports the difference from the last
    // value: with progressValue_ at 30, a move to 45 advances it by 15 and stores 45.
    if (progressKind_ == ProgressKind::Reading)
        host_.showReadProgress(value, progressMaximum_);
    else
        host_.advanceProgress(value - std::exchange(progressValue_, value));
}

void WindowSessionReport::progressEnded()
{
    if (progressKind_ == ProgressKind::Reading)
        host_.showReadProgress(0, 0);
    else
        host_.closeProgress();
}

QStringList WindowSessionReport::failureBoxes(const SessionResult &result) const
{
    using Ending = SessionResult::Ending;
    if (result.ending == Ending::Completed || result.ending == Ending::NotStarted)
        return {};
    QStringList boxes = result.messages;
    // A lost port always adds its own box after the messages; any other failure adds "Device Not
    // Responding" only when no message came.
    if (result.ending == Ending::LineLost)
        boxes << kPortWentAway.arg(line_.name());
    else if (boxes.isEmpty())
        boxes << ExchangeTexts::kDeviceNotResponding.text();
    return boxes;
}

void WindowSessionReport::ended(const SessionResult &result)
{
    // Both lists are emptied before the window is called, so anything reported during these calls
    // starts fresh lists.
    const QStringList outcomes = std::exchange(outcomes_, {});
    const QStringList problems = std::exchange(problems_, {});
    window_.ended(result);
    for (const QString &text : outcomes)
        window_.tell(text, MessageKind::Information);
    for (const QString &text : problems + failureBoxes(result))
        window_.tell(text, MessageKind::Error);
}

} // namespace aviary
