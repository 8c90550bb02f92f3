#!/usr/bin/python3
"""Checks Home Assistant MQTT discovery configs against the documented discovery schema, and
renders each config's value_template over the state payloads of its state topic as Home Assistant
does (Jinja2, value_json the parsed payload).

Input (a file named on the command line), one message a line, tab-separated:
    config<TAB>topic<TAB>payload
    state<TAB>topic<TAB>payload
Prints one line per problem and ends with status 1 when there is any; prints a summary otherwise.

The schema is written from Home Assistant's MQTT documentation (discovery, the MQTT sensor and
binary sensor pages): the discovery topic's form, the keys each component accepts, the device and
origin blocks, and what a rendered state means: for a sensor a number, for a binary sensor
payload_on or payload_off, and for both the text "None" for no value (the state becomes unknown).
"""
import json
import re
import sys

import jinja2

ID = re.compile(r"^[a-zA-Z0-9_-]+$")
TOPIC = re.compile(r"^(?P<prefix>[^/]+)/(?P<component>[a-z_]+)/(?:(?P<node>[^/]+)/)?"
                   r"(?P<object>[^/]+)/config$")

COMMON = {
    "availability", "availability_mode", "availability_template", "availability_topic",
    "default_entity_id", "device", "device_class", "enabled_by_default", "encoding",
    "entity_category", "entity_picture", "expire_after", "force_update", "icon",
    "json_attributes_template", "json_attributes_topic", "name", "origin", "payload_available",
    "payload_not_available", "platform", "qos", "state_topic", "unique_id", "value_template",
}
COMPONENT_KEYS = {
    "sensor": COMMON | {"last_reset_value_template", "options", "state_class",
                        "suggested_display_precision", "unit_of_measurement"},
    "binary_sensor": COMMON | {"off_delay", "payload_off", "payload_on"},
}
DEVICE_KEYS = {"configuration_url", "connections", "hw_version", "identifiers", "manufacturer",
               "model", "model_id", "name", "serial_number", "suggested_area", "sw_version",
               "via_device"}
ORIGIN_KEYS = {"name", "sw_version", "support_url"}
STATE_CLASSES = {"measurement", "measurement_angle", "total", "total_increasing"}
SENSOR_DEVICE_CLASSES = {"temperature", "speed", "frequency", "duration", "power", "energy",
                         "humidity", "pressure", "voltage", "current"}
BINARY_DEVICE_CLASSES = {"connectivity", "door", "opening", "problem", "running", "window",
                         "moving", "power", "safety"}
ENTITY_CATEGORIES = {"config", "diagnostic"}


def check_config(topic, config, problems):
    where = topic
    match = TOPIC.match(topic)
    if not match:
        problems.append(f"{where}: not <prefix>/<component>/[<node_id>/]<object_id>/config")
        return None
    component = match["component"]
    if component not in COMPONENT_KEYS:
        problems.append(f"{where}: component '{component}' is not one this check knows")
        return None
    for part in ("node", "object"):
        if match[part] is not None and not ID.match(match[part]):
            problems.append(f"{where}: {part} id '{match[part]}' has characters beyond [a-zA-Z0-9_-]")
    if "object_id" in config:
        problems.append(f"{where}: object_id is deprecated; default_entity_id replaces it")
    for key in config:
        if key not in COMPONENT_KEYS[component]:
            problems.append(f"{where}: '{key}' is no option of an MQTT {component}")
    if not isinstance(config.get("state_topic"), str) or not config["state_topic"]:
        problems.append(f"{where}: state_topic is required")
    for key in ("name", "unique_id", "value_template", "unit_of_measurement", "payload_on",
                "payload_off", "availability_topic", "payload_available",
                "payload_not_available"):
        if key in config and not isinstance(config[key], str):
            problems.append(f"{where}: {key} must be a string")
    if "default_entity_id" in config and not re.match(
            r"^" + component + r"\.[a-z0-9_]+$", str(config["default_entity_id"])):
        problems.append(f"{where}: default_entity_id must be '{component}.<lower-case id>'")
    if "expire_after" in config and (not isinstance(config["expire_after"], int)
                                     or config["expire_after"] <= 0):
        problems.append(f"{where}: expire_after must be a positive whole number of seconds")
    if "availability" in config and "availability_topic" in config:
        problems.append(f"{where}: availability and availability_topic must not both be set")
    classes = SENSOR_DEVICE_CLASSES if component == "sensor" else BINARY_DEVICE_CLASSES
    if "device_class" in config and config["device_class"] not in classes:
        problems.append(f"{where}: device_class '{config['device_class']}' unknown for {component}")
    if "state_class" in config and config["state_class"] not in STATE_CLASSES:
        problems.append(f"{where}: state_class '{config['state_class']}' is not documented")
    if "entity_category" in config and config["entity_category"] not in ENTITY_CATEGORIES:
        problems.append(f"{where}: entity_category must be config or diagnostic")
    device = config.get("device")
    if not isinstance(device, dict):
        problems.append(f"{where}: a device block is needed for the entity to belong to a device")
    else:
        for key in device:
            if key not in DEVICE_KEYS:
                problems.append(f"{where}: device option '{key}' is not documented")
        ids = device.get("identifiers")
        if not (isinstance(ids, str) or (isinstance(ids, list) and ids
                                         and all(isinstance(i, str) for i in ids))):
            problems.append(f"{where}: device identifiers must be a string or a list of strings")
    origin = config.get("origin")
    if not isinstance(origin, dict) or not isinstance(origin.get("name"), str):
        problems.append(f"{where}: an origin block with a name is expected")
    else:
        for key in origin:
            if key not in ORIGIN_KEYS:
                problems.append(f"{where}: origin option '{key}' is not documented")
    return component


def render(template, payload):
    try:
        value_json = json.loads(payload)
    except ValueError:
        value_json = None
    return jinja2.Environment().from_string(template).render(value=payload, value_json=value_json)


def main():
    configs = []
    states = {}
    with open(sys.argv[1], encoding="utf-8") as lines:
        for line in lines:
            kind, topic, payload = line.rstrip("\n").split("\t", 2)
            if kind == "config":
                configs.append((topic, payload))
            else:
                states.setdefault(topic, []).append(payload)
    problems = []
    unique_ids = set()
    identifiers = set()
    via = []
    rendered = {"value": 0, "None": 0}
    for topic, payload in configs:
        try:
            config = json.loads(payload)
        except ValueError as error:
            problems.append(f"{topic}: not JSON ({error})")
            continue
        component = check_config(topic, config, problems)
        if component is None:
            continue
        if config.get("unique_id") in unique_ids:
            problems.append(f"{topic}: unique_id {config['unique_id']} used twice")
        unique_ids.add(config.get("unique_id"))
        device = config.get("device") or {}
        ids = device.get("identifiers", [])
        identifiers.update([ids] if isinstance(ids, str) else ids)
        if "via_device" in device:
            via.append((topic, device["via_device"]))
        # Available while the latest reading is good: each availability entry with a template
        # on the state topic renders payload_available or payload_not_available.
        for entry in config.get("availability", []):
            if entry.get("topic") != config.get("state_topic") or "value_template" not in entry:
                continue
            for payload_text in states.get(config["state_topic"], []):
                status = json.loads(payload_text).get("status", "ok")
                shown = render(entry["value_template"], payload_text).strip()
                wanted = entry.get("payload_available" if status == "ok"
                                   else "payload_not_available",
                                   "online" if status == "ok" else "offline")
                if shown != wanted:
                    problems.append(f"{topic}: a {status} reading renders availability "
                                    f"'{shown}', not '{wanted}'")
        template = config.get("value_template")
        if template is None:
            continue
        for payload_text in states.get(config["state_topic"], []):
            status = json.loads(payload_text).get("status", "ok")
            text = render(template, payload_text).strip()
            if status != "ok":
                if text != "None":
                    problems.append(f"{topic}: a failed reading renders '{text}', not None")
                rendered["None"] += 1
                continue
            if component == "binary_sensor":
                if text not in (config.get("payload_on", "ON"), config.get("payload_off", "OFF")):
                    problems.append(f"{topic}: renders '{text}', neither payload_on nor _off")
            else:
                try:
                    float(text)
                except ValueError:
                    problems.append(f"{topic}: renders '{text}', not a number")
            rendered["value"] += 1
    # Home Assistant names every MQTT entity "<device name> <entity name>": an entity's name that
    # repeats its device's, or two entities one friendly name, is what a user reads twice.
    devices = {}
    for topic, payload in dict(configs).items():
        try:
            device = json.loads(payload).get("device") or {}
        except ValueError:
            continue
        if device.get("name"):
            ids = device.get("identifiers", [])
            devices[(ids if isinstance(ids, str) else ids[0]) if ids else ""] = device["name"]
    friendly = {}
    # A config sent again (a device named anew) replaces the one before on its topic.
    latest = dict(configs)
    for topic, payload in latest.items():
        try:
            config = json.loads(payload)
        except ValueError:
            continue
        ids = (config.get("device") or {}).get("identifiers", [])
        device_name = devices.get((ids if isinstance(ids, str) else ids[0]) if ids else "", "")
        name = config.get("name")
        if isinstance(name, str) and device_name and name.startswith(device_name):
            problems.append(f"{topic}: entity name '{name}' repeats its device's '{device_name}'")
        shown = f"{device_name} {name}" if name else device_name
        if shown in friendly:
            problems.append(f"{topic}: shown as '{shown}' like {friendly[shown]}")
        friendly[shown] = topic
    for topic, target in via:
        if target not in identifiers:
            problems.append(f"{topic}: via_device '{target}' names no announced device")
    for problem in problems:
        print(problem)
    print(f"{len(configs)} configs, {rendered['value']} values and {rendered['None']} failed "
          f"readings rendered")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
