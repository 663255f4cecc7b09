// An Osprey read and a three-part write through aviary-cli against the
// simulator at 115200 baud, each against the floor its exchange allows.
//
// Read floor: 50 ms before the request and 100 ms after it, then
// "CFGDATASEND" and the 12294-byte frame on the line (12305 bytes of 10 bits).
// Write floor: the 100 ms after the port opens, the three 50 ms waits before
// the parts, the 12332 bytes on the line and one "CfgOK" (5 bytes) per part.
// The simulator paces what it sends, not what it receives, so the write's
// line time is not spent on a pseudo-terminal and its ratio stays below 1.
#include "CliAgainstFloor.h"
#include "DevsimProcess.h"

#include <QTemporaryDir>

namespace {

constexpr double kReadFloorMs = 50.0 + 100.0 + lineMs(11 + 12294);
constexpr double kWriteFloorMs = 100.0 + 3 * 50.0 + lineMs(12332) + lineMs(3 * 5);

DevsimProcess &device()
{
    static DevsimProcess sim({"--model", "osprey", "--baud", "115200"});
    return sim;
}

void CliReadOsprey(benchmark::State &state)
{
    QTemporaryDir dir;
    timeCliAgainstFloor(state, device().port(),
                        {"read", "-q", "--model", "osprey", "-o", dir.filePath(QStringLiteral("read.ncfg"))}, kReadFloorMs);
}
BENCHMARK(CliReadOsprey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void CliWriteOsprey(benchmark::State &state)
{
    timeCliAgainstFloor(state, device().port(),
                        {"write", "-q", "--model", "osprey", QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Osprey_Default.ncfg")},
                        kWriteFloorMs);
}
BENCHMARK(CliWriteOsprey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
