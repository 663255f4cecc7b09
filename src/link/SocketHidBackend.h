#pragma once
// HID devices played by another process over Unix-domain sockets, one
// report per message, for end-to-end tests of the USB firmware update where
// no real device (nor uhid) is at hand: aviary-devsim --usb-socket. Each
// socket named "VVVV-PPPP.hid" (vendor and product identifiers in
// hexadecimal) in the folder is a device that is plugged in for as long as
// the socket exists. The program uses it instead of hidapi when the
// environment variable AVIARY_HID_SOCKETS names that folder.
#include "HidBackend.h"

#include <string>

namespace aviary {

class SocketHidBackend : public HidBackend
{
public:
    static constexpr const char *kEnvironment = "AVIARY_HID_SOCKETS";
    static constexpr const char *kSuffix = ".hid";

    explicit SocketHidBackend(std::string folder) : folder_(std::move(folder)) {}

    std::vector<HidDeviceInfo> enumerate() override;
    Opened open(const std::string &path) override;

    // The file name a device of these identifiers is found under.
    static std::string socketName(uint16_t vendorId, uint16_t productId);

private:
    std::string folder_;
};

} // namespace aviary
