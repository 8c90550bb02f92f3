#include "cluster/report_line.h"

#include <cstdio>

#include "cluster/indent.h"
#include "router/output_router.h"

namespace {

// Room for any number the reports print: "%5.1f" of a float or of a count times a 32-bit scale
// factor stays far below this; snprintf cuts anything longer.
constexpr int kNumberTextSize = 64;

} // namespace

ReportLine::ReportLine(char* out, int size, int depth)
    : out_(out), indent_(AppendIndent(out, size, depth)), rest_(out + indent_, size - indent_) {}

void ReportLine::AppendTenths(double value) {
    char number[kNumberTextSize];
    std::snprintf(number, sizeof number, "%5.1f", value);
    rest_.Append(number);
}

void ReportLine::Print() {
    OutputRouter(kTextLevel, out_);
}

void PrintIndented(int depth, const char* text) {
    char out[kReportLineSize];
    ReportLine line(out, sizeof out, depth);
    line.Append(text);
    line.Print();
}

void PrintMissingVariables(int depth) {
    PrintIndented(depth, "RESULT: all required MIB variables not present\n");
}

void PrintAccessMethodUnknown(int depth) {
    PrintIndented(depth, "RESULT: (Access method not known)\n");
}
