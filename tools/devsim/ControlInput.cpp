/*
 * Reads control lines from standard input through a QSocketNotifier and turns each one into a
 * signal. partial_ keeps the start of a line until its newline arrives, so one read may complete
 * several lines or none.
 */
#include "ControlInput.h"

#include "Log.h"

#include <QSocketNotifier>
#include <cerrno>
#include <unistd.h>

namespace aviary::devsim {

ControlInput::ControlInput(QObject *parent) : QObject(parent)
{
    // A background job reading its terminal would be stopped by SIGTTIN.
    if (::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp())
        return;
    notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ControlInput::readable);
}

void ControlInput::readable()
{
    char buffer[256];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // A read of 0 means end of input and a negative one an error; the notifier is turned off so it
    // stops firing, and the simulator keeps running.
    if (count <= 0) {
        notifier_->setEnabled(false);
        return;
    }
    partial_.append(buffer, count);
    qsizetype end;
    while ((end = partial_.indexOf('\n')) >= 0) {
        // Trimmed, so "reset\r" or " dump " still match, and a line of spaces counts as an empty
        // line, which means reset.
        const QByteArray line = partial_.left(end).trimmed();
        partial_.remove(0, end + 1);
        handleLine(line);
    }
}

void ControlInput::handleLine(const QByteArray &line)
{
    if (line.isEmpty() || line == "reset")
        emit resetRequested();
    else if (line == "dump")
        emit dumpRequested();
    else if (line == "quit" || line == "exit")
        emit quitRequested();
    else
        logLine(QStringLiteral("unknown control line \"%1\"; use reset, dump or quit").arg(escapeBytes(line)));
}

} // namespace aviary::devsim
