#pragma once
// The image codec: block scrambler, the two image checksums and the hex
// conversions configurators use to pack text fields.
#include <cstddef>
#include <cstdint>

namespace aviary {

// Both require count to be a positive multiple of 8; they return count.
int ScrambleImage(uint8_t *data, int count, const char *key, int keyLength);
int DescrambleImage(uint8_t *data, int count, const char *key, int keyLength);

uint16_t Crc16(const uint8_t *data, size_t count);
uint32_t Crc32(const uint8_t *data, size_t count);

char HexDigit(int nibble);
int HexDigitValue(char c);                                      // -1 when not 0-9, A-F
void BytesToHex(const uint8_t *source, char *target, int count); // writes 2*count+1 chars
void HexToBytes(uint8_t *target, const char *source, int count); // count = bytes produced

} // namespace aviary
