// The dashboard: the sensors as a live table grouped by tag, the active alarms on top, and a
// plot of the chosen sensors' history that follows the readings as they arrive. Everything comes
// from this server: /api/sensors, /api/alarms, /api/readings, /api/outputs and the event stream
// /api/events.
"use strict";

const sensors = new Map(); // key -> {last, lastGoodMs, alarms: []}
let clockSkewMs = 0;       // the server's clock less the browser's
let selected = [];         // keys plotted
let plot = null;
let plotRows = [];         // [Date, value per selected key...]
let plotDirty = false;
let plotBucketed = false;  // rows hold [least, mean, greatest] per key, not a value

const $ = (id) => document.getElementById(id);

function serverNow() { return Date.now() + clockSkewMs; }

// A reading's values in their order, each with its name and unit: the reading schema keeps
// `values` and `units` as objects keyed by the value's name.
function valueList(reading) {
  const units = reading.units || {};
  return Object.entries(reading.values || {}).map(([name, value]) => ({name, value, unit: units[name] || ""}));
}

// In a plot row, null is "this sensor was not read at this time" (the line joins over it: a row
// holds one sensor's reading and nulls for the others) and NaN is "read and failed" (a gap).
function primaryValue(reading) {
  const values = valueList(reading);
  return reading.status === "ok" && values.length > 0 ? values[0].value : NaN;
}

function ageText(ms) {
  const s = Math.max(0, Math.round(ms / 1000));
  if (s < 120) return s + " s";
  if (s < 7200) return Math.round(s / 60) + " min";
  if (s < 172800) return Math.round(s / 3600) + " h";
  return Math.round(s / 86400) + " d";
}

function cell(row, className, text) {
  const td = document.createElement("td");
  td.className = className;
  td.textContent = text;
  row.appendChild(td);
  return td;
}

function rowId(key) { return "sensor-" + key.replace(/[^A-Za-z0-9_-]/g, "_"); }

function fillRow(tr, s) {
  const r = s.last;
  tr.replaceChildren();
  const name = cell(tr, "name", r.description || r.sensor);
  const key = document.createElement("span");
  key.className = "key";
  key.textContent = r.sensor;
  name.appendChild(key);
  // The server's text of the value, at its kind's resolution, the same as every other output's.
  cell(tr, "value", r.value_text);
  cell(tr, "age", ageText(serverNow() - r.time_ms)).dataset.time = r.time_ms;
  // The status word stays at every width; the reason beside it gives way on a narrow screen and
  // is whole in the tooltip.
  const status = cell(tr, "status", "");
  const word = document.createElement("span");
  word.className = "word";
  word.textContent = r.status;
  status.appendChild(word);
  if (r.status !== "ok" && r.reason) {
    const reason = document.createElement("span");
    reason.className = "reason";
    reason.textContent = ": " + r.reason;
    status.appendChild(reason);
    status.title = r.reason;
  }
  cell(tr, "alarm", s.alarms.join(", "));
  tr.className = "sensor" + (r.status !== "ok" ? " failed" : "") +
      (s.alarms.length ? " alarmed" : "") + (selected.includes(r.sensor) ? " selected" : "");
}

// A tag's sensors under its description; the sensors come in the order they were walked, so the
// groups follow the tags' order.
function groupOf(reading) { return reading.cluster + "\u0000" + reading.revision; }

function groupHeading(reading) {
  return reading.tag || (reading.cluster ? "Tag " + reading.cluster : "Sensors outside a tag");
}

function renderTable() {
  const root = $("sensors");
  const groups = new Map();
  for (const s of sensors.values()) {
    const g = groupOf(s.last);
    if (!groups.has(g)) groups.set(g, []);
    groups.get(g).push(s);
  }
  root.replaceChildren();
  if (groups.size === 0) {
    const p = document.createElement("p");
    p.className = "note";
    p.textContent = "Waiting for the first readings…";
    root.appendChild(p);
    return;
  }
  for (const members of groups.values()) {
    const div = document.createElement("div");
    div.className = "group";
    const h = document.createElement("h2");
    const first = members[0].last;
    h.textContent = groupHeading(first);
    h.title = (first.cluster ? "tag " + first.cluster + ", " : "") + "revision " + first.revision;
    div.appendChild(h);
    const table = document.createElement("table");
    const head = table.createTHead().insertRow();
    for (const [c, t] of [["name", "Sensor"], ["value", "Value"], ["age", "Age"],
                          ["status", "Status"], ["alarm", "Alarm"]]) {
      const th = document.createElement("th");
      th.className = c;
      th.textContent = t;
      head.appendChild(th);
    }
    const body = table.createTBody();
    for (const s of members) {
      const tr = body.insertRow();
      tr.id = rowId(s.last.sensor);
      tr.dataset.key = s.last.sensor;
      tr.addEventListener("click", () => toggle(s.last.sensor));
      fillRow(tr, s);
    }
    div.appendChild(table);
    root.appendChild(div);
  }
}

function updateRow(key) {
  const tr = $(rowId(key));
  if (tr) fillRow(tr, sensors.get(key)); else renderTable();
}

// The number of active alarms leads the title, so a tab in the background shows it.
function titleWithAlarms(count) {
  const name = "Tressel sensor monitor";
  return count === 0 ? name : "(" + count + (count === 1 ? " alarm) " : " alarms) ") + name;
}

function renderAlarms(answer) {
  for (const s of sensors.values()) s.alarms = [];
  const list = $("alarm-list");
  list.replaceChildren();
  for (const a of answer.active) {
    const s = sensors.get(a.sensor);
    if (s) s.alarms.push(a.condition);
    const li = document.createElement("li");
    const name = s ? (s.last.description || a.sensor) : a.sensor;
    li.textContent = name + ": " + a.condition + " since " + new Date(a.time_ms).toLocaleString() +
        (a.condition === "stale" ? "" : " (value " + a.value + ", limit " + a.limit + ")");
    list.appendChild(li);
  }
  $("alarms").hidden = answer.active.length === 0;
  document.title = titleWithAlarms(answer.active.length);
  for (const key of sensors.keys()) updateRow(key);
}

async function getJson(url) {
  const response = await fetch(url, {cache: "no-store"});
  if (!response.ok) {
    let why = response.status + "";
    try { why = (await response.json()).error || why; } catch (e) { /* not JSON */ }
    throw new Error(why);
  }
  return response.json();
}

async function loadAlarms() {
  try { renderAlarms(await getJson("/api/alarms")); } catch (e) { /* the next event retries */ }
}

// The pushers, one quiet line each; one that is not delivering is red at once.
const kOutputsEveryMs = 5000;
function renderOutputs(answer) {
  const list = $("output-list");
  list.replaceChildren();
  let failing = false;
  for (const o of answer.outputs) {
    const li = document.createElement("li");
    const bad = o.state !== "delivering" && o.state !== "starting";
    failing = failing || bad;
    li.className = bad ? "failing" : "";
    let text = o.output + ": " + o.state + " · " + o.sent_batches + " sent";
    if (o.failed_batches > 0) text += ", " + o.failed_batches + " refused";
    if (o.queued > 0) text += ", " + o.queued + " queued";
    if (o.last_success_ms !== null) {
      text += " · last taken " + ageText(serverNow() - o.last_success_ms) + " ago";
    }
    li.textContent = text;
    li.title = o.line;
    list.append(li);
  }
  $("outputs").hidden = answer.outputs.length === 0;
  $("outputs").classList.toggle("failing", failing);
}

async function loadOutputs() {
  try { renderOutputs(await getJson("/api/outputs")); } catch (e) { /* the next turn retries */ }
}

// --- the plot ---

function toggle(key) {
  selected = selected.includes(key) ? selected.filter((k) => k !== key) : [...selected, key];
  history.replaceState(null, "", selected.length ? "#plot=" + selected.map(encodeURIComponent).join(",") : "#");
  for (const k of sensors.keys()) updateRow(k);
  loadPlot();
}

function label(key) {
  const s = sensors.get(key);
  return s ? (s.last.description || key) : key;
}

async function loadPlot() {
  const section = $("plot-section");
  if (selected.length === 0) {
    section.hidden = true;
    if (plot) { plot.destroy(); plot = null; }
    return;
  }
  section.hidden = false;
  $("plot-title").textContent = selected.map(label).join(", ");
  if (typeof Dygraph === "undefined") {
    $("plot-note").textContent = "Plots need the charting library (libjs-dygraphs) on the server.";
    return;
  }
  const seconds = Number($("range").value);
  const from = new Date(serverNow() - seconds * 1000).toISOString();
  // A range with more seconds than the plot has pixels comes in buckets of a pixel or so: each
  // drawn as its mean with a band from its least to its greatest value.
  const width = Math.max(200, $("plot").clientWidth || 800);
  const step = Math.ceil(seconds / width);
  const bucketed = step > 1;
  const byTime = new Map();
  const wanted = selected.slice();
  try {
    for (let i = 0; i < wanted.length; ++i) {
      const items = await getJson("/api/readings?sensor=" + encodeURIComponent(wanted[i]) +
                                  "&from=" + encodeURIComponent(from) +
                                  (bucketed ? "&step=" + step : ""));
      for (const r of items) {
        if (!byTime.has(r.time_ms)) byTime.set(r.time_ms, new Array(wanted.length).fill(null));
        byTime.get(r.time_ms)[i] = bucketed ? (r.mean === null ? [NaN, NaN, NaN] : [r.min, r.mean, r.max])
                                            : primaryValue(r);
      }
    }
    $("plot-note").textContent = "Drag to zoom, double-click to zoom out; the range selector below pans." +
        (bucketed ? " Each point is " + step + " s: the line its mean, the band its least to greatest value." : "");
  } catch (e) {
    $("plot-note").textContent = "History: " + e.message;
  }
  if (wanted.join() !== selected.join()) return; // chosen again meanwhile
  plotRows = [...byTime.entries()].sort((a, b) => a[0] - b[0])
      .map(([t, values]) => [new Date(t), ...values]);
  if (plotRows.length === 0) plotRows.push([new Date(serverNow()), ...wanted.map(() => null)]);
  const unit = valueList((sensors.get(wanted[0]) || {last: {}}).last)[0];
  const options = {
    labels: ["time", ...wanted.map(label)],
    showRangeSelector: true,
    connectSeparatedPoints: true, // only NaN (a failed reading) is a gap
    legend: "always",
    labelsDiv: $("plot-legend"), // below the plot, where nothing cuts it
    labelsSeparateLines: true,
    digitsAfterDecimal: 4, // the values come at their resolution: shown as they are
    // The date ticker's labels say as much as its step needs ("08:05", "08:05:30", "05 Jan"), so
    // they differ from each other; room for the longest, and one a 90 px, keeps them whole.
    axisLabelFontSize: 12,
    axes: {x: {axisLabelWidth: 76, pixelsPerLabel: 90}},
    ylabel: unit && unit.unit ? unit.unit : "",
    drawPoints: plotRows.length < 200,
    animatedZooms: false,
    customBars: bucketed,
  };
  plotBucketed = bucketed;
  if (plot) plot.destroy();
  plot = new Dygraph($("plot"), plotRows, options);
  $("plot").dataset.range = seconds; // the range drawn, once it is
}

function addToPlot(reading) {
  const i = selected.indexOf(reading.sensor);
  if (i < 0 || !plot) return;
  const row = [new Date(reading.time_ms), ...selected.map(() => null)];
  const value = primaryValue(reading);
  // Among buckets a new reading is one of its own.
  row[i + 1] = plotBucketed ? [value, value, value] : value;
  plotRows.push(row);
  plotDirty = true;
}

setInterval(() => {
  if (plotDirty && plot) {
    plotDirty = false;
    plot.updateOptions({file: plotRows});
  }
  for (const td of document.querySelectorAll("td.age")) {
    td.textContent = ageText(serverNow() - Number(td.dataset.time));
  }
}, 1000);

// --- live data ---

function accept(reading) {
  const s = sensors.get(reading.sensor);
  const isNew = !s;
  const state = s || {alarms: [], lastGoodMs: null};
  state.last = reading;
  if (reading.status === "ok") state.lastGoodMs = reading.time_ms;
  sensors.set(reading.sensor, state);
  if (isNew) renderTable(); else updateRow(reading.sensor);
  addToPlot(reading);
}

function listen() {
  const events = new EventSource("/api/events");
  events.addEventListener("open", () => { $("status").textContent = "live"; });
  events.addEventListener("error", () => { $("status").textContent = "reconnecting…"; });
  events.addEventListener("reading", (e) => accept(JSON.parse(e.data)));
  events.addEventListener("alarm", () => loadAlarms());
  events.addEventListener("pass", (e) => {
    const pass = JSON.parse(e.data);
    $("status").textContent = "live · pass " + pass.passes + " at " +
        new Date(pass.time_ms).toLocaleTimeString();
  });
}

async function start() {
  try {
    const answer = await getJson("/api/sensors");
    clockSkewMs = answer.time_ms - Date.now();
    for (const s of answer.sensors) {
      sensors.set(s.last.sensor, {last: s.last, lastGoodMs: s.last_good_time_ms, alarms: s.alarms});
    }
  } catch (e) {
    $("status").textContent = "cannot read the sensors: " + e.message;
  }
  const asked = location.hash.match(/^#plot=(.+)$/);
  if (asked) {
    selected = asked[1].split(",").map(decodeURIComponent);
  } else {
    // Until one is chosen, the first temperature is plotted.
    const first = [...sensors.values()].find((s) => s.last.kind === "temperature");
    if (first) selected = [first.last.sensor];
  }
  renderTable();
  await loadAlarms();
  loadOutputs();
  setInterval(loadOutputs, kOutputsEveryMs);
  listen();
  loadPlot();
}

$("range").addEventListener("change", loadPlot);
$("plot-close").addEventListener("click", () => {
  selected = [];
  history.replaceState(null, "", "#");
  for (const k of sensors.keys()) updateRow(k);
  loadPlot();
});
start();
