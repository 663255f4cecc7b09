#include "PanelClock.h"

#include "ConfigExchange.h"
#include "ConfiguratorHost.h"
#include "DeviceClock.h"
#include "FormControls.h"
#include "ModalUi.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace aviary {

namespace {
// Room for "YY/MM/DD hh:mm:ss" before the first reply.
const QString kBlankValue(17, u' ');
} // namespace

PanelClock::PanelClock(ConfiguratorHost &host, ConfigExchange &exchange, QWidget *form)
    : QObject(form), host_(host), exchange_(exchange), form_(form), timer2_(new QTimer(form))
{
    setObjectName(QStringLiteral("PanelClock"));
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(kReplyTimeoutMs);
    connect(timer2_, &QTimer::timeout, this, &PanelClock::Timer2Timer);
    timer2_->start();
}

QWidget *PanelClock::createControls(QWidget *parent, FormControls &labels, const QString &valueLabelName)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *set = new QPushButton(QStringLiteral("Set Panel Timer"), row);
    set->setObjectName(QStringLiteral("Button1"));
    auto *read = new QPushButton(QStringLiteral("Read Panel Timer"), row);
    read->setObjectName(QStringLiteral("Button2"));
    value_ = new QLabel(kBlankValue, row);
    value_->setObjectName(valueLabelName);
    value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00 00:00:00 ")));
    layout->addWidget(set);
    layout->addWidget(read);
    layout->addWidget(labels.label(QStringLiteral("Panel Time:"), nullptr, row));
    layout->addWidget(value_);
    layout->addStretch(1);
    connect(set, &QPushButton::clicked, this, &PanelClock::Button1Click);
    connect(read, &QPushButton::clicked, this, &PanelClock::Button2Click);
    return row;
}

void PanelClock::Button1Click() { setClock(QDateTime::currentDateTime()); }

void PanelClock::setClock(const QDateTime &time)
{
    const ClockRecord record = ClockRecord::fromLocalTime(time);
    if (!record.ok()) {
        // A wrapped year byte would set the device to a wrong century.
        modalUi().message(form_, QStringLiteral("Error"), record.error, ModalUi::Icon::Error, ModalUi::Ok);
        return;
    }
    if (!host_.tryPortOn())
        return;
    exchange_.sendClockSet(record.bytes);
}

void PanelClock::Button2Click()
{
    const bool wasOpen = host_.portOpen();
    if (!host_.tryPortOn())
        return;
    readOpenedPort_ = !wasOpen;
    exchange_.sendClockRead();
}

void PanelClock::Timer2Timer()
{
    // A read or write started meanwhile, or one that had opened the port
    // before, must not lose its line to the clock.
    const bool closePort = std::exchange(readOpenedPort_, false)
                           && !(otherExchangeRunning_ && otherExchangeRunning_());
    if (closePort)
        exchange_.clockTimeout();
    else
        stopTimer();
}

void PanelClock::showReply(const QByteArray &record)
{
    if (value_)
        value_->setText(ClockRecord::text(record));
}

void PanelClock::startTimer(int ms)
{
    timer2_->setInterval(ms);
    timer2_->start();
}

void PanelClock::stopTimer() { timer2_->stop(); }

} // namespace aviary
