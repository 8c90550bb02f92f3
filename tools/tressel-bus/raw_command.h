#pragma once

// `tressel-bus raw STEP...`: exchanges bytes with devices in one session.
//   ROM:HEX  make ROM current, select it, exchange HEX in one block (FF bytes are read slots)
//   wait:MS  sleep MS milliseconds on the driver's clock
int RawCommand(int argc, char** argv);

// The command's --help text.
extern const char* const kRawCommandHelp;
