// Prints what the dev service holds after the demo and checks it against the sequence the host synced:
//
//   node demo-check.mjs [--pictures <dir>] [--report <host report>] <dev service state.json> <sequence.json> <blob dir>
//                       [<calls.json> [<sent.json>]]
//
// Every marker of the sequence must be bound to a scene of the linked sequence's project, with a ready
// still resource whose bytes are in the blob folder and match the recorded size and SHA-256, as must those of
// every other pass of its scene; with the host's pictures folder, each of those passes must be among the
// pictures (same SHA-256) and the folder must hold a contact sheet PNG; every realtime
// publication must have reached the Centrifuge peer; the host's presence and host session must have been
// announced (the calls the dev service received, when given) and must be gone after it signed off. With the
// host commands demo-commands.mjs sent (sent.json), each command must have the result its arguments call for,
// reported once (a marker added in a span the service takes); the command delivered again and the one for
// another session none of their own. With the host's report, its lines must come in the order of the steps
// docs/host.md lists for the demo, and docs/host.md must list them in that order. Exits 1 with the reasons when
// anything is missing, else 3 when the service did not take the span of some markers (it names them), else 0.
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";

const args = process.argv.slice(2);
const picturesAt = args.indexOf("--pictures");
const picturesDir = picturesAt >= 0 ? args.splice(picturesAt, 2)[1] : undefined;
const reportAt = args.indexOf("--report");
const reportPath = reportAt >= 0 ? args.splice(reportAt, 2)[1] : undefined;
const [statePath, sequencePath, blobDir, callsPath, sentPath] = args;
if (!statePath || !sequencePath || !blobDir) {
  console.error("usage: demo-check.mjs <state.json> <sequence.json> <blob dir>");
  process.exit(2);
}
const state = JSON.parse(readFileSync(statePath, "utf8"));
const sequence = JSON.parse(readFileSync(sequencePath, "utf8"));
const problems = [];
// The map a new editor session has open, where the host plays a sequence whose file names no level.
const untitledLevel = "/Temp/Untitled_1";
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

// Whether a resource's bytes are in the blob folder with its recorded size and SHA-256.
function storedBytes(resource) {
  const file = path.join(blobDir, resource.id);
  if (!existsSync(file)) {
    return "missing";
  }
  const bytes = readFileSync(file);
  const sha256 = createHash("sha256").update(bytes).digest("hex");
  return bytes.length === resource.size && sha256 === resource.sha256 ? "stored" : "differs";
}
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
  const onDisk = storedBytes(still);
  console.log(`  marker "${marker.name}": scene ${scene.id}, span ${scene.binding.spanStatus}, still ${still.filename} ${still.contentType} ${still.size} bytes sha256 ${still.sha256} (${still.status}, ${onDisk})`);
  if (still.status !== "ready") {
    problems.push(`the still of "${marker.name}" is ${still.status}, not ready`);
  }
  if (onDisk !== "stored") {
    problems.push(`the still bytes of "${marker.name}" are ${onDisk}`);
  }
  // Each still carries every pass the frame capture took; each pass is stored as uploaded.
  const passes = Object.entries(scene.binding.passes ?? {});
  console.log(`    passes: ${passes.map(([pass]) => pass).join(", ") || "none"}`);
  for (const [pass, resourceId] of passes) {
    const resource = resources[resourceId];
    const passOnDisk = resource ? storedBytes(resource) : "missing";
    if (!resource || resource.status !== "ready" || passOnDisk !== "stored") {
      problems.push(`the ${pass} pass of "${marker.name}" is ${resource ? `${resource.status}, ${passOnDisk}` : "not a resource"}`);
    }
  }
}

// The pictures the host kept are the passes it captured and uploaded: every pass of every scene is among them.
if (picturesDir) {
  const names = existsSync(picturesDir) ? readdirSync(picturesDir).filter((name) => !name.startsWith(".")) : [];
  const sheet = path.join(picturesDir, "contact-sheet.png");
  const pictures = names.filter((name) => name !== "contact-sheet.png");
  const hashes = new Set(pictures.map((name) => createHash("sha256").update(readFileSync(path.join(picturesDir, name))).digest("hex")));
  let stored = 0;
  let kept = 0;
  for (const scene of scenes) {
    for (const [pass, resourceId] of Object.entries(scene.binding?.passes ?? {})) {
      const resource = resources[resourceId];
      stored += 1;
      if (resource && hashes.has(resource.sha256)) {
        kept += 1;
      } else {
        problems.push(`the ${pass} pass of scene ${scene.id} (${resource?.sha256 ?? "no resource"}) is not among the pictures in ${picturesDir}`);
      }
    }
  }
  const isPng = existsSync(sheet) && readFileSync(sheet).subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  console.log(`  pictures: ${pictures.length} file(s) in ${picturesDir}, ${kept} of the ${stored} stored pass(es) among them; contact sheet ${isPng ? "written" : "missing"}`);
  if (!isPng && (pictures.length > 0 || stored > 0)) {
    problems.push(`no contact sheet PNG at ${sheet}`);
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

if (sentPath) {
  checkCommands(JSON.parse(readFileSync(sentPath, "utf8")));
}
if (reportPath) {
  checkReportOrder(readFileSync(reportPath, "utf8").split("\n"));
}

// The steps of the demo as docs/host.md lists them, each named there by its phrase, with the report lines that
// belong to it, in the order the host prints them. The stills the link's sync captures come on while the host
// session is announced and the lease taken, and a command may capture stills too: the steps "during" names.
// A realtime event line may come anywhere.
function checkReportOrder(lines) {
  const steps = [
    { phrase: "the editor module loaded", line: /^Editor module \S+ loaded/ },
    { phrase: "signed in with the API key", line: /^(Signing in with an API key|Signed in )/ },
    { phrase: "the project found or created", line: /^(Project (created|found)|Realtime: (connected; subscribed|the plugin's channel))/ },
    { phrase: "the level sequence built and opened", line: /^(Opened the level sequence|Linked )/ },
    { phrase: "each still the frame capture took", line: /^  (still|key) (not )?captured: /, during: ["the host session and presence announced", "the commands the service sent"] },
    { phrase: "the host session and presence announced", line: /^(Host session \S+ announced|Edit lease |Syncing \d+ marker)/ },
    { phrase: "the markers synced", line: /^(Markers synced|The service's view|  scene )/ },
    { phrase: "the commands the service sent", line: /^(Realtime events received|Host commands)/ },
  ];
  const found = [];
  // docs/host.md names the steps in this order in its list of what the demo prints.
  const docs = readFileSync(new URL("../../docs/host.md", import.meta.url), "utf8");
  const list = /^## The demo\n[\s\S]*?\n(1\. [\s\S]*?)\n\n/m.exec(docs)?.[1] ?? "";
  const items = list.split(/\n(?=\d+\. )/).map((item) => item.replace(/\s+/g, " "));
  const placeInDocs = steps.map((step) => items.findIndex((item) => item.includes(step.phrase)));
  steps.forEach((step, index) => {
    if (placeInDocs[index] < 0) {
      found.push(`docs/host.md lists no step "${step.phrase}" of the demo's report`);
    } else if (index > 0 && placeInDocs[index] <= placeInDocs[index - 1]) {
      found.push(`docs/host.md lists "${step.phrase}" (item ${placeInDocs[index] + 1}) before "${steps[index - 1].phrase}" (item ${placeInDocs[index - 1] + 1}), which the report prints first`);
    }
  });
  // The report: a step's line comes after the earlier steps began and before a later one began, unless that later
  // step is one it goes on during; each step shows (the stills of a sequence with markers only).
  // One problem per step, naming its first line out of place.
  let reached = -1;
  const seen = new Set();
  const late = new Map();
  for (const [number, text] of lines.entries()) {
    const index = text.startsWith("Realtime event on ") ? -1 : steps.findIndex((step) => step.line.test(text));
    if (index < 0) {
      continue;
    }
    seen.add(index);
    if (index < reached && !(steps[index].during ?? []).includes(steps[reached].phrase)) {
      const first = late.get(index) ?? { number, text, after: steps[reached].phrase, more: -1 };
      first.more += 1;
      late.set(index, first);
    }
    reached = Math.max(reached, index);
  }
  for (const [index, first] of late) {
    const shown = first.text.length > 100 ? `${first.text.slice(0, 97)}...` : first.text;
    found.push(`the report's line ${first.number + 1} ("${shown}") of "${steps[index].phrase}" comes after "${first.after}" began${first.more > 0 ? ` (and ${first.more} more line(s) of that step)` : ""}`);
  }
  steps.forEach((step, index) => {
    if (!seen.has(index) && (!step.during || sequence.markers.length > 0)) {
      found.push(`the report has no line of "${step.phrase}"`);
    }
  });
  console.log(`  report: ${lines.filter(Boolean).length} line(s), ${found.length === 0 ? "in the order of the steps docs/host.md lists" : "not in the order of the steps docs/host.md lists (see below)"}`);
  problems.push(...found);
}

// The command script's results, as the dev service received them from the host.
function checkCommands(sent) {
  const results = state.hosts?.results ?? {};
  const markers = sequence.markers;
  const markerOf = (id) => markers.find((marker) => same(marker.id, id));
  const nameOf = (id) => markerOf(id)?.name ?? id;
  const ids = (list) => (Array.isArray(list) ? list.map((id) => String(id).toLowerCase()) : []);
  const resourceProblem = (id, what, kind) => {
    const resource = resources[id];
    if (!resource) {
      return `${what}: no resource ${id || "(none named)"}`;
    }
    if (resource.status !== "ready") {
      return `${what}: resource ${id} is ${resource.status}, not ready`;
    }
    const onDisk = storedBytes(resource);
    if (onDisk !== "stored") {
      return `${what}: the bytes of resource ${id} are ${onDisk}`;
    }
    if (kind && resource.metadata?.kind !== kind) {
      return `${what}: resource ${id} has metadata kind ${JSON.stringify(resource.metadata?.kind)}, not "${kind}"`;
    }
    console.log(`    ${what}: ${resource.filename} ${resource.size} bytes sha256 ${resource.sha256} (stored)`);
    return null;
  };
  const addedFrames = [];
  const sceneOf = (markerId) => scenes.find((scene) => same(scene.binding?.markerId, markerId));
  // What each command of the script must have answered; a problem text, or null when it did.
  const expectations = {
    "sequence.seek": (result, command) => {
      const start = markerOf(command.args.marker_id)?.start;
      return result.ok && result.result?.frame === start ? null : `the seek answered frame ${result.result?.frame}, not ${start}`;
    },
    "marker.add": (result, command) => {
      if (command.args.frame !== undefined) {
        return result.ok || result.errorCode !== "INVALID_ARGS" ? `a marker at frame ${command.args.frame} answered ${result.errorCode || "ok"}, not INVALID_ARGS` : null;
      }
      const markerId = result.result?.marker_id;
      if (!result.ok || !markerId) {
        return "the added marker has no id";
      }
      const scene = sceneOf(markerId);
      if (!scene) {
        return `the added marker ${markerId} has no scene on the dev service`;
      }
      console.log(`    added marker ${markerId}: scene ${scene.id} at tick ${scene.binding.markerFrame}, span ${scene.binding.spanStatus}`);
      addedFrames.push(Number(scene.binding.markerFrame));
      // The demo places its marker where the spans it makes are ones the service takes.
      return scene.binding.spanStatus === "ok" ? null : `the added marker's span is ${scene.binding.spanStatus}, not ok`;
    },
    "key.set_still": (result) => (result.ok && result.result?.changed === true ? null : "the key did not become a still"),
    "sequence.capture": (result, command) => {
      const [markerId] = command.args.marker_ids;
      if (!result.ok || !ids(result.result?.captured_marker_ids).includes(markerId.toLowerCase())) {
        return `the capture did not capture "${nameOf(markerId)}"`;
      }
      const depth = sceneOf(markerId)?.binding?.passes?.depth;
      return resourceProblem(depth, `depth pass of "${nameOf(markerId)}"`);
    },
    "viewport.capture": (result) => (result.ok ? resourceProblem(result.result?.resource_id, "viewport capture", "viewport") : "the viewport capture failed"),
    "actor.select": (result) => (result.errorCode === "ACTOR_NOT_FOUND" ? null : `the actor selection answered ${result.errorCode || "ok"}, not ACTOR_NOT_FOUND`),
    "scene.render": (result) => (result.errorCode === "UNSUPPORTED_COMMAND" ? null : `scene.render answered ${result.errorCode || "ok"}, not UNSUPPORTED_COMMAND`),
  };
  console.log(`  host commands: ${sent.commands.length} sent to session ${sent.sessionId}`);
  for (const command of sent.commands) {
    const result = results[command.command_id];
    const label = `${command.name} ${command.command_id}`;
    if (command.otherSession) {
      console.log(`    ${label} (another session): ${result ? "answered" : "no result"}`);
      if (result) {
        problems.push(`${label} for another session was answered`);
      }
      continue;
    }
    if (!result) {
      problems.push(`${label} has no result`);
      continue;
    }
    // A command delivered again is not run again: the service gets the result it had once more.
    const deliveries = sent.commands.filter((each) => each.command_id === command.command_id && !each.otherSession).length;
    if (command.repeat) {
      console.log(`    ${label} (delivered again): ${result.reports} report(s)`);
      if (result.reports !== deliveries) {
        problems.push(`${label} delivered ${deliveries} times was reported ${result.reports} times`);
      }
      continue;
    }
    console.log(`    ${label}: ${result.ok ? `ok ${JSON.stringify(result.result ?? {})}` : `${result.errorCode}: ${result.error}`}`);
    if (result.reports !== deliveries) {
      problems.push(`${label} was reported ${result.reports} times`);
    }
    const problem = expectations[command.name]?.(result, command) ?? null;
    if (problem) {
      problems.push(`${label}: ${problem}`);
    }
  }
  // No command loaded another level: the host announced only the level it opened for the sequence, the file's
  // "level", else the editor's untitled map (docs/host.md, "The sequence file").
  const opened = sequence.level || untitledLevel;
  const levels = state.hosts?.levels ?? [];
  console.log(`    levels the host announced: ${levels.join(", ") || "(none)"}`);
  if (levels.some((level) => !same(level, opened))) {
    problems.push(`the host announced another level than ${opened}: ${levels.join(", ")}`);
  }
  // Nothing landed at the huge frame: every marker of the linked sequence lies within its spans or is one the
  // script added.
  const lastEnd = Math.max(0, ...markers.map((marker) => marker.end), ...addedFrames);
  const beyond = scenes.filter((scene) => !(Number(scene.binding?.markerFrame) <= lastEnd));
  if (beyond.length > 0) {
    problems.push(`${beyond.length} scene(s) bound to markers beyond the sequence's end (tick ${lastEnd})`);
  }
}

if (problems.length > 0) {
  for (const problem of problems) {
    console.error(`demo check: ${problem}`);
  }
  process.exit(1);
}
console.log(`Dev service holds all ${sequence.markers.length} markers with their stills`);
// Every scene of the linked sequence holds a marker, those the commands added included; the service took the
// span of each, or the host must say it did not.
const notTaken = scenes.filter((scene) => scene.binding && scene.binding.spanStatus !== "ok");
if (notTaken.length > 0) {
  const named = notTaken.map((scene) => `"${sequence.markers.find((marker) => same(marker.id, scene.binding.markerId))?.name ?? scene.name}" (${scene.binding.spanStatus})`);
  console.log(`Dev service did not take the span of ${notTaken.length} marker(s): ${named.join(", ")}`);
  process.exit(3);
}
