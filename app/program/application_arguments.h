// The arguments the toolkit's application object is made with, in either mode: only the
// program's name, since the command line is the program's own.
#pragma once

#include <clocale>

struct ApplicationArguments {
    ApplicationArguments() = default;
    ApplicationArguments(const ApplicationArguments&) = delete;
    ApplicationArguments& operator=(const ApplicationArguments&) = delete;

    char name[15] = "tressel-sensor";
    int argc = 1;
    char* argv[2] = {name, nullptr};
};

// Called once the application object exists: it adopts the user's locale for the C library too,
// and the program's texts are printf-formatted ("%5.1f"), so numbers keep their full stop
// whatever the locale says.
inline void KeepNumbersInCLocale() {
    std::setlocale(LC_NUMERIC, "C");
}
