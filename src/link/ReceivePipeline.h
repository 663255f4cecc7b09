#pragma once
// The road of every received byte: into the ring, echoed to the log pane in
// escaped form, then handed one at a time to the active byte handler.
//
// The ring keeps its fixed size and index rules, but a notification may
// carry more bytes than it holds. Bytes that do not fit wait in a backlog in
// arrival order and move into the ring as the reader frees space, so no
// received byte is lost or handed over twice.
#include "LogMirror.h"
#include "RxRing.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace aviary {

class ReceivePipeline
{
public:
    // The log pane as the pipeline sees it.
    class Pane
    {
    public:
        virtual ~Pane() = default;
        // The text without the line break after its last line.
        virtual QString paneText() const = 0;
        // Clear the pane and show text as its one line.
        virtual void showLog(const QString &text) = 0;
    };

    // Hands one byte to the active byte handler, or drops it when there is none.
    using Deliver = std::function<void(uint8_t)>;

    // Flags owned by the exchange state: while firmwareLoaded is set a serial
    // notification does not dispatch; while receivingImage is set it does not
    // rewrite the pane.
    void setFlags(const bool *firmwareLoaded, const bool *receivingImage)
    {
        firmwareLoaded_ = firmwareLoaded;
        receivingImage_ = receivingImage;
    }

    // One serial receive notification (the caller marks itself as handling received bytes meanwhile).
    void serialNotification(const uint8_t *data, int count, Pane &pane, const Deliver &deliver);
    // One USB input report's payload: logged and queued, never dispatched here.
    void LogReceived(const uint8_t *data, int count, Pane &pane);

    // Drains ring and backlog into deliver, one byte per call. Safe to re-enter
    // from a byte handler (e.g. through a modal box's nested event loop).
    void DispatchReceived(const Deliver &deliver);

    void RxWrite(uint8_t byte) { queue(&byte, 1); }
    uint8_t RxRead();
    bool RxHasData() const { return ring.RxHasData() || backlogPos_ < backlog_.size(); }
    void RxClear();

    // "Clear" in the pane's menu.
    void clearLog() { mirror.clear(); }

    RxRing ring;
    LogMirror mirror;

private:
    void queue(const uint8_t *data, int count);
    void refill();
    void echo(const uint8_t *data, int count, Pane &pane, bool dispatch, const Deliver &deliver, bool alwaysShow);

    QByteArray backlog_;
    qsizetype backlogPos_ = 0;
    int depth_ = 0; // notifications whose dispatch is under way
    const bool *firmwareLoaded_ = nullptr;
    const bool *receivingImage_ = nullptr;
};

} // namespace aviary
