#include "DeviceSession.h"

#include "ExchangeRun.h"
#include "FirmwareRun.h"
#include "Layout.h"

#include <memory>

namespace aviary {

DeviceSession::DeviceSession(const ExchangeProfile &profile, const QByteArray &key, SessionLine &line,
                             SessionReport &report, SessionLimits limits, QObject *parent)
    : QObject(parent), profile_(profile), key_(key), line_(line), report_(report), limits_(limits), progress_(report)
{
    // The line's news goes to the run under way; between runs the line is closed.
    line_.setHooks({
        [this] {
            if (exchangeRun_)
                exchangeRun_->onReceived();
        },
        [this] {
            if (exchangeRun_)
                exchangeRun_->onLost();
            if (firmwareRun_)
                firmwareRun_->onLost();
        },
        [this](const QString &text) {
            if (exchangeRun_)
                exchangeRun_->onSendFailed(text);
            if (firmwareRun_)
                firmwareRun_->onSendFailed(text);
        },
        [this](int bytes) {
            if (exchangeRun_) // a firmware update counts blocks, not bytes
                exchangeRun_->onSent(bytes);
        },
    });
}

DeviceSession::~DeviceSession()
{
    line_.setHooks({});
    line_.close();
}

ExchangeRun *DeviceSession::newExchangeRun()
{
    return new ExchangeRun(profile_, key_, line_, report_, progress_, limits_, this);
}

FirmwareRun *DeviceSession::newFirmwareRun()
{
    return new FirmwareRun(profile_, line_, report_, progress_, limits_, this);
}

// Each run starts from a fresh byte machine, as a device freshly opened.
template <typename Run, typename Go>
SessionResult DeviceSession::runWith(Run *run, Go go)
{
    const std::unique_ptr<Run> owned(run);
    const SessionResult result = go(*run);
    progress_.end();
    report_.ended(result);
    return result;
}

SessionResult DeviceSession::read()
{
    exchangeRun_ = newExchangeRun();
    return runWith(exchangeRun_.data(), [](ExchangeRun &run) { return run.read(); });
}

SessionResult DeviceSession::write(const QByteArray &plainImage)
{
    exchangeRun_ = newExchangeRun();
    return runWith(exchangeRun_.data(), [&](ExchangeRun &run) { return run.write(plainImage); });
}

SessionResult DeviceSession::writeAndVerify(const QByteArray &plainImage, const Layout &layout)
{
    exchangeRun_ = newExchangeRun();
    return runWith(exchangeRun_.data(), [&](ExchangeRun &written) {
        SessionResult result = written.write(plainImage);
        if (!result.ok())
            return result;
        // Read back what the device stores, on the line opened anew.
        const std::unique_ptr<ExchangeRun> readBack(newExchangeRun());
        exchangeRun_ = readBack.get();
        result = readBack->read();
        if (!result.ok()) {
            result.lines << QStringLiteral("the written configuration could not be read back");
            return result;
        }
        result.differences = imageDifferences(layout, plainImage, result.image);
        if (result.differences.isEmpty()) {
            report_.outcome(QStringLiteral("Verified"));
            return result;
        }
        result.ending = SessionResult::Ending::VerifyFailed;
        result.lines << QStringLiteral("verify failed: the device holds %1 field(s) other than written "
                                       "(written, then stored):")
                            .arg(result.differences.size());
        return result;
    });
}

SessionResult DeviceSession::setClock(const QByteArray &record)
{
    exchangeRun_ = newExchangeRun();
    return runWith(exchangeRun_.data(), [&](ExchangeRun &run) { return run.setClock(record); });
}

SessionResult DeviceSession::readClock()
{
    exchangeRun_ = newExchangeRun();
    return runWith(exchangeRun_.data(), [](ExchangeRun &run) { return run.readClock(); });
}

SessionResult DeviceSession::updateFirmware(const QByteArray &file)
{
    firmwareRun_ = newFirmwareRun();
    return runWith(firmwareRun_.data(), [&](FirmwareRun &run) { return run.overLine(file); });
}

SessionResult DeviceSession::updateFirmwareOverUsb(HidBackend &backend, const QByteArray &file)
{
    firmwareRun_ = newFirmwareRun();
    return runWith(firmwareRun_.data(), [&](FirmwareRun &run) { return run.overUsb(backend, file); });
}

} // namespace aviary
