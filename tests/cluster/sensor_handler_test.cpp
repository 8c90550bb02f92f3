// The sensor and actuator handlers over walked tags on the simulated network: the lines of each
// access method, the required variables, unknown and value-less methods, a vanished device, and
// the ROM list beyond eight ROMs.
#include "cluster_fixture.h"

#include "platform/zolt/sim/sim_control.h"
#include "registry/variable_registry.h"
#include "tag/tag_walker.h"

namespace {

using Lines = std::vector<std::string>;

// What a sensor must leave cleared however it ends, whether by a result, a missing variable, an
// unknown method or an aborted script. Otherwise a later sensor could pass the check for required
// variables with values left by an earlier one.
constexpr DescriptorCode kSensorVariables[] = {TsNetAddress, AccessMethod, Description,
                                               InitState,    ChannelMask,  ChannelState,
                                               ScaleFactorM, ScaleFactorD, UnitName};

class Sensor : public ClusterTest {
  protected:
    // Walks one sensor group holding `settings`, straight inside the outer group (depth 1).
    int WalkSensor(const Bytes& settings) {
        // MakeTag adds the outer group, so "TsSensor: " starts in column 0 and the sensor's values
        // and RESULT line stand three blanks in.
        TagRecord tag = MakeTag({Group(TsSensor, {settings})});
        return WalkThrough(tag);
    }
    void ExpectSensorVariablesCleared() {
        for (DescriptorCode code : kSensorVariables) {
            EXPECT_EQ(IsVariableMissing(code), 1) << std::hex << code;
        }
    }
};

// Takes the first list by value, so the shared opening lines can be extended and returned without
// changing the caller's list.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string AddressLine(const char* rom) {
    return std::string("   TsNetAddress:  ") + rom;
}

// Runs each known access method once through tag, registry, script and report. The ROM list keeps
// the positions of InitState, so with the middle ROM absent the entries are (0) and (2). Velocity
// is 21 counts / 0.514 s x 15 = 612.8, and the count is 1000 / 4 = 250. Method 0 takes no address
// and therefore prints no TsNetAddress line.
TEST_F(Sensor, EachAccessMethodPrintsItsResult) {
    struct Case {
        const char* name;
        Bytes settings;
        // Runs after the network is loaded and before the walk, to change a device from its
        // power-on state; null leaves the network as loaded.
        void (*before)();
        Lines lines; // after "TsSensor: " and the Description line
    } cases[] = {
        {"0 ROM list: the absent middle ROM is not listed",
         Join({Number(AccessMethod, 0),
               Data(InitState,
                    Join({RomBytes(kThermometer), RomBytes(kNowhere), RomBytes(kCoupler)}))}),
         nullptr,
         {"   RESULT: (ordered 'on' list) (0) 0000000000000128(2) 000000000000031F"}},
        {"1 temperature",
         Join({Number(AccessMethod, 1), Address(kThermometer)}),
         nullptr,
         {AddressLine(kThermometer), "   RESULT: (temperature)  21.5 Celcius,   70.7 Fahrenhiet"}},
        {"3 velocity, 40 a second scaled by 15",
         Join({Number(AccessMethod, 3), Address(kCounter), Number(InitState, 2),
               Number(ScaleFactorM, 15), Number(ScaleFactorD, 1), Text(UnitName, "rpm")}),
         nullptr,
         // 21 whole counts in the 514 ms the bus puts between the two readings (600.0 rpm
         // before the bus took time).
         {AddressLine(kCounter), "   RESULT: (velocity) 612.8 rpm"}},
        {"4 count, 1000 by 1/4",
         Join({Number(AccessMethod, 4), Address(kCounter), Number(InitState, 2),
               Number(ScaleFactorD, 4), Text(UnitName, "rev")}),
         nullptr,
         {AddressLine(kCounter), "   RESULT: (count) 250.0 rev"}},
        {"6 switch level",
         Join({Number(AccessMethod, 6), Address(kContacts), Number(ChannelMask, 3),
               Number(ChannelState, 0)}),
         nullptr,
         {AddressLine(kContacts), "   RESULT: (level) Channel(0)-HIGH Channel(1)-LOW "}},
        {"7 switch activity, channel 1 changed",
         Join({Number(AccessMethod, 7), Address(kContacts), Number(ChannelMask, 3)}),
         [] { SimSetInputLevel(kContacts, 1, 1); },
         {AddressLine(kContacts), "   RESULT: (activity) Channel(0)-NO Channel(1)-YES "}},
        {"9 coupler level, auxiliary on",
         Join({Number(AccessMethod, 9), Address(kCoupler), Number(ChannelMask, 3),
               Number(ChannelState, 2)}),
         nullptr,
         {AddressLine(kCoupler), "   RESULT: (level) Channel(0)-LOW Channel(1)-HIGH "}},
        {"10 coupler activity, nothing changed",
         Join({Number(AccessMethod, 10), Address(kCoupler), Number(ChannelMask, 3)}),
         nullptr,
         {AddressLine(kCoupler), "   RESULT: (activity) Channel(0)-NO Channel(1)-NO "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading anew also keeps the cases independent: a level change or a counter reading from
        // an earlier case would otherwise show up in later activity, count and velocity results.
        LoadNetwork(kClusterNetwork); // devices at power-on, counters from their start
        if (c.before != nullptr) {
            c.before();
        }
        recorder.Clear();
        EXPECT_EQ(WalkSensor(Join({Text(Description, "S"), c.settings})), kWalkDone);
        // The Description line comes before the address line although the tag may hold them in
        // another order, since the handler prints at the end of the group and not while elements
        // are read.
        EXPECT_EQ(recorder.lines, Lines({"TsSensor: ", "   Description:  S"}) + c.lines);
        EXPECT_FALSE(recorder.statuses.empty()) << "the script showed its steps";
        ExpectSensorVariablesCleared();
    }
}

TEST_F(Sensor, TemperatureInsideAClusterIsIndentedByDepth) {
    TagRecord tag = MakeTag({
        Data(ClusterNum, {0x31, 0x32}),
        Number(ClusterRev, 5),
        Group(TsCluster, {Group(TsSensor, {Text(Description, "Office"), Number(AccessMethod, 1),
                                           Address(kThermometer)})}),
    });
    // The sensor sits at depth 2. Its group line is indented by one level less than its values,
    // three blanks against six, while the cluster's own lines stay in column 0.
    EXPECT_EQ(WalkThrough(tag), kWalkDone);
    EXPECT_EQ(recorder.lines, (Lines{std::string(77, '='), "ClusterNum:  31 32", "ClusterRev:  5",
                                     "   TsSensor: ", "      Description:  Office",
                                     std::string("      TsNetAddress:  ") + kThermometer,
                                     "      RESULT: (temperature)  21.5 Celcius,   70.7 Fahrenhiet",
                                     std::string(77, '-'), ""}));
}

// Each case leaves out something its method needs. Method 0 needs InitState; 1 the address; 3 and
// 4 the address and InitState; 6 and 9 the address, ChannelMask and ChannelState; 7 and 10 the
// address and ChannelMask.
TEST_F(Sensor, AMissingRequiredVariableRunsNothing) {
    struct Case {
        int method;
        Bytes settings;
    } cases[] = {
        {0, {}},
        {1, Number(InitState, 2)},
        {3, Number(InitState, 2)},
        {3, Address(kCounter)},
        {4, Address(kCounter)},
        {4, Number(InitState, 2)},
        {6, Join({Address(kContacts), Number(ChannelMask, 3)})},
        {6, Join({Address(kContacts), Number(ChannelState, 0)})},
        {7, Address(kContacts)},
        {9, Join({Address(kCoupler), Number(ChannelMask, 3)})},
        {10, Number(ChannelMask, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        recorder.Clear();
        // ScaleFactorM and UnitName are required by no method. They are set here so that the check
        // for cleared variables also covers optional ones after a refused sensor.
        EXPECT_EQ(WalkSensor(Join({Text(Description, "M"), Number(AccessMethod, c.method),
                                   c.settings, Number(ScaleFactorM, 2), Text(UnitName, "u")})),
                  kWalkDone);
        // No address line appears even where the case sets an address: it is printed only once the
        // required variables are found to be there.
        EXPECT_EQ(recorder.lines, (Lines{"TsSensor: ", "   Description:  M",
                                         "   RESULT: all required MIB variables not present"}));
        EXPECT_TRUE(recorder.statuses.empty()) << "no script ran";
        ExpectSensorVariablesCleared();
    }
}

TEST_F(Sensor, UnknownAccessMethodRunsNothing) {
    // The gaps between the known methods, the first number above them and the largest value of one
    // byte. The address is that of a present thermometer, so the method alone is the reason for
    // the refusal.
    for (int method : {2, 5, 8, 11, 255}) {
        SCOPED_TRACE(method);
        recorder.Clear();
        EXPECT_EQ(WalkSensor(Join({Text(Description, "U"), Number(AccessMethod, method),
                                   Address(kThermometer)})),
                  kWalkDone);
        EXPECT_EQ(recorder.lines, (Lines{"TsSensor: ", "   Description:  U",
                                         "   RESULT: (Access method not known)"}));
        EXPECT_TRUE(recorder.statuses.empty());
        ExpectSensorVariablesCleared();
    }
}

// The element is in the tag but has length 0, so there is no method number to choose by. Unlike an
// unknown number, this gives neither the Description nor a RESULT line, yet the variables are
// still cleared.
TEST_F(Sensor, AccessMethodWithoutValuePrintsOnlyTheGroupLine) {
    EXPECT_EQ(
        WalkSensor(Join({Text(Description, "V"), Data(AccessMethod, {}), Address(kThermometer)})),
        kWalkDone);
    EXPECT_EQ(recorder.lines, Lines{"TsSensor: "});
    EXPECT_TRUE(recorder.statuses.empty());
    ExpectSensorVariablesCleared();
}

TEST_F(Sensor, OnlyTheFirstByteOfTheAccessMethodCounts) {
    // The two bytes stand in the tag as 01 03, lowest first. The sensor is therefore read by
    // method 1, temperature, and the 03 is ignored.
    EXPECT_EQ(WalkSensor(Join({Number(AccessMethod, 0x0301, 2), Address(kThermometer)})),
              kWalkDone);
    EXPECT_EQ(recorder.lines.back(), "   RESULT: (temperature)  21.5 Celcius,   70.7 Fahrenhiet");
}

TEST_F(Sensor, VanishedDeviceGivesOnlyTheAbortMessages) {
    // The device is missed only when the script runs, after the Description and address lines are
    // out. The abort message takes the place of the RESULT line, and the walk still goes on to
    // kWalkDone, so one lost device does not stop the rest of a tag.
    ASSERT_EQ(SimSetAbsent(kThermometer, 1), 1);
    EXPECT_EQ(WalkSensor(Join(
                  {Text(Description, "Office"), Number(AccessMethod, 1), Address(kThermometer)})),
              kWalkDone);
    EXPECT_EQ(recorder.lines,
              (Lines{"TsSensor: ", "   Description:  Office", AddressLine(kThermometer),
                     "Aborting script due to non-recoverable error"}));
    // The last status names the ROM and the cause, which the printed lines do not.
    EXPECT_EQ(recorder.statuses.back(),
              std::string(kThermometer) + " Error, could not find device\n");
    ExpectSensorVariablesCleared();

    // Back on the bus, the same sensor reads again.
    ASSERT_EQ(SimSetAbsent(kThermometer, 0), 1);
    // No RESULT may be left over from the failed walk, and none of its state may hinder this one.
    recorder.Clear();
    EXPECT_EQ(WalkSensor(Join({Number(AccessMethod, 1), Address(kThermometer)})), kWalkDone);
    EXPECT_EQ(recorder.LinesWith("RESULT"),
              Lines{"   RESULT: (temperature)  21.5 Celcius,   70.7 Fahrenhiet"});
}

// Twelve thermometers, all on the main bus.
std::string ListedRom(int k) {
    return NumberedRom(static_cast<unsigned>(0x200 + k), 0x28);
}

// Twelve ROMs need two result bytes, and the ninth to twelfth are found only if the second is read
// as well. All devices must be in the loaded network, since an absent ROM is not listed.
TEST_F(Sensor, RomListNamesEveryPresentRomBeyondTheEighth) {
    std::string network;
    Bytes roms;
    std::string listed;
    for (int k = 0; k < 12; ++k) {
        network += "[[device]]\nrom = \"" + ListedRom(k) + "\"\nkind = \"temperature\"\n";
        roms = Join({roms, RomBytes(ListedRom(k))});
        listed += "(" + std::to_string(k) + ") " + ListedRom(k);
    }
    LoadNetwork(network);
    EXPECT_EQ(WalkSensor(Join({Number(AccessMethod, 0), Data(InitState, roms)})), kWalkDone);
    // Stops the test here if nothing was printed, because the next line reads the first entry.
    ASSERT_FALSE(recorder.lines.empty());
    EXPECT_EQ(recorder.lines[0], "TsSensor: ");
    // Joined(1) leaves out the "TsSensor: " line and puts the pieces of the list back together.
    EXPECT_EQ(recorder.Joined(1), "   RESULT: (ordered 'on' list) " + listed);

    // The tenth vanishes: it alone is left out.
    ASSERT_EQ(SimSetAbsent(ListedRom(9).c_str(), 1), 1);
    recorder.Clear();
    EXPECT_EQ(WalkSensor(Join({Number(AccessMethod, 0), Data(InitState, roms)})), kWalkDone);
    const std::string list = recorder.Joined(1);
    EXPECT_EQ(list.find("(9) "), std::string::npos);
    // Index 8 is followed directly by 10 and 11: a missing ROM does not shift the numbers of those
    // behind it.
    EXPECT_NE(list.find("(8) " + ListedRom(8) + "(10) " + ListedRom(10) + "(11) " + ListedRom(11)),
              std::string::npos);
}

TEST_F(Sensor, ActuatorPrintsOnlyItsResultAndClearsNothing) {
    TagRecord tag = MakeTag({
        Data(ClusterNum, {0x31}),
        Number(ClusterRev, 1),
        Group(TsCluster, {Group(TsActuator, {Text(Description, "Vent fan"), Address(kSwitch)})}),
    });
    // The first pause comes at the cluster heading. Its lines are dropped so that only the
    // actuator's output is compared below.
    ASSERT_EQ(WalkTag(tag, 1, 0), kWalkPaused);
    recorder.Clear();
    // This call runs the actuator group and pauses right after it, before the cluster's closing
    // line. The check on the registry therefore sees what the actuator left.
    ASSERT_EQ(WalkTag(tag, 0, 0), kWalkPaused);
    EXPECT_EQ(recorder.lines, Lines{"      RESULT: (Actuators not yet supported)"});
    EXPECT_TRUE(recorder.statuses.empty());
    // Unlike a sensor, an actuator leaves its address and description set, and it prints neither
    // of them.
    EXPECT_EQ(Variable(TsNetAddress), RomBytes(kSwitch));
    EXPECT_EQ(Variable(Description), Bytes({'V', 'e', 'n', 't', ' ', 'f', 'a', 'n'}));
}

} // namespace
