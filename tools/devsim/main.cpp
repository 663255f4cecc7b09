// aviary-devsim: a simulated device on a pseudo-terminal.
#include "ControlInput.h"
#include "Device.h"
#include "DeviceState.h"
#include "ImageKeys.h"
#include "Log.h"
#include "Options.h"
#include "ProgramEnvironment.h"
#include "Pty.h"
#include "SignalBridge.h"
#include "UsbSocket.h"

#include "AtomicFile.h"

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

using namespace aviary;
using namespace aviary::devsim;

namespace {

// 1 for failures while running, 2 for command-line errors.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int fail(const QString &message, int code = kExitFailure)
{
    logLine(message);
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    prepareProgramEnvironment();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("aviary-devsim"));

    Options options;
    QString message;
    // ExitOk prints the help or version text to stdout and exits 0; UsageError logs the problem
    // with a hint and exits 2.
    switch (parseOptions(QCoreApplication::arguments(), options, message)) {
    case ParseOutcome::ExitOk:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case ParseOutcome::UsageError:
        return fail(message + QStringLiteral(" (see --help)"), kExitUsage);
    case ParseOutcome::Run: break;
    }
    setVerbose(options.verbose);

    const DeviceTraits &traits = traitsFor(options.model);
    const QByteArray key = ImageKeys::fromFile(options.keysPath).keyFor(options.model);
    // Only models with an image need a key; a model whose imageSize is 0 runs with an empty one.
    if (traits.imageSize > 0 && key.isEmpty())
        return fail(QStringLiteral("no image key for %1 in %2").arg(modelId(options.model), options.keysPath));

    DeviceState state(options, key);
    // The starting state loads before the terminal opens, so a bad input file ends the run before
    // any device path exists.
    if (!state.load(message))
        return fail(message);

    Pty pty;
    if (!pty.open(message))
        return fail(message);

    SignalBridge signalBridge;
    if (!signalBridge.install(message))
        return fail(message);
    // A test that dies must not leave its device behind: the simulator ends
    // (dumping its state) with the process that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    Device device(options, key, pty, state);
    ControlInput control;
    // Made only when --usb-socket gives a path; parented to the application object, which deletes
    // it.
    UsbSocket *usb = options.usbSocketPath.isEmpty()
                         ? nullptr
                         : new UsbSocket(options.usbSocketPath, options.firmwareSize, state, &app);
    // One reset reaches both sides: the serial device restarts and the USB bootloader, if any,
    // appears on its socket.
    const auto reset = [&] {
        device.reset();
        if (usb)
            usb->reset();
    };

    // Every quit request leaves the event loop with 0, whatever the signal; the cleanup after exec
    // still runs.
    const auto quit = [&] { QCoreApplication::exit(0); };
    QObject::connect(&signalBridge, &SignalBridge::quitRequested, &app, quit);
    QObject::connect(&control, &ControlInput::quitRequested, &app, quit);
    QObject::connect(&signalBridge, &SignalBridge::dumpRequested, &app, [&] { state.dumpAll(); });
    QObject::connect(&control, &ControlInput::dumpRequested, &app, [&] { state.dumpAll(); });
    QObject::connect(&signalBridge, &SignalBridge::resetRequested, &device, reset);
    QObject::connect(&control, &ControlInput::resetRequested, &device, reset);
    // A negative value turns the timed reset off; for example 2.5 seconds becomes 2500 ms.
    if (options.resetAfterSeconds >= 0)
        QTimer::singleShot(int(options.resetAfterSeconds * 1000), &device, reset);

    // The path file is written only after the terminal, state and signals are set up, so its
    // presence means the device can be opened.
    if (!options.pathFile.isEmpty() && !writeFileAtomically(options.pathFile, pty.slavePath().toLocal8Bit() + '\n', &message))
        return fail(message);
    std::printf("Device ready on %s\n", pty.slavePath().toLocal8Bit().constData());
    // Flushed at once, so a parent reading stdout through a pipe sees the ready line before the
    // loop starts.
    std::fflush(stdout);
    logLine(QStringLiteral("simulating a %1").arg(modelId(options.model)));

    const int code = app.exec();
    // The device and USB side stop before the final dump, so the dump shows the state as it ended.
    device.stop();
    if (usb)
        usb->unplug();
    state.dumpAll();
    return code;
}
