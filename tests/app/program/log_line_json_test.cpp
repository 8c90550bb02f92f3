// --log-format json: one stderr line as one JSON object, its level and component by the wording,
// its text escaped so that any byte gives valid JSON; and the [log] table that asks for it.
#include "app/program/log_line_json.h"
#include "app/program/log_settings.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kTime = 1709280000123; // 2024-03-01T08:00:00.123Z

// Compares whole output lines. The "tressel-sensor: " prefix moves from the message into the
// program field, while a line without it keeps its full text and has empty fields. The component
// is left out where the wording gives none. The level does not simply follow a leading word: the
// line starting with "ERROR," is expected as a warning.
TEST(LogLineJson, TheProgramsLinesWithTheirLevelAndComponent) {
    struct Case {
        std::string line;
        std::string json;
    };
    const Case cases[] = {
        {"tressel-sensor: web view at http://127.0.0.1:9731/",
         R"j({"time":"2024-03-01T08:00:00.123Z","level":"info",)j"
         R"j("message":"web view at http://127.0.0.1:9731/",)j"
         R"j("fields":{"program":"tressel-sensor","component":"http"}})j"},
        {"tressel-sensor: --passes takes a number (see --help)",
         R"j({"time":"2024-03-01T08:00:00.123Z","level":"error",)j"
         R"j("message":"--passes takes a number (see --help)","fields":{"program":"tressel-sensor"}})j"},
        {"tressel-sensor: history file 'h.sqlite': a pass could not be written (disk I/O error); "
         "it is kept",
         R"j({"time":"2024-03-01T08:00:00.123Z","level":"warning","message":"history file )j"
         R"j('h.sqlite': a pass could not be written (disk I/O error); it is kept",)j"
         R"j("fields":{"program":"tressel-sensor","component":"history"}})j"},
        {"tressel-sensor: TRESSEL_AUTO_OK must be 1 or 0; it is ignored.",
         R"j({"time":"2024-03-01T08:00:00.123Z","level":"warning",)j"
         R"j("message":"TRESSEL_AUTO_OK must be 1 or 0; it is ignored.",)j"
         R"j("fields":{"program":"tressel-sensor"}})j"},
        {"ERROR, Could not read the version strings!",
         R"j({"time":"2024-03-01T08:00:00.123Z","level":"warning",)j"
         R"j("message":"ERROR, Could not read the version strings!","fields":{}})j"},
        {"Tressel Net not successfuly setup, end program.",
         R"j({"time":"2024-03-01T08:00:00.123Z","level":"error",)j"
         R"j("message":"Tressel Net not successfuly setup, end program.","fields":{}})j"},
    };
    for (const Case& c : cases) {
        // The newline belongs to the expected output, so each object ends its own line.
        EXPECT_EQ(LogLineJson(kTime, c.line), c.json + "\n") << c.line;
    }
}

TEST(LogLineJson, AnyByteGivesValidJson) {
    struct Case {
        const char* name;
        std::string message;
        std::string escaped;
    };
    const Case cases[] = {
        {"quotes and backslashes", R"j(tag "A\B")j", R"j("tag \"A\\B\"")j"},
        {"control characters", "a\tb\x1b[0m\x7f", R"j("a\u0009b\u001b[0m\u007f")j"},
        {"UTF-8 kept",
         "21.5 \xc2\xb0"
         "C \xe2\x82\xac \xf0\x9f\x8c\xa1",
         "\"21.5 \xc2\xb0"
         "C \xe2\x82\xac \xf0\x9f\x8c\xa1\""},
        {"a Latin-1 tag byte", "Kessel 85\xb0", R"j("Kessel 85\u00b0")j"},
        {"a sequence cut off at the end", "x\xe2\x82", R"j("x\u00e2\u0082")j"},
        {"a lone continuation byte and a code above U+10FFFF", "\x80 \xf4\x90\x80\x80",
         R"j("\u0080 \u00f4\u0090\u0080\u0080")j"},
        {"an overlong form and a surrogate", "\xc0\xaf \xed\xa0\x80",
         R"j("\u00c0\u00af \u00ed\u00a0\u0080")j"},
    };
    for (const Case& c : cases) {
        const std::string json = LogLineJson(kTime, c.message);
        // Ten is the length of "message": with its quotes and colon, so the rest starts at the
        // value's opening quote.
        const std::string message = json.substr(json.find("\"message\":") + 10);
        // The value ends where the fields key begins. The cut cannot fall inside the message, as a
        // quote there is escaped with a backslash. It does need fields to follow message directly
        // in the output.
        EXPECT_EQ(message.substr(0, message.find(",\"fields\"")), c.escaped) << c.name;
    }
}

TEST(LogSettings, TheLogTableOfTheSettingsFile) {
    struct Case {
        const char* name;
        const char* text; // nullptr: no file
        // The expected return value. It is true for a missing file or table as well, which both
        // leave the text format.
        bool read;
        LogFormat format;
        // The part of the error after the folder's path. Line and column point at the value, not
        // at the key: in format = "xml" the opening quote is the tenth character, hence 2:10.
        const char* error;
    };
    const Case cases[] = {
        {"no file", nullptr, true, LogFormat::Text, ""},
        {"no table", "[scan]\nconvert = \"each\"\n", true, LogFormat::Text, ""},
        {"json", "[log]\nformat = \"json\"\n", true, LogFormat::Json, ""},
        {"text", "[log]\nformat = \"text\"\n", true, LogFormat::Text, ""},
        {"another format", "[log]\nformat = \"xml\"\n", false, LogFormat::Text,
         "tressel.toml:2:10: 'format' must be \"text\" or \"json\""},
        {"unknown key", "[log]\nlevel = \"debug\"\n", false, LogFormat::Text,
         "tressel.toml:2:9: unknown setting 'level' in [log] (its settings: format)"},
        {"not a table", "log = \"json\"\n", false, LogFormat::Text,
         "tressel.toml:1:7: 'log' must be a table: [log]"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that no case reads a file written by an earlier one.
        ScratchFolder folder("tressel-logsettings");
        const std::string path = folder.File("tressel.toml");
        if (c.text != nullptr) {
            folder.Write("tressel.toml", c.text);
        }
        // Starts as Text, so the json case shows that the loader sets it, and the failing cases
        // show that a refused file does not turn it to Json.
        LogFormat format = LogFormat::Text;
        std::string error;
        EXPECT_EQ(LoadLogSettingsFile(path, &format, &error), c.read) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
        // The error text is compared only for refused files; what it holds after a successful read
        // is left open here.
        if (!c.read) {
            EXPECT_EQ(error, folder.Path() + "/" + c.error) << c.name;
        }
    }
}

} // namespace
