#pragma once
// File forms of configuration images (.ncfg files and the default
// configurations). A file does not name its model: the reader decides how the
// bytes are read, and a file of another model fails its checksum.
//
//   model          file   image  inner Crc32 at 4092   after the image
//   Lark           8192   4096   over 0..4091          padding
//   Finch          8192   4096   over 0..4091          clear Crc32 of all 4096 plain bytes, padding
//   Heron3/Plover  8192   8192   over 0..4091          none
//   Osprey        12292  12288   none                  clear Crc32 of all 12288 plain bytes
//
// Finchv2 uses the Finch form; Puffin has none.
#include "Model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace aviary {

struct FileForm {
    int imageSize = 0;       // plain image bytes, all scrambled
    int fileSize = 0;        // bytes written to a file (padding included)
    bool innerChecksum = false;    // Crc32 of 0..4091 stored in the image at 4092
    bool trailingChecksum = false; // Crc32 of the whole plain image, in clear after it
};

// Where a reader checks the image. An opened file is checked by its inner
// checksum where it has one; a default configuration of the Finch family is
// checked by its trailing checksum instead.
enum class FilePurpose { Open, Default };

class ConfigFile
{
public:
    enum class Check {
        Ok,
        NoFileForm,       // the model has no file form (Puffin)
        NoKey,            // the model's image key is not installed
        WrongImageSize,   // encode: the plain image is not the model's size
        TooShort,         // decode: fewer bytes than the form needs
        InnerChecksum,    // decode: the checksum at 4092 does not match
        TrailingChecksum, // decode: the clear checksum after the image does not match
    };

    struct Decoded {
        Check check = Check::Ok;
        QByteArray image; // the plain image; empty unless check is Ok
        bool ok() const { return check == Check::Ok; }
    };

    static std::optional<FileForm> formFor(Model model);

    // Whether a file of this length can be opened as the model's file: the
    // whole form, or (Finch family) its image alone, with or without the
    // clear checksum an open does not need. Anything shorter or longer is
    // not this model's configuration.
    static bool openableSize(Model model, qint64 size);
    // The lengths openableSize takes, smallest first; empty without a file form.
    static QList<qint64> openableSizes(Model model);
    // "8192 bytes", "4096, 4100 or 8192 bytes": the lengths, for messages.
    static QString openableSizesText(Model model);

    // Configuration files (and their JSON form) are a few KiB; readers refuse
    // anything above this before it fills the memory.
    static constexpr qint64 kMaxReadBytes = 1024 * 1024;

    // The 32-bit image checksum stored at 4092 (little-endian).
    static constexpr int kInnerChecksumOffset = 4092;
    static void setInnerChecksum(QByteArray &image);
    static bool innerChecksumMatches(const QByteArray &image);

    // Plain image -> file bytes of fileSize (padding zero). Sets the inner
    // checksum where the form has one (the caller's image is not changed).
    // Returns an empty array and sets *check on failure.
    static QByteArray encode(Model model, const QByteArray &plainImage, const QByteArray &key, Check *check = nullptr);
    static QByteArray encode(Model model, const QByteArray &plainImage, Check *check = nullptr); // installed key

    // File bytes -> plain image. Bytes past the image and the checksum that
    // is checked are ignored.
    static Decoded decode(Model model, const QByteArray &fileBytes, const QByteArray &key,
                          FilePurpose purpose = FilePurpose::Open);
    static Decoded decode(Model model, const QByteArray &fileBytes, FilePurpose purpose = FilePurpose::Open);

    // A short English description of a check result, for messages and logs.
    static QString describe(Check check);
};

} // namespace aviary
