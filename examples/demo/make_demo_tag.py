#!/usr/bin/env python3
"""Writes plant_room.tagd, the tag of the demo network's memory device.

Run it from anywhere after changing the layout below; the output is checked in, and the driver
compiles it in at build time. ROMs are written as the monitor prints them (last byte first) and
must match network.toml.
"""

import pathlib

# Element codes.
PARSE_DATA = 0xCFC2
TS_BRANCH = 0x2A80
TS_SENSOR = 0x2B80
TS_ACTUATOR = 0x2C80
TS_CLUSTER = 0x2D80
TS_NET_ADDRESS = 0x0134
DESCRIPTION = 0x0503
INIT_STATE = 0x0601
UNIT_NAME = 0x0603
CLUSTER_NUM = 0x0701
MANUFACTURER = 0x0703
MANUFACTURER_CODE = 0x0801
SCALE_FACTOR_M = 0x1202
SCALE_FACTOR_D = 0x1302
CHANNEL_MASK = 0x1402
CHANNEL_STATE = 0x1502
ACCESS_METHOD = 0x1602
CLUSTER_REV = 0x1702
SECONDS_SINCE_1970 = 0x1802

# The devices of network.toml.
MEMORY = "E2000000005E3CA1"
OFFICE = "D6000000004711A2"
OUTDOOR = "AF000000009B24A2"
COUPLER = "30000000003A07A4"
FREEZER = "AE000000000D52A2"
BOILER_RETURN = "D400000000816EA2"
PUMP_SWITCH = "CF00000000C419A3"
PUMP_COUNTER = "68000000007033A5"
CONTACTS = "7C000000002F48A3"

PUMP_PAGE = 14


def rom(text):
    """ROM bytes in ROM order from the printed form (last byte first)."""
    return bytes.fromhex(text)[::-1]


def data(code, value):
    if isinstance(value, str):
        value = value.encode("ascii")
    assert len(value) <= 255
    return bytes([code & 0xFF, code >> 8, len(value)]) + bytes(value)


def number(code, value, size=1):
    return data(code, value.to_bytes(size, "little"))


def group(code, *elements):
    return bytes([code & 0xFF, code >> 8]) + b"".join(elements) + b"\xff"


def sensor(description, method, *settings):
    return group(TS_SENSOR, data(DESCRIPTION, description), number(ACCESS_METHOD, method),
                 *settings)


def branch(description, device, method, mask, state, *contents):
    """A branch's settings stand before its group: its handler reads them at the start call."""
    settings = (data(DESCRIPTION, description) + data(TS_NET_ADDRESS, rom(device)) +
                number(ACCESS_METHOD, method) + number(CHANNEL_MASK, mask) +
                number(CHANNEL_STATE, state))
    return settings + group(TS_BRANCH, *contents)


def plant_room():
    # The cluster handler reads these at the cluster's start call, so they come first.
    cluster_settings = (
        data(CLUSTER_NUM, bytes([0x44, 0x45, 0x4D, 0x4F, 0x01]))
        + number(CLUSTER_REV, 1)
        + data(DESCRIPTION, "Demo plant room")
        + data(MANUFACTURER, "Tressel demo network")
        + data(MANUFACTURER_CODE, bytes([0x0D, 0x01]))
        + number(SECONDS_SINCE_1970, 1709280000, 4)
    )
    cluster = group(
        TS_CLUSTER,
        sensor("Office", 1, data(TS_NET_ADDRESS, rom(OFFICE))),
        sensor("Outdoor (a day per hour)", 1, data(TS_NET_ADDRESS, rom(OUTDOOR))),
        sensor("Devices answering", 0,
               data(INIT_STATE, b"".join(rom(r) for r in
                                         (OFFICE, PUMP_COUNTER, MEMORY, FREEZER, OUTDOOR)))),
        branch("Freezer branch", COUPLER, 8, 3, 1,
               sensor("Freezer", 1, data(TS_NET_ADDRESS, rom(FREEZER)))),
        branch("Boiler branch", COUPLER, 8, 3, 2,
               sensor("Boiler return", 1, data(TS_NET_ADDRESS, rom(BOILER_RETURN)))),
        branch("Pump branch", PUMP_SWITCH, 5, 1, 1,
               sensor("Pump speed", 3, data(TS_NET_ADDRESS, rom(PUMP_COUNTER)),
                      number(INIT_STATE, PUMP_PAGE), number(SCALE_FACTOR_M, 15),
                      number(SCALE_FACTOR_D, 1), data(UNIT_NAME, "rpm")),
               sensor("Pump revolutions", 4, data(TS_NET_ADDRESS, rom(PUMP_COUNTER)),
                      number(INIT_STATE, PUMP_PAGE), number(SCALE_FACTOR_D, 4),
                      data(UNIT_NAME, "rev"))),
        sensor("Door and window", 6, data(TS_NET_ADDRESS, rom(CONTACTS)),
               number(CHANNEL_MASK, 3), number(CHANNEL_STATE, 0)),
        sensor("Door and window activity", 7, data(TS_NET_ADDRESS, rom(CONTACTS)),
               number(CHANNEL_MASK, 3)),
        sensor("Coupler branch levels", 9, data(TS_NET_ADDRESS, rom(COUPLER)),
               number(CHANNEL_MASK, 3), number(CHANNEL_STATE, 2)),
        sensor("Coupler branch activity", 10, data(TS_NET_ADDRESS, rom(COUPLER)),
               number(CHANNEL_MASK, 3)),
        group(TS_ACTUATOR, data(DESCRIPTION, "Vent fan"), data(TS_NET_ADDRESS, rom(CONTACTS))),
    )
    return group(PARSE_DATA, cluster_settings, cluster)


def main():
    image = plant_room()
    assert len(image) <= 1024, "the monitor reads at most 1024 bytes of a tag"
    out = pathlib.Path(__file__).with_name("plant_room.tagd")
    out.write_bytes(image)
    print(f"{out}: {len(image)} bytes")


if __name__ == "__main__":
    main()
