#pragma once
// ser2net serving a device path (aviary-devsim's pseudo-terminal) on the
// loopback, with the configuration docs/network.md gives: its two
// connections, an RFC 2217 and a raw one, each moved to a free loopback port.
// Its pseudo-terminal keeps the last bytes at a close, as a serial port's
// drained output does (AVIARY_SER2NET_PRELOAD).
// Stopped when the object goes; ends with the test process.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

class Ser2netProcess
{
public:
    // The program, or empty when ser2net is not installed.
    static QString program()
    {
        const QString sbin = QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        return sbin.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ser2net")) : sbin;
    }
    static QString skipReason()
    {
        return QStringLiteral("ser2net is not installed (Debian package ser2net): network ports are not tested "
                              "against a real serial server");
    }

    // The first YAML block of docs/network.md.
    static QString documentedConfiguration()
    {
        QFile doc(QStringLiteral(AVIARY_SOURCE_DIR "/docs/network.md"));
        if (!doc.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(doc.readAll());
        static const QRegularExpression block(QStringLiteral("```yaml\\n(.*?)```"),
                                              QRegularExpression::DotMatchesEverythingOption);
        return block.match(text).captured(1);
    }

    explicit Ser2netProcess(const QString &devicePath)
    {
        if (!dir_.isValid() || program().isEmpty() || devicePath.isEmpty())
            return;
        QString config = documentedConfiguration();
        if (!config.contains(QLatin1String("tcp,4001")) || !config.contains(QLatin1String("tcp,4002"))
            || !config.contains(QLatin1String("/dev/ttyUSB0"))) {
            log_ = "docs/network.md has no ser2net example with ports 4001 and 4002 on /dev/ttyUSB0";
            return;
        }
        rfc2217Port_ = freeLoopbackPort();
        rawPort_ = freeLoopbackPort();
        // Only the loopback: nothing of the tests' listens on the network.
        config.replace(QLatin1String("tcp,4001"), QStringLiteral("tcp,127.0.0.1,%1").arg(rfc2217Port_));
        config.replace(QLatin1String("tcp,4002"), QStringLiteral("tcp,127.0.0.1,%1").arg(rawPort_));
        config.replace(QLatin1String("/dev/ttyUSB0"), devicePath);
        const QString file = dir_.filePath(QStringLiteral("ser2net.yaml"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(config.toUtf8()) < 0)
            return;
        out.close();

        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The pseudo-terminal stands in for a serial port: what ser2net wrote
        // to it reaches the simulator even when the connection ends at once
        // (tests/cli/ser2net_drained_close.cpp).
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(AVIARY_SER2NET_PRELOAD));
        process_.setProcessEnvironment(environment);
        // -d: in the foreground, its log on standard output; -u: no UUCP lock files.
        process_.start(program(), {QStringLiteral("-d"), QStringLiteral("-u"), QStringLiteral("-c"), file,
                                   QStringLiteral("-P"), dir_.filePath(QStringLiteral("ser2net.pid"))});
        if (!process_.waitForStarted(5000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && process_.state() == QProcess::Running) {
            if (listening(rfc2217Port_) && listening(rawPort_)) {
                ok_ = true;
                return;
            }
            QThread::msleep(20);
        }
    }

    ~Ser2netProcess() { kill(); }

    bool ok() const { return ok_; }
    QString rawUrl() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(rawPort_); }
    QString rfc2217Url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc2217Port_); }
    QString log()
    {
        log_ += process_.readAll();
        return QString::fromLocal8Bit(log_);
    }
    // The server dies at once, as a power cut: its connections drop.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    // A loopback port nobody listens on now.
    static quint16 freeLoopbackPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        quint16 port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

private:
    // Whether something listens on 127.0.0.1:port, from the kernel's table
    // (a test connection would make ser2net open the device).
    static bool listening(quint16 port)
    {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
                return true;
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
    QByteArray log_;
    quint16 rfc2217Port_ = 0;
    quint16 rawPort_ = 0;
    bool ok_ = false;
};
