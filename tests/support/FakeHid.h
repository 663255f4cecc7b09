/*
 * Stands in for the HID layer in tests. FakeHidBackend keeps a map of plugged devices by path,
 * each with a FakeHidHandle and an optional refusal, and open() hands out the shared handle unless
 * it is refused. Each handle holds a queue of input reports that read() waits on through a
 * condition variable, plus a list of the output reports written. After fail() or unplug(), waiting
 * readers wake, every later read returns -1 and every later write fails. Each class guards its own
 * state with its own mutex, so a reader thread and the test thread can use it at once.
 */
#pragma once
// An in-memory HID layer: devices are plugged and unplugged by the test,
// input reports are queued for the reader thread, output reports recorded.
// Thread-safe: the link's reader thread reads while the test thread writes.
#include "HidBackend.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace aviary::test {

class FakeHidHandle : public HidHandle
{
public:
    explicit FakeHidHandle(int outputLength = 65)
        : outputLength_(outputLength)
    {
    }

    // Queues one input report in the link's form (identifier, length byte, payload).
    void pushInput(const QByteArray &report)
    {
        {
            std::lock_guard lock(mutex_);
            inputs_.push_back(report);
        }
        // Notifying after the lock is released lets the woken reader take the mutex at once.
        cv_.notify_all();
    }
    // From now on reads and writes fail, as after unplugging.
    void fail()
    {
        {
            std::lock_guard lock(mutex_);
            failed_ = true;
        }
        cv_.notify_all();
    }
    QList<QByteArray> outputs() const
    {
        std::lock_guard lock(mutex_);
        return outputs_;
    }
    // Sets how many further writes may succeed. The initial -1 means unlimited, and 0 makes writes
    // fail with "Broken pipe". For example, failWritesAfter(2) records two writes and the third
    // fails.
    void failWritesAfter(int count)
    {
        std::lock_guard lock(mutex_);
        writesLeft_ = count;
    }

    int read(uint8_t *buffer, int size, int timeoutMs) override
    {
        std::unique_lock lock(mutex_);
        // The wait returns when a report is queued, when the handle fails, or when timeoutMs
        // passes. The predicate also covers spurious wakeups.
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return failed_ || !inputs_.empty(); });
        // Failure is checked first, so reports still queued at unplugging are never delivered.
        if (failed_)
            return -1;
        // A timeout with nothing queued yields 0, not an error.
        if (inputs_.empty())
            return 0;
        const QByteArray r = inputs_.front();
        inputs_.pop_front();
        // A report longer than the buffer is cut to size and the rest is lost; the whole report is
        // popped either way.
        const int n = std::min(int(r.size()), size);
        std::memcpy(buffer, r.constData(), size_t(n));
        return n;
    }
    bool write(const uint8_t *report, int size) override
    {
        std::lock_guard lock(mutex_);
        if (failed_ || writesLeft_ == 0) {
            // Failure takes priority: a failed handle reports "No such device" even when the write
            // budget is also spent.
            writeError_ = failed_ ? "No such device" : "Broken pipe";
            return false;
        }
        if (writesLeft_ > 0)
            --writesLeft_;
        // Only successful writes are recorded.
        outputs_.append(QByteArray(reinterpret_cast<const char *>(report), size));
        return true;
    }
    int outputReportLength() const override { return outputLength_; }
    std::string writeError() const override
    {
        std::lock_guard lock(mutex_);
        return writeError_;
    }

private:
    std::string writeError_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<QByteArray> inputs_;
    QList<QByteArray> outputs_;
    bool failed_ = false;
    int writesLeft_ = -1;
    int outputLength_;
};

class FakeHidBackend : public HidBackend
{
public:
    struct Plugged
    {
        HidDeviceInfo info;
        std::shared_ptr<FakeHidHandle> device;
        // When set to anything other than None, open() returns this error instead of the handle.
        OpenError refusal = OpenError::None;
    };

    // Plugs a device in at path; returns it so that the test can feed it.
    std::shared_ptr<FakeHidHandle> plug(const std::string &path, uint16_t vendorId, uint16_t productId,
                                        OpenError refusal = OpenError::None, int outputLength = 65)
    {
        auto device = std::make_shared<FakeHidHandle>(outputLength);
        std::lock_guard lock(mutex_);
        // Plugging at a path already in use replaces the map entry. Anyone still holding the
        // earlier handle keeps it, and it is not failed.
        devices_[path] = {{path, vendorId, productId}, device, refusal};
        return device;
    }
    std::shared_ptr<FakeHidHandle> plugOurs(const std::string &path = "/dev/hidraw0")
    {
        return plug(path, 0x1234, 0x2222);
    }
    void unplug(const std::string &path)
    {
        std::shared_ptr<FakeHidHandle> device;
        {
            std::lock_guard lock(mutex_);
            auto it = devices_.find(path);
            if (it == devices_.end())
                return;
            device = it->second.device;
            devices_.erase(it);
        }
        // fail() runs after the backend lock is released, so the backend's and the handle's
        // mutexes are never held together.
        device->fail();
    }
    // Lets a refused device be opened (e.g. after the rule file was installed).
    void allow(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        // at() throws std::out_of_range for a path that was never plugged.
        devices_.at(path).refusal = OpenError::None;
    }
    int opens() const
    {
        std::lock_guard lock(mutex_);
        return opens_;
    }

    std::vector<HidDeviceInfo> enumerate() override
    {
        std::lock_guard lock(mutex_);
        std::vector<HidDeviceInfo> all;
        for (const auto &[path, d] : devices_)
            all.push_back(d.info);
        return all;
    }
    Opened open(const std::string &path) override
    {
        std::lock_guard lock(mutex_);
        auto it = devices_.find(path);
        // An unknown path yields Failed and a refused one yields its own error; neither counts
        // toward opens().
        if (it == devices_.end())
            return {nullptr, OpenError::Failed};
        if (it->second.refusal != OpenError::None)
            return {nullptr, it->second.refusal};
        ++opens_;
        // Every open of a path returns the same shared handle, so the pointer the test got from
        // plug() sees what the code reads and writes.
        return {it->second.device, OpenError::None};
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Plugged> devices_;
    int opens_ = 0;
};

} // namespace aviary::test
