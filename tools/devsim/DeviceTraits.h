#pragma once
// What the simulated device of each model is: image size, how the image
// travels in each direction, its bootloader and whether it has a clock.
#include "Model.h"

#include <QByteArray>

namespace aviary::devsim {

// How the device expects a configuration write.
enum class WriteForm {
    None,       // no configuration (Puffin)
    Single,     // "\n\rCFGDATA" + 4096 scrambled + Crc16 of the scrambled bytes (Lark)
    Sealed,     // "\n\rCFGDATA" + 4104 scrambled: image, 0x02, Crc16 of the plain 4097, zeros (Finch family)
    TwoParts,   // "\n\rCFGDATA1"/"\n\rCFGDATA2" + 4098 each; part 2 opens with part 1's Crc16 (Plover, Heron3)
    ThreeParts, // "\n\rCFGDATA" + 0x02/0x03/0x04 + 4098 each, "CfgOK" per part (Osprey)
};

struct DeviceTraits {
    Model model;
    int imageSize = 0;            // plain image bytes; 0 when the model has none
    int readParts = 0;            // 4096-byte parts in the read answer
    bool innerChecksum = false;   // Crc32 of bytes 0..4091 stored at 4092
    bool plainPartChecksum = false; // read answer: Crc16 over the plain part, not the scrambled one
    WriteForm writeForm = WriteForm::None;
    QByteArray bootToken;         // bootloader identification on the serial line; empty if none there
    bool resetEndsTransfer = false; // bootloader answers "RESET" after the last block
    bool hasClock = false;
};

constexpr int kPartSize = 4096;
constexpr int kPartFrameSize = kPartSize + 2;
constexpr int kSealedFrameSize = 4104;
constexpr int kInnerChecksumOffset = 4092;

const DeviceTraits &traitsFor(Model model);

} // namespace aviary::devsim
