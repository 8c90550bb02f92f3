// The [mqtt] table and the broker URL: what each setting does, and the one-line error naming a
// bad one.
#include "publish/mqtt_settings.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {

class MqttSettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        unsetenv("TRESSEL_MQTT_PASSWORD");
    }

    std::string Write(const std::string& name, const std::string& text) {
        return folder_.Write(name, text);
    }

    ScratchFolder folder_{"tressel-settings"};
};

TEST_F(MqttSettingsFile, ReadsEverySetting) {
    const std::string passwordFile = Write("secret", "s3cret\nignored second line\n");
    const std::string path = Write("tressel.toml", "[other]\nx = 1\n[mqtt]\n"
                                                   "url = \"mqtts://broker.lan:9883\"\n"
                                                   "client_id = \"c1\"\n"
                                                   "topic_prefix = \"site/north\"\n"
                                                   "monitor_id = \"hall-2\"\n"
                                                   "username = \"monitor\"\n"
                                                   "password_file = \"" +
                                                       passwordFile +
                                                       "\"\n"
                                                       "ca_file = \"/etc/ca.pem\"\n"
                                                       "qos = 2\nkeepalive = 60\n"
                                                       "queue_bound = 500\ndiscovery = true\n"
                                                       "discovery_prefix = \"ha\"\n");
    MqttSettings settings;
    std::string error;
    ASSERT_TRUE(LoadMqttSettingsFile(path, &settings, &error)) << error;
    ASSERT_TRUE(FinishMqttSettings(&settings, &error)) << error;
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.host, "broker.lan");
    EXPECT_EQ(settings.port, 9883);
    EXPECT_TRUE(settings.tls);
    EXPECT_EQ(settings.clientId, "c1");
    EXPECT_EQ(settings.topicPrefix, "site/north");
    EXPECT_EQ(settings.monitorId, "hall-2");
    EXPECT_EQ(settings.username, "monitor");
    EXPECT_EQ(settings.password, "s3cret");
    EXPECT_EQ(settings.caFile, "/etc/ca.pem");
    EXPECT_EQ(settings.qos, 2);
    EXPECT_EQ(settings.keepaliveSeconds, 60);
    EXPECT_EQ(settings.queueBound, 500u);
    EXPECT_TRUE(settings.discovery);
    EXPECT_EQ(settings.discoveryPrefix, "ha");
}

TEST_F(MqttSettingsFile, OffUnlessABrokerIsNamedAndDefaultsOtherwise) {
    MqttSettings settings;
    std::string error;
    ASSERT_TRUE(LoadMqttSettingsFile(folder_.File("missing.toml"), &settings, &error));
    ASSERT_TRUE(LoadMqttSettingsFile(Write("a.toml", "[mqtt]\nqos = 0\n"), &settings, &error));
    EXPECT_FALSE(settings.enabled);

    ASSERT_TRUE(ApplyMqttUrl("mqtt://127.0.0.1", &settings, &error));
    setenv("TRESSEL_MQTT_PASSWORD", "from-env", 1);
    settings.username = "u";
    ASSERT_TRUE(FinishMqttSettings(&settings, &error)) << error;
    EXPECT_EQ(settings.port, 1883);
    EXPECT_EQ(settings.topicPrefix, "tressel");
    EXPECT_EQ(settings.qos, 0);
    EXPECT_EQ(settings.queueBound, 10000u);
    EXPECT_FALSE(settings.monitorId.empty());
    EXPECT_TRUE(IsTopicLevel(settings.monitorId));
    EXPECT_EQ(settings.clientId.rfind("tressel-" + settings.monitorId + "-", 0), 0u);
    EXPECT_EQ(settings.password, "from-env");
}

TEST_F(MqttSettingsFile, BadSettingsGetOneLineNamingThem) {
    struct Case {
        std::string text;
        const char* error; // after "path:"
    };
    const Case cases[] = {
        {"[mqtt]\nqos = 3\n", "2:7: 'qos' must be a whole number from 0 to 2"},
        {"[mqtt]\nqos = \"1\"\n", "2:7: 'qos' must be a whole number from 0 to 2"},
        {"[mqtt]\nport = 1\n", "2:8: unknown setting 'port' in [mqtt]"},
        // A quoted key may hold a line end: quoted as written, the refusal stays one line.
        {"[mqtt]\n\"a\\nb\" = 1\n", "2:10: unknown setting 'a\\nb' in [mqtt]"},
        {"[mqtt]\nqueue_bound = 0\n",
         "2:15: 'queue_bound' must be a whole number from 1 to 10000000"},
        {"[mqtt]\nurl = \"http://x\"\n",
         "2:7: 'url': the broker URL must start with mqtt:// or mqtts://"},
        {"[mqtt]\nmonitor_id = \"a/b\"\n",
         "2:14: 'monitor_id' must be one topic level: no '/', '+' or '#'"},
        {"[mqtt]\ntopic_prefix = \"a//b\"\n",
         "2:16: 'topic_prefix' must be topic levels without '+', '#' or empty levels"},
        {"[mqtt]\ndiscovery = 1\n", "2:13: 'discovery' must be true or false"},
        {"[mqtt]\npassword_file = \"f\"\npassword_env = \"V\"\n",
         "3:16: 'password_env' and 'password_file' exclude each other"},
        {"mqtt = 1\n", "1:8: 'mqtt' must be a table: [mqtt]"},
        {"[mqtt\n", "1:6: "},
        // Shapes the parser would recurse on until the stack ran out: refused before it.
        {"[" +
             [] {
                 std::string keys = "a";
                 for (int i = 0; i < 50000; ++i) {
                     keys += ".a";
                 }
                 return keys;
             }() +
             "]\n",
         "1:65: a key of more than 32 dotted parts"},
        {"x = " + std::string(40, '[') + std::string(40, ']') + "\n",
         "1:37: tables or lists nested more than 32 deep"},
        {"x = " + std::string(40, '{') + "\n", "1:37: tables or lists nested more than 32 deep"},
    };
    for (const Case& c : cases) {
        const std::string path = Write("bad.toml", c.text);
        SCOPED_TRACE(c.text.substr(0, 40));
        MqttSettings settings;
        std::string error;
        EXPECT_FALSE(LoadMqttSettingsFile(path, &settings, &error)) << c.text;
        EXPECT_EQ(error.rfind(path + ":" + c.error, 0), 0u) << c.text << " gave " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The shape check reads TOML's own structure: brackets, dots and '=' inside texts and comments
// count for nothing, so ordinary files with such texts stay readable.
TEST_F(MqttSettingsFile, TextsAndCommentsMayHoldAnyBracketsAndDots) {
    const std::string deep = std::string(40, '[') + std::string(40, '.') + std::string(40, '{');
    const std::string text = "# " + deep + "\n" +               // a comment
                             "[mqtt] # " + deep + "\n" +        // a comment after a header
                             "client_id = \"" + deep + "\"\n" + // a text
                             "username = \"\"\"\n" + deep + "\\\"\n\"\"\"\n" + // a long text
                             "[other]\n" + "x = '''" + deep + "\n" + deep +
                             "'''\n"; // a long literal
    const std::string path = Write("tressel.toml", text);
    MqttSettings settings;
    std::string error;
    ASSERT_TRUE(LoadMqttSettingsFile(path, &settings, &error)) << error;
    EXPECT_EQ(settings.clientId, deep);
}

// A settings file that is there but cannot be used says why in one line; only a file that is not
// there at all means nothing is configured.
TEST_F(MqttSettingsFile, AFileThatCannotBeUsedIsAnErrorNeverSilence) {
    const std::string fifo = folder_.Path() + "/fifo.toml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = folder_.Path() + "/zero.toml";
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(folder_.Path() + "/folder.toml");
    const std::string big = Write("big.toml", "# " + std::string(2 << 20, 'x') + "\n");
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {folder_.Path() + "/folder.toml", ": cannot be used: it is a folder"},
        {fifo, ": cannot be used: it is not a regular file (a FIFO, a device or a socket)"},
        {zero, ": cannot be used: it is not a regular file (a FIFO, a device or a socket)"},
        {big, ": cannot be used: it is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        MqttSettings settings;
        std::string error;
        EXPECT_FALSE(LoadMqttSettingsFile(c.path, &settings, &error)) << c.path;
        EXPECT_EQ(error, c.path + c.error);
    }
    // The password file is read the same way.
    MqttSettings settings;
    std::string error;
    ASSERT_TRUE(ApplyMqttUrl("mqtt://user@host:1", &settings, &error));
    settings.passwordFile = folder_.Path();
    EXPECT_FALSE(FinishMqttSettings(&settings, &error));
    EXPECT_EQ(error, "mqtt: password_file: cannot read " + folder_.Path() + ": it is a folder");
}

TEST_F(MqttSettingsFile, PasswordComesFromAFileOrTheEnvironmentOnly) {
    MqttSettings settings;
    std::string error;
    ASSERT_TRUE(ApplyMqttUrl("mqtt://user@host:1", &settings, &error));
    settings.passwordVariable = "TRESSEL_TEST_NO_SUCH_VARIABLE";
    EXPECT_FALSE(FinishMqttSettings(&settings, &error));
    EXPECT_EQ(
        error,
        "mqtt: password_env: the environment variable TRESSEL_TEST_NO_SUCH_VARIABLE is not set");
    settings.passwordVariable.clear();
    settings.passwordFile = folder_.File("none");
    EXPECT_FALSE(FinishMqttSettings(&settings, &error));
    EXPECT_EQ(error, "mqtt: password_file: cannot read " + folder_.File("none"));
}

// The key of the store's delivery mark is written into history files: it stays the same across
// restarts (the default client id holds the process id) and tells apart what names another
// publisher.
TEST_F(MqttSettingsFile, ThePublisherKeyNamesBrokerBaseTopicAndAChosenClientIdOnly) {
    const struct {
        const char* table;
        const char* key;
    } cases[] = {
        {"url = \"mqtt://b.lan\"\nmonitor_id = \"m\"\n", "mqtt://b.lan:1883/tressel/m"},
        {"url = \"mqtts://b.lan:8884\"\nmonitor_id = \"m\"\ntopic_prefix = \"plant/hall\"\n",
         "mqtts://b.lan:8884/plant/hall/m"},
        {"url = \"mqtt://b.lan\"\nmonitor_id = \"m\"\nclient_id = \"hall-1\"\n",
         "mqtt://b.lan:1883/tressel/m client hall-1"},
    };
    for (const auto& c : cases) {
        MqttSettings settings;
        std::string error;
        ASSERT_TRUE(LoadMqttSettingsFile(Write("k.toml", std::string("[mqtt]\n") + c.table),
                                         &settings, &error))
            << error;
        ASSERT_TRUE(FinishMqttSettings(&settings, &error)) << error;
        EXPECT_EQ(PublisherKey(settings), c.key) << c.table;
        if (!settings.clientIdChosen) {
            settings.clientId = "tressel-m-99999"; // another process's default
            EXPECT_EQ(PublisherKey(settings), c.key);
        }
    }
}

TEST(MqttUrl, AcceptsHostPortAndUserButNeverAPassword) {
    struct Case {
        const char* url;
        const char* host; // nullptr: refused
        int port;
        bool tls;
        const char* user;
    };
    const Case cases[] = {
        {"mqtt://127.0.0.1:1883", "127.0.0.1", 1883, false, ""},
        {"mqtt://broker", "broker", 1883, false, ""},
        {"mqtts://broker", "broker", 8883, true, ""},
        {"mqtts://monitor@broker:8884/", "broker", 8884, true, "monitor"},
        {"mqtt://[::1]:1884", "::1", 1884, false, ""},
        {"mqtt://[::1]", "::1", 1883, false, ""},
        {"mqtt://[::1", nullptr, 0, false, ""},
        {"mqtt://::1]:1884", nullptr, 0, false, ""},
        {"mqtt://[::1]]:1884", nullptr, 0, false, ""},
        {"mqtt://monitor:secret@broker", nullptr, 0, false, ""},
        {"mqtt://broker:0", nullptr, 0, false, ""},
        {"mqtt://broker:99999", nullptr, 0, false, ""},
        {"mqtt://broker:12ab", nullptr, 0, false, ""},
        {"mqtt://", nullptr, 0, false, ""},
        {"tcp://broker", nullptr, 0, false, ""},
    };
    for (const Case& c : cases) {
        MqttSettings settings;
        std::string error;
        const bool ok = ApplyMqttUrl(c.url, &settings, &error);
        ASSERT_EQ(ok, c.host != nullptr) << c.url << ": " << error;
        if (!ok) {
            EXPECT_EQ(error.find("secret"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(settings.host, c.host) << c.url;
        EXPECT_EQ(settings.port, c.port) << c.url;
        EXPECT_EQ(settings.tls, c.tls) << c.url;
        EXPECT_EQ(settings.username, c.user) << c.url;
    }
}

} // namespace
