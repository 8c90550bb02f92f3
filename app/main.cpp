// The program's entry: checks that windows can be opened, applies the test and diagnostic
// switches, creates the main window (whose first show starts everything) and runs the message
// loop until the program is asked to end. Takes no arguments.
#include "app/display_check.h"
#include "app/escape_key_filter.h"
#include "app/message_boxes.h"
#include "app/program_texts.h"
#include "app/run_switches.h"
#include "app/sensor_main_form.h"
#include "app/terminate_request.h"
#include "app/transcript_file.h"
#include "cluster/handler_binding.h"
#include "platform/os/os_clock.h"

#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <exception>

int main() {
    if (!DisplayAvailable()) {
        std::fputs(kNoDisplayMessage, stderr);
        return 1;
    }
    const RunSwitches switches = ReadRunSwitches();
    if (switches.virtualClock) {
        OsUseVirtualClock(kVirtualClockStartMs);
    }
    if (!switches.transcriptPath.empty()) {
        OpenTranscript(switches.transcriptPath.c_str());
    }
    SetMessageBoxesAnsweredAtOnce(switches.autoOk);

    // Qt gets no arguments either: nothing on the command line changes what the program does.
    char programName[] = "tressel-sensor";
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QApplication application(qtArgc, qtArgv);
    // Qt adopts the user's locale for the C library too; the program's texts are printf-formatted
    // ("%5.1f"), so numbers keep their full stop whatever the locale says.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    EscapeKeyFilter escapeKey;
    application.installEventFilter(&escapeKey);
    TerminateRequest terminate;

    try {
        // The group handlers give walked tags their effect; bound once, before any walk.
        BindClusterHandlers();
        TSensorMainForm mainForm(terminate);
        SensorMainForm = &mainForm;
        mainForm.SetPassLimit(switches.passLimit);
        mainForm.show(); // runs FormShow
        terminate.RunMessageLoop();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QString::fromLatin1(kProgramTitle),
                              QString::fromLocal8Bit(error.what()));
    }
    CloseTranscript();
    return 0;
}
