#include "cluster/report_line.h"
#include "cluster/result_bytes.h"
#include "cluster/result_reports.h"

namespace {

constexpr int kChannelCount = 8;

// For each channel the mask selects, in rising order: "Channel(c)-" and the word for its bit.
void ReportChannels(const std::uint8_t* result, int size, int depth, const char* heading,
                    const char* whenSet, const char* whenClear) {
    const std::uint8_t bits = ResultByte(result, size, 0);
    const std::uint8_t mask = ResultByte(result, size, 1);
    char out[kReportLineSize];
    ReportLine line(out, sizeof out, depth);
    line.Append(heading);
    for (int c = 0; c < kChannelCount; ++c) {
        if ((mask >> c & 1) == 0) {
            continue;
        }
        line.Append("Channel(");
        line.AppendDecimal(c);
        line.Append(")-");
        line.Append((bits >> c & 1) != 0 ? whenSet : whenClear);
    }
    line.Append("\n");
    line.Print();
}

} // namespace

void ReportLevel(const std::uint8_t* result, int size, int depth) {
    ReportChannels(result, size, depth, "RESULT: (level) ", "HIGH ", "LOW ");
}

void ReportActivity(const std::uint8_t* result, int size, int depth) {
    ReportChannels(result, size, depth, "RESULT: (activity) ", "YES ", "NO ");
}
