// Sends the demo's host commands to the headless host through the local dev service, as the service does
// when someone runs a command on an editor:
//
//   node demo-commands.mjs <dev service URL> <sequence.json> <sent.json> <host report>
//
// It waits until the dev service holds the sequence's link and a scene with a still for every marker, reads the
// host's session id from the host sessions the dev service keeps, and waits until the host's report (the file its
// standard output goes to) has reached the serving step's "Host commands:" line: the link's own first sync may put
// every marker on the service before the host's sync step ends, and what the report says of the main job's sync,
// the service's view and the realtime events is theirs alone. Then it publishes a script of commands built from
// the sequence's markers and keys one command at a time on the project channel, each after the dev service
// received the previous one's result, and prints what it sent. A command the sequence cannot
// take (a key that is not a still, a marker besides the one whose still changes) is left out with one line
// saying why. The last two commands are not run by design (the first command's id delivered again, answered with
// the result it had, and a command for another session, which gets none); they go out together. What it sent goes to <sent.json> for demo-check.mjs.
// Exits 1 when the host never shows up or never reaches its serving step, or a command gets no result in time; on
// SIGTERM (the demo stops it once the host has ended) it exits 1 at once, saying what it was waiting for.
import { randomUUID } from "node:crypto";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { workSeconds } from "./work-seconds.mjs";

const [baseUrl, sequencePath, sentPath, reportPath] = process.argv.slice(2);
if (!baseUrl || !sequencePath || !sentPath || !reportPath) {
  console.error("usage: demo-commands.mjs <dev service URL> <sequence.json> <sent.json> <host report>");
  process.exit(2);
}
const sequence = JSON.parse(readFileSync(sequencePath, "utf8"));
const same = (a, b) => String(a ?? "").toLowerCase() === String(b ?? "").toLowerCase();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const log = (line) => console.log(`driver: ${line}`);

// What the driver waits for now, for the line it leaves when it is stopped.
let waitingFor = "the dev service";
process.on("SIGTERM", () => {
  console.error(`driver: stopped while waiting for ${waitingFor}`);
  process.exit(1);
});

async function devState() {
  const response = await fetch(`${baseUrl}/__dev/state`);
  if (!response.ok) {
    throw new Error(`GET /__dev/state answered ${response.status}`);
  }
  return response.json();
}

// Polls the dev service until ready(state) gives a value; fails after timeoutMs.
async function waitFor(what, timeoutMs, ready) {
  waitingFor = what;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = ready(await devState());
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Error(`gave up after ${Math.round(timeoutMs / 1000)} s waiting for ${what}`);
    }
    await sleep(200);
  }
}

// Polls the host's report until it holds the line; fails after timeoutMs.
async function waitForReportLine(line, timeoutMs) {
  waitingFor = `the host's "${line}" line`;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (existsSync(reportPath) && readFileSync(reportPath, "utf8").split("\n").includes(line)) {
      return;
    }
    if (Date.now() > deadline) {
      throw new Error(`gave up after ${Math.round(timeoutMs / 1000)} s waiting for the host's "${line}" line`);
    }
    await sleep(200);
  }
}

async function publish(command) {
  const response = await fetch(`${baseUrl}/__dev/host-command`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ to: "project", command }),
  });
  if (!response.ok) {
    throw new Error(`POST /__dev/host-command answered ${response.status}: ${await response.text()}`);
  }
}

// The marker's still key, as the host reads the file: the key marked still, else the earliest key (a marker
// without keys gets a still on its start).
function stillKey(marker) {
  const keys = marker.keys ?? [];
  return keys.find((key) => key.still) ?? [...keys].sort((a, b) => a.frame - b.frame)[0];
}

// The command script for this sequence: every command the sequence can take, and for each one it cannot
// take the reason it is left out.
function planScript(sequence) {
  const markers = sequence.markers ?? [];
  const rate = String(sequence.tickResolution ?? "24000/1").split("/").map(Number);
  const ticksPerSecond = rate[0] / (rate[1] || 1);
  const script = [];
  const leftOut = [];
  const first = markers[0];
  if (first) {
    script.push({ name: "sequence.seek", args: { marker_id: first.id } });
  } else {
    leftOut.push(["sequence.seek", "the sequence has no marker to seek to"]);
  }
  // The new marker starts where the last span ends and gets the default span of 5 s, which the service takes;
  // a marker inside a span would cut it in two shorter ones.
  const lastEnd = Math.max(0, ...markers.map((marker) => marker.end));
  if (lastEnd + 5 * ticksPerSecond <= 2147483647) {
    script.push({ name: "marker.add", args: { seconds: lastEnd / ticksPerSecond, name: "Added by the service" } });
  } else {
    leftOut.push(["marker.add", "the sequence ends too close to the last tick a marker may have for a span of 5 s after it"]);
  }
  const withMovingKey = markers.find((marker) => (marker.keys ?? []).some((key) => key !== stillKey(marker)));
  if (withMovingKey) {
    const movingKey = withMovingKey.keys.find((key) => key !== stillKey(withMovingKey));
    script.push({ name: "key.set_still", args: { key_id: movingKey.id, marker_id: withMovingKey.id } });
  } else {
    leftOut.push(["key.set_still", "no marker has a key that is not its still"]);
  }
  // The capture takes a marker whose still no other command changes.
  const captured = markers.find((marker) => marker !== withMovingKey);
  if (captured) {
    script.push({ name: "sequence.capture", args: { marker_ids: [captured.id], passes: ["depth"] } });
  } else {
    leftOut.push(["sequence.capture", markers.length === 0 ? "the sequence has no marker to capture" : `the sequence has no marker besides "${withMovingKey.name}", whose still key.set_still changes`]);
  }
  script.push(
    { name: "viewport.capture", args: { width: 640 } },
    { name: "marker.add", args: { frame: 1e300 } },
    { name: "actor.select", args: { path: "../../Maps/Evil.Evil:PersistentLevel.A" } },
    { name: "scene.render", args: {} },
  );
  for (const entry of script) {
    entry.id = `cmd-${entry.name.replace(/[^a-z]+/g, "-")}-${randomUUID()}`;
  }
  // The first command once more with its id, and once for another session: neither may run.
  script.push({ ...script[0], repeat: true }, { ...script[0], id: `cmd-other-${randomUUID()}`, sessionId: randomUUID().toUpperCase() });
  return { script, leftOut };
}

try {
  const markers = sequence.markers ?? [];
  const { script, leftOut } = planScript(sequence);
  for (const [name, why] of leftOut) {
    log(`left out ${name}: ${why}`);
  }

  // The host has linked the sequence and synced every marker with its still.
  const { projectId } = await waitFor("the link and the synced markers", workSeconds(240) * 1000, (state) => {
    const linked = Object.entries(state.sync?.links ?? {}).find(([, link]) => same(link.sequenceGuid, sequence.guid));
    if (!linked) {
      return null;
    }
    const [linkedProject, link] = linked;
    const scenes = Object.values(state.sync?.scenes ?? {}).filter((scene) => scene.projectId === linkedProject && scene.sequenceId === link.sequenceId);
    const synced = markers.every((marker) => scenes.some((scene) => same(scene.binding?.markerId, marker.id) && scene.binding?.stillResourceId));
    return synced ? { projectId: linkedProject } : null;
  });
  const sessionId = await waitFor("the host's session", workSeconds(30) * 1000, (state) => {
    const sessions = Object.values(state.hosts?.sessions ?? {}).filter((session) => session.host === "unreal");
    return sessions.length === 1 ? sessions[0].sessionId : null;
  });
  log(`project ${projectId}, host session ${sessionId}`);
  await waitForReportLine("Host commands:", workSeconds(240) * 1000);

  const sent = [];
  for (const entry of script) {
    const command = {
      command_id: entry.id,
      project_id: projectId,
      host: "unreal",
      session_id: entry.sessionId ?? sessionId,
      name: entry.name,
      args: entry.args,
    };
    waitingFor = `the dev service to take ${entry.id}`;
    await publish(command);
    sent.push({ ...command, repeat: entry.repeat === true, otherSession: entry.sessionId !== undefined });
    log(`sent ${entry.id} ${entry.name} ${JSON.stringify(entry.args)}${entry.repeat ? " (the same id again)" : ""}${entry.sessionId ? ` to session ${entry.sessionId}` : ""}`);
    if (entry.repeat || entry.sessionId) {
      continue;
    }
    const result = await waitFor(`the result of ${entry.id}`, workSeconds(120) * 1000, (state) => state.hosts?.results?.[entry.id]);
    log(`  result: ${result.ok ? "ok" : `${result.errorCode}: ${result.error}`}`);
  }
  // The host answers nothing to the last two. The check reads the results after the host signed off, when an
  // answer to either would be on the service.
  writeFileSync(sentPath, JSON.stringify({ projectId, sessionId, commands: sent }, null, 2));
} catch (error) {
  console.error(`driver: ${error.message}`);
  process.exit(1);
}
