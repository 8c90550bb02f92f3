// The one reader of tressel.toml's tables, over a small table of its own: which typo is named with
// which known name, what each type refuses and with which place, that a refused table changes
// nothing, and the whole-file check of unknown tables and top-level keys.
#include "settings/nearest_name.h"
#include "settings/settings_file.h"
#include "settings/settings_table.h"

#include <gtest/gtest.h>

namespace {

// Holds the tolerance of the typo match in place: a known name counts as near while no more than
// about a third of it is changed. "maximum_connections" adds four letters to the 15 of
// "max_connections" and still finds it.
TEST(NearestName, NamesTheKnownNameATypoWasMeantToBe) {
    const char* const known[] = {"scan", "http", "mqtt", "max_connections", "no-reading-seconds",
                                 "qos"};
    // Must outlive the cases, which keep only a pointer into it. So long a text resembles no known
    // name, so the answer has to be null.
    const std::string longName(100000, 'a');
    struct Case {
        const char* typo;
        const char* nearest; // null: none is near
    };
    // A swap of neighbours has to count as a single edit. Taken as two, "qso" would differ from
    // "qos" in two of three letters, past the third, and get no suggestion.
    const Case cases[] = {
        {"mqt", "mqtt"},   // a letter dropped
        {"mqttt", "mqtt"}, // added
        {"htpp", "http"},  // neighbours swapped
        {"MQTT", "mqtt"},  // case is no difference
        {"max-connections", "max_connections"},
        {"no_reading_seconds", "no-reading-seconds"},
        {"max_conections", "max_connections"},
        {"maximum_connections", "max_connections"}, // 4 of 15 letters
        {"keepalive_seconds", nullptr},             // more than a third changed
        {"qso", "qos"},                             // short names: one edit still counts
        {"port", nullptr},
        {"", nullptr},
        {"sacn", "scan"},
        {longName.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        // EXPECT_STREQ compares the characters and takes two nulls as equal, so the rows that
        // expect no suggestion go through the same check.
        const char* nearest = NearestName(c.typo, known);
        EXPECT_STREQ(nearest, c.nearest) << c.typo;
    }
}

// The defaults differ from every value the accepted table gives, so a key that was not stored
// shows up. A refused table must leave them as they are here.
struct Sample {
    std::string text = "default";
    int count = 4;
    std::size_t bound = 10;
    bool flag = false;
    std::string mode = "slow";
    int applied = 0;
};

// The refusal lists these in this order, and the match is exact on case: "Fast" is refused.
const char* const kModes[] = {"slow", "fast", "off"};

// Row order matters: the refusal of an unknown key lists the names in it. Both bounds are
// inclusive, and the high one of "bound" does not fit in 32 bits. "digits" has a function of its
// own instead of a plain store.
const SettingKey<Sample> kSampleKeys[] = {
    {.name = "text", .type = SettingType::Text, .store = StoreIn<&Sample::text>},
    {.name = "count",
     .type = SettingType::Whole,
     .low = -2,
     .high = 9,
     .store = StoreIn<&Sample::count>},
    {.name = "bound",
     .type = SettingType::Whole,
     .low = 1,
     .high = 10'000'000'000,
     .store = StoreIn<&Sample::bound>},
    {.name = "flag", .type = SettingType::Switch, .store = StoreIn<&Sample::flag>},
    {.name = "mode",
     .type = SettingType::Choice,
     .choices = kModes,
     .store = StoreIn<&Sample::mode>},
    {.name = "digits",
     .type = SettingType::Text,
     .apply =
         [](const std::string& text, Sample* sample, std::string* problem) {
             // The empty text needs its own test, since find_first_not_of finds nothing wrong in
             // it. The problem is worded without a place; the reader puts file, line and column in
             // front.
             if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
                 *problem = "'digits' must be digits";
                 return false;
             }
             // Keeps the length, not the text, so "123" gives 3 and the test can tell that this
             // function ran.
             sample->applied = static_cast<int>(text.size());
             return true;
         }},
};

// A rule between keys, seen only once both are read.
bool NoFlagWhenOff(const toml::table& table, const std::string& path, Sample* sample,
                   std::string* error) {
    // Relies on flag being false before the read: then true can only have come from this table,
    // and get("flag") finds it. A refusal here also undoes the keys already read, so mode "off"
    // does not stay in the caller's sample.
    if (sample->flag && sample->mode == "off") {
        *error = SettingsPlace(path, *table.get("flag")) + "'flag' is for a mode that is on";
        return false;
    }
    return true;
}

// Also a template argument of FileTableOf below, which needs an object with static storage; an
// ordinary local would not do.
const SettingsTable<Sample> kSampleTable = {
    .name = "sample", .keys = kSampleKeys, .finish = NoFlagWhenOff};

// EXPECT, because ASSERT cannot be used in a function that returns a value. Texts given here must
// be valid TOML: the mistakes under test are in the settings, not the syntax.
toml::table Parsed(const std::string& text) {
    toml::table root;
    std::string error;
    EXPECT_EQ(ParseSettingsText(text, "t.toml", &root, &error), SettingsRead::Read) << error;
    return root;
}

TEST(SettingsTable, EachKeyIsTakenAsItsRowSays) {
    Sample sample;
    std::string error;
    // count sits on its lowest allowed value and bound on its highest, so this also shows that the
    // limits themselves are accepted.
    ASSERT_TRUE(ReadSettingsTable(Parsed("[sample]\ntext = \"t\"\ncount = -2\nbound = "
                                         "10000000000\nflag = true\nmode = \"fast\"\n"
                                         "digits = \"123\"\n"),
                                  "t.toml", kSampleTable, &sample, &error))
        << error;
    EXPECT_EQ(sample.text, "t");
    EXPECT_EQ(sample.count, -2);
    EXPECT_EQ(sample.bound, 10'000'000'000u);
    EXPECT_TRUE(sample.flag);
    EXPECT_EQ(sample.mode, "fast");
    EXPECT_EQ(sample.applied, 3);

    // No table, or a table without a key: the settings keep what they held.
    Sample untouched;
    ASSERT_TRUE(ReadSettingsTable(Parsed("[other]\n"), "t.toml", kSampleTable, &untouched, &error));
    ASSERT_TRUE(
        ReadSettingsTable(Parsed("[sample]\n"), "t.toml", kSampleTable, &untouched, &error));
    EXPECT_EQ(untouched.text, "default");
    EXPECT_EQ(untouched.count, 4);
}

TEST(SettingsTable, EachMistakeIsOneLineWithItsPlaceAndChangesNothing) {
    struct Case {
        const char* text;
        const char* error; // after "t.toml:"
    };
    // The place is where the value starts, not the key: in "cont = 1" that is column 8. 1.0 is
    // refused although it equals a number in range, and a newline inside a key is printed escaped.
    const Case cases[] = {
        {"[sample]\ncont = 1\n", "2:8: unknown setting 'cont' in [sample] (did you mean 'count'?)"},
        {"[sample]\nspeed = 1\n",
         "2:9: unknown setting 'speed' in [sample] (its settings: text, count, bound, flag, mode, "
         "digits)"},
        {"[sample]\n\"a\\nb\" = 1\n", "2:10: unknown setting 'a\\nb' in [sample] (its settings:"},
        {"[sample.sub]\nx = 1\n", "1:1: unknown setting 'sub' in [sample]"},
        {"sample = 1\n", "1:10: 'sample' must be a table: [sample]"},
        {"[sample]\ntext = 1\n", "2:8: 'text' must be a text in quotes"},
        {"[sample]\ncount = 10\n", "2:9: 'count' must be a whole number from -2 to 9"},
        {"[sample]\ncount = -3\n", "2:9: 'count' must be a whole number from -2 to 9"},
        {"[sample]\ncount = 1.0\n", "2:9: 'count' must be a whole number from -2 to 9"},
        {"[sample]\nflag = \"yes\"\n", "2:8: 'flag' must be true or false"},
        // A good key beside the bad one is not taken either.
        {"[sample]\ncount = 1\nmode = \"fast\"\nflag = 0\n", "4:8: 'flag' must be true or false"},
        {"[sample]\nmode = \"Fast\"\n", "2:8: 'mode' must be \"slow\", \"fast\" or \"off\""},
        {"[sample]\nmode = 1\n", "2:8: 'mode' must be \"slow\", \"fast\" or \"off\""},
        {"[sample]\ndigits = \"12a\"\n", "2:10: 'digits' must be digits"},
        {"[sample]\ndigits = 12\n", "2:10: 'digits' must be a text in quotes"},
        {"[sample]\nmode = \"off\"\nflag = true\n", "3:8: 'flag' is for a mode that is on"},
    };
    for (const Case& c : cases) {
        Sample sample;
        std::string error;
        EXPECT_FALSE(ReadSettingsTable(Parsed(c.text), "t.toml", kSampleTable, &sample, &error))
            << c.text;
        // rfind from position 0 can match only at the start, so this tests a prefix; an expected
        // text may stop before the end of a long list.
        EXPECT_EQ(error.rfind(std::string("t.toml:") + c.error, 0), 0u)
            << c.text << " gave " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Fresh sample per case, so these are the defaults. The case with a bad flag after a good
        // count and mode proves that nothing is taken piecemeal.
        EXPECT_EQ(sample.count, 4);
        EXPECT_EQ(sample.mode, "slow");
        EXPECT_FALSE(sample.flag);
    }
}

TEST(SettingsFile, AnUnknownTableOrTopLevelKeyIsRefusedWithTheNearestTable) {
    // The second table accepts whatever it holds, so a refusal comes from [sample] or from the
    // check of names. Messages list the tables in this order.
    const SettingsFileTable tables[] = {
        FileTableOf<kSampleTable>(),
        {.name = "mqtt",
         .check = [](const toml::table&, const std::string&, std::string*) { return true; }}};
    struct Case {
        const char* text;
        const char* error; // after "t.toml:"; empty: taken
    };
    // "count" is a key of [sample], yet at top level it is unknown. [log] is near neither table,
    // so it gets the list instead of a suggestion.
    const Case cases[] = {
        {"[sample]\ncount = 1\n[mqtt]\n", ""},
        {"", ""},
        {"[mqt]\nurl = \"x\"\n", "1:1: unknown table [mqt] (did you mean [mqtt]?)"},
        {"[samples]\n", "1:1: unknown table [samples] (did you mean [sample]?)"},
        {"[log]\n", "1:1: unknown table [log] (its tables: [sample], [mqtt])"},
        {"[\"a\\u001Bb\"]\n", "1:1: unknown table [a\\x1Bb] (its tables:"},
        {"count = 1\n", "1:9: unknown setting 'count' outside any table (its tables:"},
        // Each table is read too, with its own refusal.
        {"[sample]\ncount = 99\n", "2:9: 'count' must be a whole number from -2 to 9"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool taken = CheckSettingsFile(Parsed(c.text), "t.toml", tables, &error);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(taken) << c.text << error;
            continue;
        }
        EXPECT_FALSE(taken) << c.text;
        EXPECT_EQ(error.rfind(std::string("t.toml:") + c.error, 0), 0u)
            << c.text << " gave " << error;
    }
}

} // namespace
