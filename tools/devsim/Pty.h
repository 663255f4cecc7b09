#pragma once
// The pseudo-terminal pair the device sits on. The simulator keeps its own
// descriptor of the slave side open, so the program's open and close cycles
// never hang up the line; only hangUp() does.
#include <QString>

namespace aviary::devsim {

class Pty
{
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    // Opens a raw, non-blocking master and its slave. On failure returns false
    // and sets `error`.
    bool open(QString &error);

    int masterFd() const { return master_; }
    QString slavePath() const { return slavePath_; }
    bool isOpen() const { return master_ >= 0; }

    // Bytes the device sent that nobody has read yet on the slave side.
    int unreadBySlave() const;
    // Drops them, as a real line loses bytes sent while the port is closed.
    void dropUnread();
    // Bytes the program sent that the device has not taken in yet.
    int unreadByMaster() const;

    // Closes both sides: the program sees the line hang up.
    void hangUp();

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
};

} // namespace aviary::devsim
