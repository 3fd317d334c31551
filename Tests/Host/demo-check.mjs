// Prints what the dev service holds after the demo and checks it against the sequence the host synced:
//
//   node demo-check.mjs <dev service state.json> <sequence.json> <blob dir> [<calls.json>]
//
// Every marker of the sequence must be bound to a scene of the linked sequence's project, with a ready
// still resource whose bytes are in the blob folder and match the recorded size and SHA-256; every realtime
// publication must have reached the Centrifuge peer; the host's presence and host session must have been
// announced (the calls the dev service received, when given) and must be gone after it signed off. Exits 1 with the reasons when anything is missing.
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

const [statePath, sequencePath, blobDir, callsPath] = process.argv.slice(2);
if (!statePath || !sequencePath || !blobDir) {
  console.error("usage: demo-check.mjs <state.json> <sequence.json> <blob dir>");
  process.exit(2);
}
const state = JSON.parse(readFileSync(statePath, "utf8"));
const sequence = JSON.parse(readFileSync(sequencePath, "utf8"));
const problems = [];
const same = (a, b) => String(a ?? "").toLowerCase() === String(b ?? "").toLowerCase();

const links = Object.entries(state.sync?.links ?? {});
const linked = links.find(([, link]) => same(link.sequenceGuid, sequence.guid));
if (!linked) {
  problems.push(`no project is linked to sequence ${sequence.guid}`);
}
const [projectId, link] = linked ?? [];
if (link) {
  console.log(`Dev service: project ${projectId} linked to ${link.sequencePath ?? sequence.path} (link version ${link.version})`);
}

const scenes = Object.values(state.sync?.scenes ?? {}).filter((scene) => scene.projectId === projectId && scene.sequenceId === link?.sequenceId);
const resources = state.resources ?? {};
for (const marker of sequence.markers) {
  const scene = scenes.find((candidate) => same(candidate.binding?.markerId, marker.id));
  if (!scene) {
    problems.push(`marker "${marker.name}" has no scene`);
    continue;
  }
  const still = resources[scene.binding.stillResourceId];
  if (!still) {
    problems.push(`marker "${marker.name}" has no still`);
    continue;
  }
  const file = path.join(blobDir, still.id);
  let onDisk = "missing";
  if (existsSync(file)) {
    const bytes = readFileSync(file);
    const sha256 = createHash("sha256").update(bytes).digest("hex");
    onDisk = bytes.length === still.size && sha256 === still.sha256 ? "stored" : "differs";
  }
  console.log(`  marker "${marker.name}": scene ${scene.id}, span ${scene.binding.spanStatus}, still ${still.filename} ${still.contentType} ${still.size} bytes sha256 ${still.sha256} (${still.status}, ${onDisk})`);
  if (still.status !== "ready") {
    problems.push(`the still of "${marker.name}" is ${still.status}, not ready`);
  }
  if (onDisk !== "stored") {
    problems.push(`the still bytes of "${marker.name}" are ${onDisk}`);
  }
}
const published = state.realtime?.published ?? [];
console.log(`  realtime publications: ${published.length} (${[...new Set(published.map((entry) => entry.type))].join(", ") || "none"})`);
const undelivered = published.filter((entry) => !entry.delivered);
if (published.length === 0) {
  problems.push("nothing was published on the realtime channels");
} else if (undelivered.length > 0) {
  problems.push(`${undelivered.length} publication(s) did not reach the Centrifuge peer`);
}

// The host signs off at the end: its presence and host session are withdrawn.
const presence = Object.values(state.presence?.[projectId] ?? {});
if (presence.length > 0) {
  problems.push(`${presence.length} presence entr(ies) left behind in the project`);
}
const sessions = Object.keys(state.hosts?.sessions ?? {});
if (sessions.length > 0) {
  problems.push(`${sessions.length} host session(s) left behind`);
}
if (callsPath) {
  const calls = JSON.parse(readFileSync(callsPath, "utf8"));
  const count = (method) => calls.filter((call) => call.method === method).length;
  const announced = [
    ["zizeva.hosts.v1.HostCommandService/UpdateHostSession", "the host session was never announced"],
    ["zizeva.projects.v1.PresenceService/UpdatePresence", "the presence was never announced"],
    ["zizeva.projects.v1.PresenceService/ClearPresence", "the presence was never withdrawn"],
    ["zizeva.hosts.v1.HostCommandService/ClearHostSession", "the host session was never withdrawn"],
  ];
  console.log(`  host session: ${count(announced[0][0])} update(s), ${count(announced[3][0])} clear(s); presence: ${count(announced[1][0])} update(s), ${count(announced[2][0])} clear(s)`);
  for (const [method, problem] of announced) {
    if (count(method) === 0) {
      problems.push(problem);
    }
  }
}

if (problems.length > 0) {
  for (const problem of problems) {
    console.error(`demo check: ${problem}`);
  }
  process.exit(1);
}
console.log(`Dev service holds all ${sequence.markers.length} markers with their stills`);
