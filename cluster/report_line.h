// A line of handler or report output being built in a fixed caller buffer: the indentation for
// a depth, then text, then printed at level 2 of the output router.
#pragma once

#include "tag/bounded_text.h"

// The line buffers of the reports and of the sensor and actuator handlers.
inline constexpr int kReportLineSize = 512;
// The line buffers of the branch and cluster handlers.
inline constexpr int kHandlerLineSize = 256;

class ReportLine {
  public:
    // Starts the line in `out` (of `size` characters) with the indentation for `depth`.
    ReportLine(char* out, int size, int depth);

    // Appends `text` as it stands: never used as a format.
    void Append(const char* text) { rest_.Append(text); }
    // Appends `value` as "%5.1f" does: at least five characters, one decimal.
    void AppendTenths(double value);
    // Appends `value` as "%d" does.
    void AppendDecimal(int value) { rest_.AppendDecimal(value); }

    // Hands the line to the output router at level 2. A line cut by its buffer (only at depths
    // no walk gives) is printed as far as it fits.
    void Print();

  private:
    char* out_;
    int indent_; // blanks written before rest_
    BoundedText rest_;
};

// Prints `text` (a whole line with its line feed) after the indentation for `depth`.
void PrintIndented(int depth, const char* text);

// The indentation for `depth` and "RESULT: all required MIB variables not present\n".
void PrintMissingVariables(int depth);

// The indentation for `depth` and "RESULT: (Access method not known)\n".
void PrintAccessMethodUnknown(int depth);
