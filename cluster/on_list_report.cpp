#include "bus/device_transactions.h"
#include "cluster/report_line.h"
#include "cluster/result_bytes.h"
#include "cluster/result_reports.h"
#include "cluster/sensor_readings.h"
#include "core/rom.h"
#include "readings/reading_kinds.h"
#include "registry/variable_registry.h"

namespace {

using core::kRomSize;

// InitState holds at most 255 bytes: 31 whole ROMs.
constexpr int kInitStateCopySize = 256;
constexpr int kMostRoms = (kInitStateCopySize - 1) / kRomSize;
// "(%d) " with a two-digit index, then 16 hex digits.
constexpr int kEntryLength = 5 + core::kRomTextLength;
// The usual report line, widened so that a list of every ROM still fits whole.
constexpr int kOnListLineSize = kReportLineSize + kMostRoms * kEntryLength;

} // namespace

void ReportOnList(const std::uint8_t* onBits, int size, int depth) {
    std::uint8_t roms[kInitStateCopySize];
    const int n = ReadVariable(InitState, roms, sizeof roms);

    char out[kOnListLineSize];
    ReportLine line(out, sizeof out, depth);
    line.Append("RESULT: (ordered 'on' list) ");
    std::vector<std::string> answering;
    // The whole result is looked at, not only its first byte, so that a ROM from the ninth on
    // that answered is listed too. Only whole ROMs: the ROM-switch step never checks a partial
    // one at the end of the list.
    for (int k = 0; kRomSize * (k + 1) <= n; ++k) {
        if ((ResultByte(onBits, size, k / 8) >> (k % 8) & 1) == 0) {
            continue;
        }
        char hex[core::kRomTextSize];
        RomToHex(hex, roms + kRomSize * k);
        line.Append("(");
        line.AppendDecimal(k);
        line.Append(") ");
        line.Append(hex);
        answering.emplace_back(hex);
    }
    line.Append("\n");
    line.Print();
    const double count = static_cast<double>(answering.size());
    const ReadingKindRow& kind = ReadingKindOf(ReadingKind::OnList);
    EmitSensorReading(kind.kind, {{kind.valueName, count, kind.unit}}, std::move(answering));
}
