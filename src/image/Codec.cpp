/*
 * Implements the image codec. A keyed Blowfish cipher, cached per thread, is applied in place to
 * each 8-byte block, read as two little-endian words. ScrambleImage and DescrambleImage undo each
 * other for the same key. Two checksums use tables built at compile time, and uppercase hex
 * conversion packs bytes into text and back.
 */
#include "Codec.h"
#include "BlowfishTables.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace aviary {
namespace {

struct Blowfish {
    uint32_t p[18];
    uint32_t s[4][256];

    // Splits x into four bytes, high byte first, and mixes each through its own S-box.
    uint32_t f(uint32_t x) const
    {
        return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF];
    }

    void encipher(uint32_t &l, uint32_t &r) const
    {
        for (int i = 0; i < 16; ++i) {
            l ^= p[i];
            r ^= f(l);
            std::swap(l, r);
        }
        std::swap(l, r);
        r ^= p[16];
        l ^= p[17];
    }

    // Runs the same rounds with P taken from index 17 down to 2, then 1 and 0, so each step of
    // encipher is undone in reverse.
    void decipher(uint32_t &l, uint32_t &r) const
    {
        for (int i = 17; i > 1; --i) {
            l ^= p[i];
            r ^= f(l);
            std::swap(l, r);
        }
        std::swap(l, r);
        r ^= p[1];
        l ^= p[0];
    }

    // keyLength must be above zero, because it is the modulus. The key bytes repeat across the 18
    // words; a 6-byte key, for example, is used three times. Then a zero block is enciphered again
    // and again to replace P and every S-box entry: 9 encryptions for P and 512 for the boxes, 521
    // in all.
    Blowfish(const char *key, int keyLength)
    {
        std::memcpy(p, blowfish::kInitialP, sizeof p);
        std::memcpy(s, blowfish::kInitialS, sizeof s);
        int k = 0;
        for (auto &word : p) {
            uint32_t w = 0;
            for (int b = 0; b < 4; ++b) {
                w = (w << 8) | uint8_t(key[k]);
                k = (k + 1) % keyLength;
            }
            word ^= w;
        }
        uint32_t l = 0, r = 0;
        for (int i = 0; i < 18; i += 2) {
            encipher(l, r);
            p[i] = l;
            p[i + 1] = r;
        }
        for (auto &box : s)
            for (int i = 0; i < 256; i += 2) {
                encipher(l, r);
                box[i] = l;
                box[i + 1] = r;
            }
    }
};

// Making the state costs as much as scrambling 4 KiB, a third of an image,
// and every image of a model has the same key: each thread keeps the state
// of the key it used last.
const Blowfish &blowfishFor(const char *key, int keyLength)
{
    thread_local std::string lastKey;
    thread_local std::unique_ptr<Blowfish> state;
    // The state is rebuilt only when the key's length or bytes differ. The returned reference
    // stays valid until the same thread asks for another key.
    if (!state || lastKey.size() != size_t(keyLength) || std::memcmp(lastKey.data(), key, size_t(keyLength)) != 0) {
        state = std::make_unique<Blowfish>(key, keyLength);
        lastKey.assign(key, size_t(keyLength));
    }
    return *state;
}

// The halves of a block are little-endian on the wire and in files.
uint32_t load32(const uint8_t *b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }
// Lowest byte first, the exact reverse of load32.
void store32(uint8_t *b, uint32_t v)
{
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

template <typename Op>
int eachBlock(uint8_t *data, int count, Op op)
{
    // Only whole 8-byte blocks are processed. A shorter tail is left as it is, and count is
    // returned unchanged.
    for (int i = 0; i + 8 <= count; i += 8) {
        uint32_t l = load32(data + i), r = load32(data + i + 4);
        op(l, r);
        store32(data + i, l);
        store32(data + i + 4, r);
    }
    return count;
}

constexpr std::array<uint16_t, 256> makeCrc16Table()
{
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        // Table entry i is the remainder of byte i after eight reflected shift-and-xor steps.
        uint16_t c = uint16_t(i);
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? uint16_t((c >> 1) ^ 0x8408) : uint16_t(c >> 1);
        t[i] = c;
    }
    // The devices' table carries this one entry differently; images only
    // check out against the table as the devices have it.
    t[95] = 0x0072;
    return t;
}

constexpr std::array<uint32_t, 256> makeCrc32Table()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr auto kCrc16 = makeCrc16Table();
constexpr auto kCrc32 = makeCrc32Table();
constexpr char kHex[] = "0123456789ABCDEF";

} // namespace

int ScrambleImage(uint8_t *data, int count, const char *key, int keyLength)
{
    const Blowfish &bf = blowfishFor(key, keyLength);
    return eachBlock(data, count, [&](uint32_t &l, uint32_t &r) { bf.encipher(l, r); });
}

int DescrambleImage(uint8_t *data, int count, const char *key, int keyLength)
{
    const Blowfish &bf = blowfishFor(key, keyLength);
    return eachBlock(data, count, [&](uint32_t &l, uint32_t &r) { bf.decipher(l, r); });
}

uint16_t Crc16(const uint8_t *data, size_t count)
{
    // Starts from 0, consumes low bits first and is returned without a final complement.
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i)
        crc = kCrc16[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Reflected table, most significant byte first: what the devices compute.
uint32_t Crc32(const uint8_t *data, size_t count)
{
    // Starts from all ones and is complemented at the end. The table index is the top byte of the
    // running value.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        crc = kCrc32[((crc >> 24) ^ data[i]) & 0xFF] ^ (crc << 8);
    return ~crc;
}

// Only the low four bits count: 0x3C gives 'C'.
char HexDigit(int nibble) { return kHex[nibble & 0x0F]; }

// Lowercase letters are not accepted and return -1.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void BytesToHex(const uint8_t *source, char *target, int count)
{
    // Clearing 2*count+1 bytes also leaves the terminating NUL; byte 0x3C becomes "3C".
    std::memset(target, 0, size_t(2 * count + 1));
    for (int i = 0; i < count; ++i) {
        target[2 * i] = HexDigit(source[i] >> 4);
        target[2 * i + 1] = HexDigit(source[i]);
    }
}

// An invalid digit counts as -1 (all bits set), as the devices' own tools did.
void HexToBytes(uint8_t *target, const char *source, int count)
{
    for (int i = 0; i < count; ++i) {
        const int hi = HexDigitValue(source[2 * i]);
        const int lo = HexDigitValue(source[2 * i + 1]);
        // With "G5", hi is -1 and (-16)|5 is -11, stored as 0xF5; an invalid low digit makes the
        // whole byte 0xFF.
        target[i] = uint8_t((hi * 16) | lo);
    }
}

} // namespace aviary
