#pragma once
// What the device holds: its plain configuration image and the firmware its
// bootloader last accepted, with the files they are dumped to.
#include "Options.h"

#include <QByteArray>
#include <QString>

namespace aviary::devsim {

class DeviceState
{
public:
    DeviceState(const Options &options, const QByteArray &key);

    // The start image: --config, --image, the model's default configuration
    // beside the program, or (with --blank, or failing that) an image of
    // zeros with valid checksums.
    bool load(QString &error);

    const QByteArray &image() const { return image_; }
    void storeImage(const QByteArray &plain);
    void storePart(int index, const QByteArray &plainPart); // 4096 bytes at index * 4096

    const QByteArray &firmware() const { return firmware_; }
    void storeFirmware(const QByteArray &firmware);

    // Writes every --dump-* file that is configured; failures are logged.
    void dumpAll() const;

private:
    bool loadDefaultConfiguration();
    void dumpImage() const;
    void dumpFirmware() const;
    // The --alter-byte fault on bytes from..from+count just stored.
    void alterStored(int from, int count);

    const Options &options_;
    const QByteArray key_;
    QByteArray image_;
    QByteArray firmware_;
};

} // namespace aviary::devsim
