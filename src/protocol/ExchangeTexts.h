#pragma once
// The answers that several exchanges give the installer alike.
#include "ProgramText.h"

namespace aviary::ExchangeTexts {

extern const ProgramText kConfigurationWasSent; // "Configuration was sent"
extern const ProgramText kWriteError;           // "Write Error"
extern const ProgramText kDeviceNotResponding;  // "Device Not Responding"

} // namespace aviary::ExchangeTexts
