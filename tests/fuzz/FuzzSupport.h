#pragma once
// What every fuzz target shares: the image keys of the tree, the models
// picked by an input's first byte, and a check that stops the run loudly
// (libFuzzer keeps the input that reached it).
#include "ImageKeys.h"
#include "Model.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace aviary::fuzz {

// The keys the build stages beside the programs, read once from the tree.
inline const ImageKeys &keys()
{
    static const ImageKeys k = ImageKeys::fromFile(QStringLiteral(AVIARY_SOURCE_DIR "/data/imagekeys.ini"));
    return k;
}

inline Model anyModel(uint8_t selector) { return kAllModels[(selector & 0x7F) % kAllModels.size()]; }

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

} // namespace aviary::fuzz
