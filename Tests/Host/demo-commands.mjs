// Sends the demo's host commands to the headless host through the local dev service, as the service does
// when someone runs a command on an editor:
//
//   node demo-commands.mjs <dev service URL> <sequence.json> <sent.json>
//
// It waits until the dev service holds the sequence's link and a scene with a still for every marker, reads
// the host's session id from the host sessions the dev service keeps, then publishes the script below one
// command at a time on the project channel, each after the dev service received the previous one's result,
// and prints what it sent. The last two commands get no result by design (a command id delivered again, and
// a command for another session); they go out together, and the driver gives the host a moment to answer
// them. What it sent goes to <sent.json> for demo-check.mjs. Exits 1 when the host never shows up or a
// command gets no result in time.
import { randomUUID } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";

const [baseUrl, sequencePath, sentPath] = process.argv.slice(2);
if (!baseUrl || !sequencePath || !sentPath) {
  console.error("usage: demo-commands.mjs <dev service URL> <sequence.json> <sent.json>");
  process.exit(2);
}
const sequence = JSON.parse(readFileSync(sequencePath, "utf8"));
const same = (a, b) => String(a ?? "").toLowerCase() === String(b ?? "").toLowerCase();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const log = (line) => console.log(`driver: ${line}`);

async function devState() {
  const response = await fetch(`${baseUrl}/__dev/state`);
  if (!response.ok) {
    throw new Error(`GET /__dev/state answered ${response.status}`);
  }
  return response.json();
}

// Polls the dev service until ready(state) gives a value; fails after timeoutMs.
async function waitFor(what, timeoutMs, ready) {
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

try {
  const markers = sequence.markers;
  if (markers.length < 2) {
    throw new Error("the command script needs a sequence with at least two markers");
  }
  const first = markers[0];
  const second = markers[1];
  const last = markers[markers.length - 1];
  const rate = String(sequence.tickResolution ?? "24000/1").split("/").map(Number);
  const ticksPerSecond = rate[0] / (rate[1] || 1);
  const movingKey = first.keys.find((key) => !key.still);
  if (!movingKey) {
    throw new Error(`marker "${first.name}" has no key that is not a still`);
  }

  // The host has linked the sequence and synced every marker with its still.
  const { projectId } = await waitFor("the link and the synced markers", 240_000, (state) => {
    const linked = Object.entries(state.sync?.links ?? {}).find(([, link]) => same(link.sequenceGuid, sequence.guid));
    if (!linked) {
      return null;
    }
    const [linkedProject, link] = linked;
    const scenes = Object.values(state.sync?.scenes ?? {}).filter((scene) => scene.projectId === linkedProject && scene.sequenceId === link.sequenceId);
    const synced = markers.every((marker) => scenes.some((scene) => same(scene.binding?.markerId, marker.id) && scene.binding?.stillResourceId));
    return synced ? { projectId: linkedProject } : null;
  });
  const sessionId = await waitFor("the host's session", 30_000, (state) => {
    const sessions = Object.values(state.hosts?.sessions ?? {}).filter((session) => session.host === "unreal");
    return sessions.length === 1 ? sessions[0].sessionId : null;
  });
  log(`project ${projectId}, host session ${sessionId}`);

  const seekId = `cmd-seek-${randomUUID()}`;
  const script = [
    { id: seekId, name: "sequence.seek", args: { marker_id: first.id } },
    { id: `cmd-add-${randomUUID()}`, name: "marker.add", args: { seconds: (last.start + (last.end - last.start) / 2) / ticksPerSecond, name: "Added by the service" } },
    { id: `cmd-still-${randomUUID()}`, name: "key.set_still", args: { key_id: movingKey.id, marker_id: first.id } },
    { id: `cmd-capture-${randomUUID()}`, name: "sequence.capture", args: { marker_ids: [second.id], passes: ["depth"] } },
    { id: `cmd-viewport-${randomUUID()}`, name: "viewport.capture", args: { width: 640 } },
    { id: `cmd-huge-${randomUUID()}`, name: "marker.add", args: { frame: 1e300 } },
    { id: `cmd-evil-${randomUUID()}`, name: "actor.select", args: { path: "../../Maps/Evil.Evil:PersistentLevel.A" } },
    { id: `cmd-render-${randomUUID()}`, name: "scene.render", args: {} },
    { id: seekId, name: "sequence.seek", args: { marker_id: first.id }, repeat: true },
    { id: `cmd-other-${randomUUID()}`, name: "sequence.seek", args: { marker_id: first.id }, sessionId: randomUUID().toUpperCase() },
  ];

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
    await publish(command);
    sent.push({ ...command, repeat: entry.repeat === true, otherSession: entry.sessionId !== undefined });
    log(`sent ${entry.id} ${entry.name} ${JSON.stringify(entry.args)}${entry.repeat ? " (the same id again)" : ""}${entry.sessionId ? ` to session ${entry.sessionId}` : ""}`);
    if (entry.repeat || entry.sessionId) {
      continue;
    }
    const result = await waitFor(`the result of ${entry.id}`, 120_000, (state) => state.hosts?.results?.[entry.id]);
    log(`  result: ${result.ok ? "ok" : `${result.errorCode}: ${result.error}`}`);
  }
  // The host answers nothing to the last two; it is given the time it would take to answer them.
  await sleep(1500);
  writeFileSync(sentPath, JSON.stringify({ projectId, sessionId, commands: sent }, null, 2));
} catch (error) {
  console.error(`driver: ${error.message}`);
  process.exit(1);
}
