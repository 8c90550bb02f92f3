// tressel-tag name CODE...: the name text of each element code.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "core/hex_text.h"
#include "tag/descriptor_name.h"

namespace {

// Hex digits with an optional 0x; false when not hex or above 0xFFFF.
bool ParseCode(const std::string& text, DescriptorCode& code) {
    std::size_t i = 0;
    // The size test means a prefix is skipped only when something follows it. A bare 0x keeps i at
    // 0 and is refused in the loop, because x is not a hex digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        i = 2;
    }
    // Only empty text gets here with nothing left to read; without this test it would pass as code
    // 0.
    if (i == text.size()) {
        return false;
    }
    unsigned value = 0;
    for (; i < text.size(); ++i) {
        const int digit = core::HexDigitValue(text[i]);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<unsigned>(digit);
        // Testing after each digit keeps value from overflowing however long the text is: it is at
        // most 0xFFFF before a digit and 0xFFFFF after it. Leading zeros do no harm, so 00002A80
        // gives 0x2A80, while 12A80 fails at its fifth digit.
        if (value > 0xFFFF) {
            return false;
        }
    }
    code = static_cast<DescriptorCode>(value);
    return true;
}

} // namespace

int NameCommand(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        std::printf(
            "Usage: tressel-tag name CODE...\n"
            "\n"
            "Prints the name text of each element code, one per line. A CODE is hex, with\n"
            "or without 0x (0x2A80 or 2A80), at most FFFF. A code without a name of its own\n"
            "gets the fallback text \"no lookup #XXXX\" with the names its masks find.\n"
            "\n"
            "Exit status: 0 printed, 2 bad usage (no CODE, or one that is not such hex).\n");
        return kExitOk;
    }
    // The arguments start at argv[0] with the first CODE, not with a program or command name.
    if (argc < 1) {
        PrintError("name: expects at least one CODE (try 'tressel-tag name --help')");
        return kExitUsage;
    }
    // Check every code before printing any, so bad usage prints no partial answer.
    std::vector<DescriptorCode> codes;
    for (int i = 0; i < argc; ++i) {
        DescriptorCode code = 0;
        if (!ParseCode(argv[i], code)) {
            PrintError(
                (std::string("name: not a hex code of at most FFFF: '") + argv[i] + "'").c_str());
            return kExitUsage;
        }
        codes.push_back(code);
    }
    for (DescriptorCode code : codes) {
        char name[kDescriptorNameTextSize];
        LookupDescriptorName(code, name, sizeof name);
        std::printf("%s\n", name);
    }
    return kExitOk;
}
