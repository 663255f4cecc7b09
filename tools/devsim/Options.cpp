/*
 * Turns the command line into Options. QCommandLineParser declares every option. Flags and paths
 * are copied straight across, whole numbers go through one table of inclusive ranges, and seconds
 * go through readSeconds. Last of all, the whole result is checked against the chosen model's
 * traits. parseOptions answers with a ParseOutcome and a message: ExitOk carries help or version
 * text, UsageError the first problem found, and Run a complete Options. Every check returns at its
 * first failure, so exactly one message describes a refusal.
 */
#include "Options.h"

#include "DeviceTraits.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <functional>
#include <vector>

namespace aviary::devsim {
namespace {

// The text --help prints above the option list.
const char *kDescription = R"(A simulated Aviary device on a pseudo-terminal.

Prints "Device ready on /dev/pts/N" and speaks the device side of the
configuration read and write, the clock commands and the bootloader until
SIGINT or SIGTERM. Point Aviary's port at the printed path.

Control while running:
  SIGUSR2, or the line "reset" (or an empty line) on standard input:
      reset the device, which starts its bootloader.
  SIGUSR1, or the line "dump" on standard input:
      write the stored image and firmware to the --dump-* files.
  The line "quit" on standard input, SIGINT, SIGTERM, SIGHUP, or the end of
  the process that started the simulator: dump and exit.
The dump files are also rewritten after every accepted write and every
firmware transfer, and at exit; each is replaced atomically.

Models: lark, finch, finchv2, puffin, plover, heron3, osprey.)";

// One whole-number option: its name, an inclusive range and the setter that stores an accepted
// value.
struct IntOption {
    QString name;
    int min;
    int max;
    std::function<void(Options &, int)> store;
};

bool readInt(const QCommandLineParser &parser, const IntOption &spec, Options &options, QString &message)
{
    // An option not given leaves its field in Options untouched.
    if (!parser.isSet(spec.name))
        return true;
    bool ok = false;
    const int value = parser.value(spec.name).toInt(&ok);
    // toInt fails on text that is not a number or that overflows int; both bounds are inclusive,
    // so --truncate-ack 5 is refused against 0..4.
    if (!ok || value < spec.min || value > spec.max) {
        message = QStringLiteral("--%1 wants a whole number from %2 to %3, not \"%4\"")
                      .arg(spec.name)
                      .arg(spec.min)
                      .arg(spec.max)
                      .arg(parser.value(spec.name));
        return false;
    }
    spec.store(options, value);
    return true;
}

bool readSeconds(const QCommandLineParser &parser, const QString &name, double &target, QString &message)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const double value = parser.value(name).toDouble(&ok);
    // Fractions are allowed, so 0.5 is accepted; the upper bound is one day.
    if (!ok || value < 0 || value > 86400) {
        message = QStringLiteral("--%1 wants seconds from 0 to 86400, not \"%2\"").arg(name, parser.value(name));
        return false;
    }
    target = value;
    return true;
}

// Accepts 1..maxLength bytes, each in 0x21..0x7A: the same range the noise bytes avoid. For
// example, "1.05" passes, while "v 1" (space) and "{" (0x7B) fail.
bool printableText(const QByteArray &text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (char c : text)
        if (c < 0x21 || c > 0x7A) // a token ends at the first byte outside this range
            return false;
    return true;
}

// The number of framed parts one configuration write carries in each form.
int writeParts(WriteForm form)
{
    switch (form) {
    case WriteForm::None: return 0;
    case WriteForm::Single:
    case WriteForm::Sealed: return 1;
    case WriteForm::TwoParts: return 2;
    case WriteForm::ThreeParts: return 3;
    }
    // Reached only by a value outside the listed enumerators.
    return 0;
}

// Faults that cannot happen on this model are refused rather than ignored, so
// a test never believes it injected something it did not.
bool checkAgainstModel(const Options &options, QString &message)
{
    // The checks run in this order and stop at the first that fails, leaving its text in message.
    const DeviceTraits &traits = traitsFor(options.model);
    const QString model = modelId(options.model);
    const Faults &f = options.faults;
    // imageSize 0 marks a model without an image, so a starting file makes no sense for it.
    if (traits.imageSize == 0 && (!options.configPath.isEmpty() || !options.imagePath.isEmpty()))
        message = QStringLiteral("%1 has no configuration image").arg(model);
    else if (f.badFrameChecksumPart > traits.readParts)
        message = QStringLiteral("the %1 read answer has %2 part(s)").arg(model).arg(traits.readParts);
    else if (f.badImageChecksum && !traits.innerChecksum)
        message = QStringLiteral("the %1 read answer carries no 32-bit image checksum").arg(model);
    else if (std::max({f.writeErrorPart, f.noAckPart, f.twiceAckPart, f.lateAckPart, f.earlyAckPart})
             > writeParts(traits.writeForm))
        message = QStringLiteral("a %1 write has %2 part(s)").arg(model).arg(writeParts(traits.writeForm));
    else if (f.alterByte >= traits.imageSize)
        message = traits.imageSize == 0 ? QStringLiteral("%1 has no configuration image").arg(model)
                                        : QStringLiteral("a %1 image has %2 bytes").arg(model).arg(traits.imageSize);
    else if (f.shortClockReply >= 0 && !traits.hasClock)
        message = QStringLiteral("the %1 has no clock").arg(model);
    else if (!options.bootToken.isEmpty() && traits.bootToken.isEmpty())
        message = QStringLiteral("the %1 bootloader does not use the serial line").arg(model);
    else if (!options.usbSocketPath.isEmpty() && options.model != Model::Finchv2)
        message = QStringLiteral("only the finchv2 bootloader speaks USB");
    else if (!options.usbSocketPath.isEmpty() && options.firmwareSize <= 0)
        message = QStringLiteral("--usb-socket needs --firmware-size");
    return message.isEmpty();
}

} // namespace

ParseOutcome parseOptions(const QStringList &arguments, Options &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    // Lets "-model lark" mean the same as "--model lark".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    parser.addOption(version);

    // Declares one option; an empty valueName makes it a flag that takes no value.
    const auto opt = [&](const QString &name, const QString &description, const QString &valueName = {}) {
        parser.addOption(QCommandLineOption(name, description, valueName));
    };
    // Device and state.
    opt("model", "Device model to simulate (required).", "MODEL");
    opt("keys", "Image keys file. Default: imagekeys.ini beside this program.", "FILE");
    opt("config", "Start from this .ncfg configuration file of the model.", "FILE");
    opt("image", "Start from this plain image (the model's image size, not scrambled).", "FILE");
    opt("blank", "Start from an image of zeros (with valid checksums) instead of the model's default "
                 "configuration in DefaultConfig beside this program.");
    opt("mac", "Finch: answer a read also with \"MACSEND\" and these six bytes (00:1B:2C:3D:4E:5F).", "MAC");
    opt("verid", "Version text sent after \"VerID:\". Default: 1.05.", "TEXT");
    opt("boot-token", "Bootloader identification to announce instead of the model's own.", "TEXT");
    opt("path-file", "Write the pseudo-terminal's path to FILE (replaced atomically).", "FILE");
    opt("dump-image", "Write the stored plain image to FILE.", "FILE");
    opt("dump-firmware", "Write the firmware the bootloader accepted (data bytes of every acknowledged block "
                         "of the last transfer) to FILE.", "FILE");
    opt("dump-config", "Write the stored image as a .ncfg configuration file to FILE.", "FILE");
    // Bootloader.
    opt("reset-after", "Reset the device SECONDS after start (fractions allowed).", "SECONDS");
    opt("boot-window", "How long the bootloader announces itself before it starts the application; "
                       "0 = until answered. Default: 5.", "SECONDS");
    opt("usb-socket", "Finchv2: play its USB bootloader as a HID device on a Unix-domain socket at FILE, which "
                      "appears on a reset. The program finds it when AVIARY_HID_SOCKETS names FILE's folder "
                      "and FILE is named 1234-2222.hid. Needs --firmware-size.", "FILE");
    opt("firmware-size", "Expected size of the firmware file (2 length bytes plus data per block). "
                         "Puffin answers \"RESET\" instead of \"ACK\" once it is reached; "
                         "a block running past it is refused with \"UNKNOWNCOMMAND\".", "BYTES");
    opt("crc-error-block", "Refuse firmware block N (1-based) with \"CRCERROR\".", "N");
    opt("unknown-command-block", "Refuse firmware block N (1-based) with \"UNKNOWNCOMMAND\".", "N");
    // Faults of the configuration exchange.
    opt("bad-frame-crc", "Send a wrong 16-bit checksum for part N of the read answer.", "N");
    opt("bad-image-crc", "Send a wrong 32-bit image checksum (at 4092) in the read answer.");
    opt("silent", "Never answer anything.");
    opt("truncate", "Send only the first K bytes of the read answer's frame, then stay silent.", "K");
    opt("hangup-at", "Hang up the pseudo-terminal after K bytes of the read answer's frame.", "K");
    opt("hangup-heard", "Hang up the pseudo-terminal once K bytes have been heard from the program, "
                        "e.g. in the middle of a written frame or a firmware transfer.", "K");
    opt("truncate-ack", "Send only the first K (0..4) bytes of \"CfgOK\" or of the bootloader's \"ACK\", "
                        "then stay silent.", "K");
    opt("write-error-part", "Answer \"WRITEERROR\" to written part N (Plover and Heron3 answer once, "
                            "after part 2).", "N");
    opt("no-cfgok-part", "Do not answer written part N at all (the part is not stored).", "N");
    opt("twice-cfgok-part", "Answer written part N twice, the second \"CfgOK\" --cfgok-delay after the first.", "N");
    opt("late-cfgok-part", "Answer written part N only --cfgok-delay after it is in.", "N");
    opt("early-cfgok-part", "Answer written part N with \"CfgOK\" as soon as it is announced, before its "
                            "frame, and not after it (the part is stored).", "N");
    opt("cfgok-delay", "The delay of --twice-cfgok-part and --late-cfgok-part. Default: 150.", "MS");
    opt("read-baud", "Take in the program's bytes no faster than a UART at this rate, 10 bits per byte, "
                     "so that nothing is answered before it could have arrived. 0: as fast as they "
                     "come. Default: 115200.", "RATE");
    opt("alter-byte", "Store byte OFFSET of every written image changed (its lowest bit flipped), as a "
                      "device that keeps something other than it was sent; the image checksum at 4092 is "
                      "made to match, so a read back passes its checks.", "OFFSET");
    opt("short-clock-reply", "Answer \"GetTimer\" with \"SystemTime\" and only the first N (0..5) of the "
                             "six clock bytes.", "N");
    opt("noise", "Send 1..N noise bytes before every token: control bytes, space and bytes "
                 "above 'z', which end a token run, so the tokens themselves stay whole.", "N");
    opt("chunks", "Deliver the output in random chunks of 1..N bytes.", "N");
    opt("chunk-delay", "Pause 0..MS milliseconds after every chunk (with --chunks). Default: 5.", "MS");
    opt("baud", "Pace the output like a line at this rate, 10 bits per byte. Default: off.", "RATE");
    opt("frame-timeout", "Give up on an incomplete frame or firmware block after MS milliseconds "
                         "of quiet. Default: 1000.", "MS");
    opt("seed", "Seed of the random noise and chunking (logged when chosen at random).", "N");
    opt("verbose", "Log every command, frame and block to standard error.");

    // Fails on an unknown option or a missing value; the parser's own text is reported.
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return ParseOutcome::UsageError;
    }
    // Help is checked before version, so when both are given only the help is printed.
    if (parser.isSet(help)) {
        message = parser.helpText();
        return ParseOutcome::ExitOk;
    }
    if (parser.isSet(version)) {
        // AVIARY_VERSION must expand to a string literal for this concatenation to compile.
        message = QStringLiteral("aviary-devsim " AVIARY_VERSION "\n");
        return ParseOutcome::ExitOk;
    }
    // The simulator takes options only.
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return ParseOutcome::UsageError;
    }
    if (!parser.isSet("model")) {
        message = QStringLiteral("--model is required (lark, finch, finchv2, puffin, plover, heron3, osprey)");
        return ParseOutcome::UsageError;
    }
    const auto model = modelFromId(parser.value("model"));
    // An empty result means the text named no known model.
    if (!model) {
        message = QStringLiteral("unknown model \"%1\"").arg(parser.value("model"));
        return ParseOutcome::UsageError;
    }
    options.model = *model;
    // The default keys file sits beside the executable, not in the working folder.
    options.keysPath = parser.isSet("keys") ? parser.value("keys")
                                            : QDir(QCoreApplication::applicationDirPath()).filePath("imagekeys.ini");
    options.configPath = parser.value("config");
    options.imagePath = parser.value("image");
    options.blank = parser.isSet("blank");
    // Counts how many starting sources were given. More than one is refused, and none at all
    // leaves the choice to the image loader.
    if (int(!options.configPath.isEmpty()) + int(!options.imagePath.isEmpty()) + int(options.blank) > 1) {
        message = QStringLiteral("give only one of --config, --image and --blank");
        return ParseOutcome::UsageError;
    }
    if (parser.isSet("mac")) {
        // Colons are stripped before hex decoding. The two checks want six decoded bytes and a
        // 17-character text, six pairs plus five colons, as in 00:1B:2C:3D:4E:5F.
        options.mac = QByteArray::fromHex(parser.value("mac").toLatin1().replace(':', ""));
        if (options.mac.size() != 6 || parser.value("mac").size() != 17) {
            message = QStringLiteral("--mac wants six hexadecimal pairs separated by colons");
            return ParseOutcome::UsageError;
        }
    }
    if (parser.isSet("verid")) {
        options.versionText = parser.value("verid").toLatin1();
        // Checked as a token: no spaces, nothing outside 0x21..0x7A, at most 49 bytes.
        if (!printableText(options.versionText, 49)) {
            message = QStringLiteral("--verid wants 1..49 printable characters without spaces");
            return ParseOutcome::UsageError;
        }
    }
    if (parser.isSet("boot-token")) {
        options.bootToken = parser.value("boot-token").toLatin1();
        // The same token rule as --verid, with at most 19 bytes.
        if (!printableText(options.bootToken, 19)) {
            message = QStringLiteral("--boot-token wants 1..19 printable characters without spaces");
            return ParseOutcome::UsageError;
        }
    }
    options.pathFile = parser.value("path-file");
    options.dumpImagePath = parser.value("dump-image");
    options.dumpFirmwarePath = parser.value("dump-firmware");
    options.dumpConfigPath = parser.value("dump-config");
    options.usbSocketPath = parser.value("usb-socket");
    options.verbose = parser.isSet("verbose");
    options.faults.badImageChecksum = parser.isSet("bad-image-crc");
    options.faults.silent = parser.isSet("silent");
    // --chunks alone gives a 5 ms pause. This default is set before the table runs, so an explicit
    // --chunk-delay read later in the table replaces it.
    if (parser.isSet("chunks"))
        options.faults.chunkDelayMs = 5;

    // 2^30, 1073741824: the upper bound for counts and offsets without a tighter limit of their
    // own.
    const int big = 1 << 30;
    // Each row stores a value only when its option is given and in range. The row order decides
    // only which bad value is reported first.
    const std::vector<IntOption> ints = {
        {"firmware-size", 1, big, [](Options &o, int v) { o.firmwareSize = v; }},
        {"crc-error-block", 1, big, [](Options &o, int v) { o.faults.crcErrorBlock = v; }},
        {"unknown-command-block", 1, big, [](Options &o, int v) { o.faults.unknownCommandBlock = v; }},
        {"bad-frame-crc", 1, 3, [](Options &o, int v) { o.faults.badFrameChecksumPart = v; }},
        {"truncate", 0, big, [](Options &o, int v) { o.faults.truncateAt = v; }},
        {"hangup-at", 0, big, [](Options &o, int v) { o.faults.hangUpAt = v; }},
        {"hangup-heard", 1, big, [](Options &o, int v) { o.faults.hangUpHeardAt = v; }},
        {"truncate-ack", 0, 4, [](Options &o, int v) { o.faults.truncateAckAt = v; }},
        {"write-error-part", 1, 3, [](Options &o, int v) { o.faults.writeErrorPart = v; }},
        {"no-cfgok-part", 1, 3, [](Options &o, int v) { o.faults.noAckPart = v; }},
        {"twice-cfgok-part", 1, 3, [](Options &o, int v) { o.faults.twiceAckPart = v; }},
        {"late-cfgok-part", 1, 3, [](Options &o, int v) { o.faults.lateAckPart = v; }},
        {"early-cfgok-part", 1, 3, [](Options &o, int v) { o.faults.earlyAckPart = v; }},
        {"cfgok-delay", 0, 600000, [](Options &o, int v) { o.faults.ackDelayMs = v; }},
        {"read-baud", 0, 4000000, [](Options &o, int v) { o.readBaud = v; }},
        {"short-clock-reply", 0, 5, [](Options &o, int v) { o.faults.shortClockReply = v; }},
        {"alter-byte", 0, big, [](Options &o, int v) { o.faults.alterByte = v; }},
        {"noise", 0, 4096, [](Options &o, int v) { o.faults.noiseMax = v; }},
        {"chunks", 1, 65536, [](Options &o, int v) { o.faults.chunkMax = v; }},
        {"chunk-delay", 0, 10000, [](Options &o, int v) { o.faults.chunkDelayMs = v; }},
        {"baud", 50, 4000000, [](Options &o, int v) { o.faults.baud = v; }},
        {"frame-timeout", 10, 600000, [](Options &o, int v) { o.frameTimeoutMs = v; }},
    };
    // Stops at the first value out of range; the fields already stored stay set, but the outcome
    // is UsageError.
    for (const IntOption &spec : ints)
        if (!readInt(parser, spec, options, message))
            return ParseOutcome::UsageError;
    if (parser.isSet("seed")) {
        bool ok = false;
        // toUInt accepts the whole 32-bit range and fails on negative or larger text.
        const quint32 seed = parser.value("seed").toUInt(&ok);
        if (!ok) {
            message = QStringLiteral("--seed wants a whole number from 0 to 4294967295");
            return ParseOutcome::UsageError;
        }
        options.seed = seed;
    }
    // Short-circuits, so a bad --reset-after is reported before --boot-window is even read.
    if (!readSeconds(parser, "reset-after", options.resetAfterSeconds, message)
        || !readSeconds(parser, "boot-window", options.bootWindowSeconds, message))
        return ParseOutcome::UsageError;
    // Runs last because it compares several options with each other and with the model's traits.
    return checkAgainstModel(options, message) ? ParseOutcome::Run : ParseOutcome::UsageError;
}

} // namespace aviary::devsim
