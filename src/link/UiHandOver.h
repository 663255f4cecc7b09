#pragma once
// Runs a function on the thread of a context object and waits for it. On
// that thread itself the function runs at once (a blocking wait there would
// deadlock).
//
// A queued call and a wait on a mutex and a condition variable, rather than a
// blocking queued call: that one waits inside Qt, where a thread sanitizer
// cannot see the hand-over, so everything the function touches would look
// like a race.
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace aviary {

namespace detail {

struct HandOver {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

// Qt passes a queued call from thread to thread in code the sanitizer does
// not see either: the call is made under this lock and takes it before it
// reads itself on the other side. Recursive: the moved-from copies Qt leaves
// behind are destroyed while the maker still holds it.
inline std::recursive_mutex &queuedCallLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The queued call. Its wait ends when Qt destroys it: after it ran, or unrun
// when Qt drops it with its context object, as a blocking queued call's wait
// ends then too.
template<typename F>
class QueuedCall
{
public:
    QueuedCall(F &f, HandOver &handOver) : f_(&f), handOver_(&handOver) {}
    QueuedCall(QueuedCall &&other) noexcept : f_(other.f_), handOver_(std::exchange(other.handOver_, nullptr)) {}
    QueuedCall(const QueuedCall &) = delete;
    QueuedCall &operator=(const QueuedCall &) = delete;
    QueuedCall &operator=(QueuedCall &&) = delete;

    ~QueuedCall()
    {
        std::lock_guard made(queuedCallLock());
        if (!handOver_)
            return;
        // Notified under the lock: the waiter, and the HandOver on its stack,
        // cannot go before the notification is out.
        std::lock_guard lock(handOver_->mutex);
        handOver_->done = true;
        handOver_->ended.notify_all();
    }

    void operator()()
    {
        {
            std::lock_guard made(queuedCallLock());
        }
        std::forward<F>(*f_)();
    }

private:
    std::remove_reference_t<F> *f_;
    HandOver *handOver_;
};

} // namespace detail

template<typename F>
void runOnUiThread(QObject *context, F &&f)
{
    if (!context || QThread::currentThread() == context->thread()) {
        std::forward<F>(f)();
        return;
    }
    detail::HandOver handOver;
    {
        std::lock_guard made(detail::queuedCallLock());
        QMetaObject::invokeMethod(context, detail::QueuedCall<F>(f, handOver), Qt::QueuedConnection);
    }
    std::unique_lock lock(handOver.mutex);
    handOver.ended.wait(lock, [&] { return handOver.done; });
}

} // namespace aviary
