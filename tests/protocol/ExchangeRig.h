#pragma once
// One exchange wired to an in-memory line and a recording observer: what a
// test needs to feed a model's byte handler and see what it did.
#include "ConfigExchange.h"
#include "ExchangeProfile.h"
#include "RecordingObserver.h"
#include "ScriptedTransport.h"

#include <QByteArray>

namespace aviary::testing {

struct ExchangeRig {
    explicit ExchangeRig(Model model, const QByteArray &key = QByteArray())
        : exchange(ExchangeProfile::forModel(model), state, transport, observer, key)
    {
    }
    void feed(const QByteArray &bytes)
    {
        for (char c : bytes)
            exchange.ReceiveByte(uint8_t(c));
    }

    ExchangeState state;
    ScriptedTransport transport;
    RecordingObserver observer;
    ConfigExchange exchange;
};

} // namespace aviary::testing
