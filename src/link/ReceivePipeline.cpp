#include "ReceivePipeline.h"

#include "LogEscape.h"

#include <algorithm>

namespace aviary {

void ReceivePipeline::queue(const uint8_t *data, int count)
{
    int i = 0;
    // Never jump ahead of bytes already waiting in the backlog.
    if (backlogPos_ >= backlog_.size()) {
        const int fit = std::min<int>(count, int(ring.freeSpace()));
        for (; i < fit; ++i)
            ring.RxWrite(data[i]);
    }
    if (i < count) {
        if (backlogPos_ > 0 && backlogPos_ >= backlog_.size() / 2) {
            backlog_.remove(0, backlogPos_);
            backlogPos_ = 0;
        }
        backlog_.append(reinterpret_cast<const char *>(data + i), count - i);
    }
}

void ReceivePipeline::refill()
{
    const qsizetype waiting = backlog_.size() - backlogPos_;
    if (waiting <= 0)
        return;
    const qsizetype n = std::min<qsizetype>(waiting, ring.freeSpace());
    const auto *src = reinterpret_cast<const uint8_t *>(backlog_.constData()) + backlogPos_;
    for (qsizetype i = 0; i < n; ++i)
        ring.RxWrite(src[i]);
    backlogPos_ += n;
    if (backlogPos_ >= backlog_.size()) {
        backlog_.clear();
        backlogPos_ = 0;
    }
}

uint8_t ReceivePipeline::RxRead()
{
    if (!ring.RxHasData())
        refill();
    return ring.RxRead();
}

void ReceivePipeline::RxClear()
{
    ring.RxClear();
    backlog_.clear();
    backlogPos_ = 0;
}

void ReceivePipeline::DispatchReceived(const Deliver &deliver)
{
    while (RxHasData()) {
        const uint8_t byte = RxRead();
        if (deliver)
            deliver(byte);
    }
}

void ReceivePipeline::echo(const uint8_t *data, int count, Pane &pane, bool dispatch, const Deliver &deliver,
                           bool alwaysShow)
{
    queue(data, count);

    // A byte handler's message box may deliver further notifications before
    // the dispatch below returns. Each one's text stays its own, and it takes
    // its place in the mirror before the dispatch, so every chunk is logged
    // once and in arrival order. The pane lags the mirror while an outer
    // notification is open, so only the outermost one refreshes from it.
    if (depth_ == 0)
        mirror.refreshFromPane(pane.paneText());
    mirror.append(EscapeReceived(data, count));

    if (dispatch) {
        struct Depth {
            int &depth;
            explicit Depth(int &d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } nested(depth_);
        DispatchReceived(deliver);
    }

    // The pane is rewritten from the mirror: lines the handlers added to it
    // during the dispatch are replaced.
    if (alwaysShow || !(receivingImage_ && *receivingImage_))
        pane.showLog(mirror.LogText);
}

void ReceivePipeline::serialNotification(const uint8_t *data, int count, Pane &pane, const Deliver &deliver)
{
    if (count <= 0)
        return;
    const bool dispatch = !(firmwareLoaded_ && *firmwareLoaded_);
    echo(data, count, pane, dispatch, deliver, false);
}

void ReceivePipeline::LogReceived(const uint8_t *data, int count, Pane &pane)
{
    if (count <= 0)
        return;
    echo(data, count, pane, false, Deliver(), true);
}

} // namespace aviary
