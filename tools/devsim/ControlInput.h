#pragma once
// Lines on standard input control a running simulator: "reset" (or an empty
// line), "dump" and "quit". End of input only stops listening.
#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace aviary::devsim {

class ControlInput : public QObject
{
    Q_OBJECT
public:
    explicit ControlInput(QObject *parent = nullptr);

signals:
    void resetRequested();
    void dumpRequested();
    void quitRequested();

private:
    void readable();
    void handleLine(const QByteArray &line);

    QSocketNotifier *notifier_ = nullptr;
    QByteArray partial_;
};

} // namespace aviary::devsim
