#include "cluster/print_element.h"

#include "cluster/report_line.h"
#include "registry/variable_registry.h"
#include "router/output_router.h"
#include "tag/element_format.h"

void PrintElement(DescriptorCode code, int depth) {
    char line[kReportLineSize];
    const int nameForm = 1;
    if ((LowByte(code) & 0x80) != 0) {
        FormatGroupStart(code, depth, nameForm, line, sizeof line);
    } else {
        FormatDataElement(code, VariableBuffer(code), depth, nameForm, line, sizeof line);
    }
    // An empty text still goes out: the router prints nothing for it.
    OutputRouter(kTextLevel, line);
}
