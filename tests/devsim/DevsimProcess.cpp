/*
 * Drives the aviary-devsim program as a child process and plays the host's side of its
 * pseudo-terminal line. The constructor writes keys.ini into the object's directory, and both
 * start and runToExit pass it to the program with --keys. start waits for the "Device ready on"
 * line, then opens that path raw and non-blocking; send, read, readUntil and hungUp all work on
 * that one descriptor, so they need start to have succeeded first. control feeds lines to the
 * simulator's standard input, while its standard error goes to stderr.log, which errorLog reads
 * back.
 */
#include "DevsimProcess.h"

#include "TestFrames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace devsimtest {
namespace {

const QString kProgram = QStringLiteral(AVIARY_BIN_DIR "/aviary-devsim");

} // namespace

DevsimProcess::DevsimProcess()
{
    writeFile(QStringLiteral("keys.ini"), testKeysIni());
}

DevsimProcess::~DevsimProcess()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(1000);
    }
}

bool DevsimProcess::start(const QStringList &arguments)
{
    // Standard error goes to a file, so a chatty run never fills a pipe.
    process_.setStandardErrorFile(dir_.filePath("stderr.log"));
    process_.setReadChannel(QProcess::StandardOutput);
    process_.start(kProgram, QStringList {"--keys", dir_.filePath("keys.ini")} + arguments);
    if (!process_.waitForStarted(3000))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Waits up to 5 s for a whole first line; a simulator that stops running before writing one
    // makes start fail at once instead of waiting out the clock.
    while (!process_.canReadLine() && clock.elapsed() < 5000)
        if (!process_.waitForReadyRead(100) && process_.state() != QProcess::Running)
            return false;
    const QByteArray line = process_.readLine().trimmed();
    const QByteArray prefix = "Device ready on ";
    if (!line.startsWith(prefix))
        return false;
    path_ = QString::fromLocal8Bit(line.mid(prefix.size()));
    // Non-blocking, so every wait goes through poll with its own timeout and no read or write can
    // hang the test.
    fd_ = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return false;
    // Raw mode keeps the terminal from translating or line-buffering bytes, so frames pass through
    // unchanged.
    termios tio {};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
    return true;
}

int DevsimProcess::runToExit(const QStringList &arguments, QString *errorText)
{
    process_.setStandardErrorFile(dir_.filePath("stderr.log"));
    process_.start(kProgram, QStringList {"--keys", dir_.filePath("keys.ini")} + arguments);
    // Closing standard input gives the program end of file at once, since runToExit sends it no
    // control lines.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000))
        return -1;
    if (errorText)
        *errorText = errorLog();
    // A crash, or a run still going after 5 s, both give -1.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void DevsimProcess::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // Any other error gives up and leaves the rest unsent; a full line waits up to 100 ms for
        // room and tries again, with no limit on the whole send.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd p {fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
}

QByteArray DevsimProcess::read(int count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p {fd_, POLLIN, 0};
        // Returns what arrived so far once time is up, poll fails, or the descriptor wakes without
        // data, as on a hang-up.
        if (::poll(&p, 1, int(left)) <= 0 || !(p.revents & POLLIN))
            break;
        char buffer[4096];
        // Asks for no more than is still missing, so at most count bytes come back.
        const ssize_t n = ::read(fd_, buffer, std::min<size_t>(sizeof buffer, size_t(count - got.size())));
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

QByteArray DevsimProcess::readFor(int ms)
{
    // A count of 2^30 is never reached, so this collects whatever arrives until ms have passed.
    return read(1 << 30, ms);
}

bool DevsimProcess::readUntil(const QByteArray &token, QByteArray *before, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (!got.endsWith(token)) {
        const qint64 left = timeoutMs - clock.elapsed();
        // One byte at a time, so nothing past the token is taken from the line; for token "ACK",
        // the bytes "xxACK" give before "xx".
        const QByteArray one = left > 0 ? read(1, int(left)) : QByteArray();
        if (one.isEmpty())
            return false;
        got += one;
    }
    if (before)
        *before = got.left(got.size() - token.size());
    return true;
}

bool DevsimProcess::hungUp(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        pollfd p {fd_, POLLIN, 0};
        ::poll(&p, 1, 50);
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        if (p.revents & POLLIN) {
            char byte;
            const ssize_t n = ::read(fd_, &byte, 1);
            // A pseudo-terminal whose other side closed may show only as end of file or EIO rather
            // than POLLHUP; any byte read here is dropped.
            if (n == 0 || (n < 0 && errno == EIO))
                return true;
        }
    }
    return false;
}

void DevsimProcess::control(const QByteArray &line)
{
    process_.write(line + '\n');
    process_.waitForBytesWritten(1000);
}

void DevsimProcess::signal(int number)
{
    ::kill(pid_t(process_.processId()), number);
}

QString DevsimProcess::errorLog()
{
    return QString::fromLocal8Bit(readFile(dir_.filePath("stderr.log")));
}

QString DevsimProcess::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return f.fileName();
}

QByteArray DevsimProcess::readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool DevsimProcess::waitForFile(const QString &name, const QByteArray &expected, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        // Checks at least once even with a zero timeout, then every 20 ms.
        if (readFile(file(name)) == expected)
            return true;
        QThread::msleep(20);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

} // namespace devsimtest
