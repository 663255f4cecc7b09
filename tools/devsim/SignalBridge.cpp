/*
 * Installs one handler for five signals that writes the signal number as one byte into a
 * non-blocking pipe. A QSocketNotifier on the read end calls pipeReadable on the event loop, which
 * turns each byte into dumpRequested for SIGUSR1, resetRequested for SIGUSR2 and quitRequested for
 * the rest. The destructor puts default handling back for the same five signals.
 */
#include "SignalBridge.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace aviary::devsim {
namespace {

int pipeFds[2] = {-1, -1};

extern "C" void onSignal(int number)
{
    // The write can change errno under the interrupted code, so the handler restores it.
    const int saved = errno;
    const char byte = char(number);
    // The pipe is non-blocking: when it is full the byte is lost rather than the handler blocking.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2};

} // namespace

SignalBridge::SignalBridge(QObject *parent) : QObject(parent) {}

SignalBridge::~SignalBridge()
{
    for (int number : kSignals)
        std::signal(number, SIG_DFL);
}

bool SignalBridge::install(QString &error)
{
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalBridge::pipeReadable);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    return true;
}

void SignalBridge::pipeReadable()
{
    // At most 16 signals per wakeup; any further bytes keep the pipe readable, so the notifier
    // fires again.
    char numbers[16];
    const ssize_t count = ::read(pipeFds[0], numbers, sizeof numbers);
    for (ssize_t i = 0; i < count; ++i) {
        switch (numbers[i]) {
        case SIGUSR1: emit dumpRequested(); break;
        case SIGUSR2: emit resetRequested(); break;
        default: emit quitRequested(numbers[i]); break;
        }
    }
}

} // namespace aviary::devsim
