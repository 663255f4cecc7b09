#pragma once
// A 4 KiB tmpfs over a temporary folder, for writes that meet a full disk.
// mounted() is false where the test may not mount one (not root); reason()
// then says why.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/mount.h>

class SmallFilesystem
{
public:
    SmallFilesystem()
    {
        mounted_ = dir_.isValid()
                   && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=4k") == 0;
        reason_ = qt_error_string(errno);
    }
    ~SmallFilesystem()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool mounted() const { return mounted_; }
    QString reason() const { return reason_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString reason_;
};
