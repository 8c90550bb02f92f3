// Files on memory devices through ZTOpenFile / ZTReadFile / ZTCloseFile.
#include "platform/zolt/sim/sim_control.h"
#include "tests/zolt/sim_test_support.h"

#include <cstring>

namespace {

// ROM text has the highest byte first, while the word arrays handed to ZTRom start with the
// lowest; RomWords turns one into the other.
constexpr const char* kMemory = "E2000000005E3CA1";
constexpr const char* kTemperature = "D6000000004711A2";

const char* const kNetwork = R"(
[[device]]
rom = "E2000000005E3CA1"
kind = "memory"
[[device.file]]
name = "TAGD"
hex = "C2 CF 80 2D FF FF"
[[device.file]]
name = "TAGD"
ext = 1
hex = """
  C2 CF 01 07 01 09
  FF
"""
[[device.file]]
name = "AB"
hex = "01 02 03"

[[device]]
rom = "D6000000004711A2"
kind = "temperature"
)";

// A name shorter than four characters leaves zero bytes behind it: "AB" becomes 'A', 'B', 0, 0.
// Byte 4 holds the extension and is written last, so a name must not have more than four
// characters.
ZtFileEntry Entry(const char* name, int extension) {
    ZtFileEntry entry{};
    std::memcpy(entry.bytes, name, std::strlen(name));
    entry.bytes[4] = static_cast<std::uint8_t>(extension);
    return entry;
}

class MemoryDevice : public zolt_test::SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        Load(kNetwork);
        std::int16_t words[8];
        zolt_test::RomWords(kMemory, words);
        // The file calls act on the device whose ROM is in state_, so it has to be set before a
        // test calls Open.
        ZTRom(session_, state_, words);
    }

    std::int16_t Open(const char* name, int extension) {
        ZtFileEntry entry = Entry(name, extension);
        return ZTOpenFile(session_, state_, &entry);
    }

    // Reads until a call gives 0, the end of the file: 6 bytes read with a chunk of 4 come as 4, 2
    // and 0. A negative result fails the test and ends the loop, and what was read so far is still
    // returned. The chunk must not exceed the 64 bytes of the buffer.
    std::vector<std::uint8_t> ReadAll(std::int16_t handle, std::int16_t chunk) {
        std::vector<std::uint8_t> data;
        std::uint8_t buffer[64];
        // The cap of 100 reads ends the test even if ZTReadFile never gives 0.
        for (int guard = 0; guard < 100; ++guard) {
            const std::int16_t got = ZTReadFile(session_, state_, handle, buffer, chunk);
            if (got <= 0) {
                EXPECT_EQ(got, 0) << "a read failed";
                break;
            }
            data.insert(data.end(), buffer, buffer + got);
        }
        return data;
    }
};

TEST_F(MemoryDevice, FilesAreFoundByNameAndExtension) {
    struct Case {
        const char* name;
        int extension;
        std::vector<std::uint8_t> content; // empty: not found
    };
    const Case cases[] = {
        {"TAGD", 0, {0xC2, 0xCF, 0x80, 0x2D, 0xFF, 0xFF}},
        {"TAGD", 1, {0xC2, 0xCF, 0x01, 0x07, 0x01, 0x09, 0xFF}},
        {"AB", 0, {0x01, 0x02, 0x03}},
        {"AB  ", 0, {0x01, 0x02, 0x03}},
        {"TAGD", 2, {}},
        {"TAGX", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "." << c.extension);
        const std::int16_t handle = Open(c.name, c.extension);
        if (c.content.empty()) {
            EXPECT_LT(handle, 0);
        } else {
            ASSERT_GE(handle, 0);
            EXPECT_EQ(ReadAll(handle, 64), c.content);
        }
        // The cases that are not found come here with a negative handle; the close has nothing to
        // do for them.
        ZTCloseFile(session_, state_, handle);
    }
}

TEST_F(MemoryDevice, ReadsContinueWhereTheLastStoppedAndEndWithZero) {
    const std::int16_t handle = Open("TAGD", 0);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ReadAll(handle, 4), (std::vector<std::uint8_t>{0xC2, 0xCF, 0x80, 0x2D, 0xFF, 0xFF}));
    std::uint8_t buffer[4];
    EXPECT_EQ(ZTReadFile(session_, state_, handle, buffer, 4), 0);
    EXPECT_EQ(ZTReadFile(session_, state_, handle, buffer, 0), 0);
    // A null buffer is refused even at the end of the file, where a real buffer just gets 0.
    EXPECT_LT(ZTReadFile(session_, state_, handle, nullptr, 4), 0);
    EXPECT_EQ(ZTCloseFile(session_, state_, handle), 1);
    EXPECT_LT(ZTReadFile(session_, state_, handle, buffer, 4), 0) << "closed";
}

TEST_F(MemoryDevice, ClosingIsHarmlessOnAnyHandle) {
    // No file is open yet, so even 0 and 3, small enough to be real handles, have nothing to
    // close.
    for (std::int16_t handle : {-1, 0, 3, 4, 1000}) {
        EXPECT_EQ(ZTCloseFile(session_, state_, handle), 0) << handle;
    }
    const std::int16_t handle = Open("TAGD", 0);
    EXPECT_EQ(ZTCloseFile(session_, state_, handle), 1);
    EXPECT_EQ(ZTCloseFile(session_, state_, handle), 0);
}

// Opening the same file four times gives four handles, and a fifth open is refused. Closing one
// from the middle makes room for another.
TEST_F(MemoryDevice, OpenHandlesAreLimitedAndFreedByClose) {
    std::vector<std::int16_t> handles;
    for (int i = 0; i < 4; ++i) {
        handles.push_back(Open("AB", 0));
        EXPECT_GE(handles.back(), 0);
    }
    EXPECT_LT(Open("AB", 0), 0);
    ZTCloseFile(session_, state_, handles[1]);
    EXPECT_GE(Open("AB", 0), 0);
}

TEST_F(MemoryDevice, OnlyAReachableMemoryDeviceOpensFiles) {
    std::int16_t words[8];
    zolt_test::RomWords(kTemperature, words);
    ZTRom(session_, state_, words);
    EXPECT_LT(Open("TAGD", 0), 0) << "a temperature device holds no files";

    // The memory ROM goes back into state_ first, so that the open below is refused for the
    // absence and not for the kind of device.
    zolt_test::RomWords(kMemory, words);
    ZTRom(session_, state_, words);
    ASSERT_EQ(SimSetAbsent(kMemory, 1), 1);
    EXPECT_LT(Open("TAGD", 0), 0);
}

TEST_F(MemoryDevice, UnreadableFilesFailToOpenOrToRead) {
    ASSERT_EQ(SimSetFileFault(kMemory, SimFileFault::OpenFails), 1);
    EXPECT_LT(Open("TAGD", 0), 0);

    ASSERT_EQ(SimSetFileFault(kMemory, SimFileFault::ReadFails), 1);
    const std::int16_t handle = Open("TAGD", 0);
    ASSERT_GE(handle, 0);
    std::uint8_t buffer[16];
    EXPECT_LT(ZTReadFile(session_, state_, handle, buffer, 16), 0);

    ASSERT_EQ(SimSetFileFault(kMemory, SimFileFault::None), 1);
    // The failed read did not move the position: once the fault is gone, the same handle gives all
    // 6 bytes of the file, although 16 were asked for.
    EXPECT_EQ(ZTReadFile(session_, state_, handle, buffer, 16), 6);
    // A temperature device has no files, so setting a file fault on it is refused with 0.
    EXPECT_EQ(SimSetFileFault(kTemperature, SimFileFault::OpenFails), 0);
}

// The file is opened while the device is still there, so the failure comes from the read itself.
TEST_F(MemoryDevice, VanishedDeviceFailsTheReadOfAnOpenFile) {
    const std::int16_t handle = Open("TAGD", 0);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(SimSetAbsent(kMemory, 1), 1);
    std::uint8_t buffer[16];
    EXPECT_LT(ZTReadFile(session_, state_, handle, buffer, 16), 0);
}

} // namespace
