#include "PanelClock.h"

#include "ConfigExchange.h"
#include "ConfiguratorHost.h"
#include "DeviceClock.h"
#include "FormControls.h"
#include "ModalUi.h"
#include "ProgramText.h"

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
// The panel's clock ticks on while the reply is on its way.
constexpr qint64 kConfirmToleranceS = 3;

const ProgramText kSetButton("SetPanelTimer", "Set Panel Timer");
const ProgramText kReadButton("ReadPanelTimer", "Read Panel Timer");
const ProgramText kPanelTime("PanelTime", "Panel Time:");
const ProgramText kClockSet("PanelClockSet", "The panel's clock is set: %1");
const ProgramText kClockNotTaken("PanelClockNotTaken", "The panel did not take the time: its clock reads %1");
const ProgramText kClockNotConfirmed("PanelClockNotConfirmed", "The panel did not confirm the time it was sent");
constexpr int kStatusMs = 10000;
} // namespace

PanelClock::PanelClock(ConfiguratorHost &host, ConfigExchange &exchange, QWidget *form)
    : QObject(form), host_(host), exchange_(exchange), form_(form), replyTimer_(new QTimer(form))
{
    setObjectName(QStringLiteral("PanelClock"));
    replyTimer_->setObjectName(QStringLiteral("Timer2"));
    replyTimer_->setInterval(kReplyTimeoutMs);
    connect(replyTimer_, &QTimer::timeout, this, &PanelClock::onReplyTimeout);
    replyTimer_->start();
}

QWidget *PanelClock::createControls(QWidget *parent, FormControls &labels, const QString &valueLabelName)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *set = new QPushButton(kSetButton.text(), row);
    set->setObjectName(QStringLiteral("Button1"));
    auto *read = new QPushButton(kReadButton.text(), row);
    read->setObjectName(QStringLiteral("Button2"));
    value_ = new QLabel(kBlankValue, row);
    value_->setObjectName(valueLabelName);
    value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00 00:00:00 ")));
    layout->addWidget(set);
    layout->addWidget(read);
    layout->addWidget(labels.label(kPanelTime.text(), nullptr, row));
    layout->addWidget(value_);
    layout->addStretch(1);
    connect(set, &QPushButton::clicked, this, &PanelClock::setClockNow);
    connect(read, &QPushButton::clicked, this, &PanelClock::readClock);
    return row;
}

void PanelClock::setClockNow() { setClock(QDateTime::currentDateTime()); }

void PanelClock::setClock(const QDateTime &time)
{
    const ClockRecord record = ClockRecord::fromLocalTime(time);
    if (!record.ok()) {
        // A wrapped year byte would set the device to a wrong century.
        modalUi().showError(form_, record.error);
        return;
    }
    if (!host_.tryPortOn())
        return;
    // The device says nothing to a set: reading its clock back tells
    // whether it took the time.
    settingSince_.start();
    setTo_ = time.toLocalTime();
    if (!exchange_.sendClockSet(record.bytes, ConfigExchange::ClockSetting::ReadBack))
        settingSince_.invalidate();
}

void PanelClock::readClock()
{
    const bool wasOpen = host_.portOpen();
    if (!host_.tryPortOn())
        return;
    readOpenedPort_ = !wasOpen;
    exchange_.sendClockRead();
}

void PanelClock::onReplyTimeout()
{
    if (settingSince_.isValid()) {
        settingSince_.invalidate();
        report(kClockNotConfirmed);
    }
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
    const QString text = ClockRecord::text(record);
    if (value_)
        value_->setText(text);
    if (!settingSince_.isValid())
        return;
    // Where the device's clock should stand now, give or take the way there and back.
    const QDateTime expected = setTo_.addMSecs(settingSince_.elapsed());
    settingSince_.invalidate();
    const QDateTime read = ClockRecord::dateTime(record);
    const bool taken = read.isValid() && qAbs(read.secsTo(expected)) <= kConfirmToleranceS;
    report(taken ? kClockSet.arg(text) : kClockNotTaken.arg(text));
}

void PanelClock::report(const QString &text)
{
    // Said once the received bytes have been handled: the log pane is
    // rewritten from the line's echo after them.
    QTimer::singleShot(0, this, [this, text] {
        host_.addLogLine(text);
        host_.showStatusMessage(text, kStatusMs);
    });
}

void PanelClock::startTimer(int ms)
{
    replyTimer_->setInterval(ms);
    replyTimer_->start();
}

void PanelClock::stopTimer() { replyTimer_->stop(); }

} // namespace aviary
