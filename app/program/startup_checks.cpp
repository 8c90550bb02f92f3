/*
 * Runs the start-up steps in a fixed order. A failed step goes to the report and clears the
 * result, but the steps after it still run.
 */
#include "app/program/startup_checks.h"

#include "app/program/local_tag_files.h"
#include "app/program/program_header.h"
#include "app/program/program_texts.h"
#include "app/program/startup_outcome.h"
#include "bus/bus_globals.h"
#include "platform/zolt/zolt.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"

bool RunStartupChecks(TagTable& table, const StartupReport& report) {
    bool passed = true;
    const auto fail = [&](const char* text) {
        NoteStartupCheckFailed();
        passed = false;
        report.failed(text);
    };
    if (ZTReadDefaultPort(&PortNum, &PortType) == 0) {
        fail(kPortNotReadText);
    }
    const int headerOk = PrintHeader(kProgramTitle);
    // Called even when PrintHeader failed, and before that failure is reported. Only this callback
    // may be empty; `failed` is called untested.
    if (report.headerPrinted) {
        report.headerPrinted();
    }
    if (headerOk == 0) {
        fail(kVersionNotReadText);
    }
    if (RunScript(StartupScript, nullptr, kStartupResultSize) == 0) {
        fail(kNetNotSetUpText);
    }
    GetLocalTag(table);
    return passed;
}
