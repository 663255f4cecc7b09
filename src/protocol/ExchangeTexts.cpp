/*
 * Defines the three shared answer texts, each with its lookup key and English wording.
 */
#include "ExchangeTexts.h"

namespace aviary::ExchangeTexts {

const ProgramText kConfigurationWasSent("ConfigurationWasSent", "Configuration was sent");
const ProgramText kWriteError("WriteError", "Write Error");
const ProgramText kDeviceNotResponding("DeviceNotResponding", "Device Not Responding");

} // namespace aviary::ExchangeTexts
