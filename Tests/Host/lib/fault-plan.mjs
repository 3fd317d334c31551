// What the fault search does for one seed, drawn from the seed alone: the sequence the host links, the faults the dev
// service, its upload store and the front before it are set to, the stop signals, and the runs (a state folder or not, a
// second run into another project at the same time, the next run with the same state folder). The same seed draws the
// same plan on every machine; only the timing of the machine differs between replays.
//
// The draws come in versions (drawsVersions): a seed names one plan only together with the version of the draws it was
// drawn by, so a seed that found a fault keeps its plan when later versions draw otherwise. Version 1 kept its holds and
// late answers within 35 s and its spells within 30 s; version 2 draws them up to and past every bound below. Neither
// holds a call for ever or keeps the line away for good: that is no fault of the run's.

import { frontPage } from "../../Peers/lib/dev/front.mjs";

// The bounds docs/host.md gives a run, in seconds, which the draws set holds, late answers and spells against.
export const assumedBounds = {
  // The editor exit's wait for the sign-off's clears, and the sign-off's wait for the announces and claims on their way.
  exitWait: 2,
  signOffWait: 5,
  // The client's deadline of a call.
  callDeadline: 30,
  // A finalisation lands within this of its last send or not at all; a release waits it out before it deletes.
  finalisationLands: 60,
  // The limit of the steps that wait on the service (the sign-in, the user, the project, the link, the announce ...), and
  // the sync's time in which nothing moved.
  stepLimit: 60,
  syncStill: 120,
  // The longest hold, late answer, spell or break drawn: past the longest of the bounds a call meets.
  longestHold: 75,
  longestSpell: 75,
  // A second stop signal within this of the first is the same stop.
  sameStop: 0.25,
};

// The versions of the draws, and the one a seed is drawn by unless told.
export const drawsVersions = [1, 2, 3];
export const latestDraws = 3;

// A small, fast generator (mulberry32) seeded through splitmix32, so that neighbouring seeds draw apart.
export function randomOf(seed) {
  let state = Number(seed) >>> 0;
  state = (state + 0x9e3779b9) >>> 0;
  state = Math.imul(state ^ (state >>> 16), 0x85ebca6b) >>> 0;
  state = Math.imul(state ^ (state >>> 13), 0xc2b2ae35) >>> 0;
  state = (state ^ (state >>> 16)) >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const random = {
    next,
    chance: (p) => next() < p,
    int: (low, high) => low + Math.floor(next() * (high - low + 1)),
    ms: (lowSeconds, highSeconds) => Math.round((lowSeconds + next() * (highSeconds - lowSeconds)) * 1000),
    pick: (items) => items[Math.floor(next() * items.length)],
    // items: [[weight, value], ...]
    weighted: (items) => {
      const total = items.reduce((sum, [weight]) => sum + weight, 0);
      let at = next() * total;
      for (const [weight, value] of items) {
        at -= weight;
        if (at < 0) {
          return value;
        }
      }
      return items[items.length - 1][1];
    },
    hex: (digits) => Array.from({ length: digits }, () => "0123456789ABCDEF"[Math.floor(next() * 16)]).join(""),
  };
  random.guid = () => `${random.hex(8)}-${random.hex(4)}-4${random.hex(3)}-8${random.hex(3)}-${random.hex(12)}`;
  return random;
}

const RESOURCES = "zizeva.resources.v1.ResourcesService";
const SYNC = "zizeva.unreal.v1.SequencerSyncService";
const PRESENCE = "zizeva.projects.v1.PresenceService";
const HOSTS = "zizeva.hosts.v1.HostCommandService";
const PROJECTS = "zizeva.projects.v1.ProjectsService";

// The call kinds, by the methods that carry them, with how many calls of each a run makes at least (the index of a
// call a fault is drawn at stays below it, so that most drawn faults meet a call).
export const methods = {
  CreateUploads: { name: `${RESOURCES}/CreateUploads`, calls: 2 },
  FinalizeUploads: { name: `${RESOURCES}/FinalizeUploads`, calls: 2 },
  GetResource: { name: `${RESOURCES}/GetResource`, calls: 1 },
  DeleteResource: { name: `${RESOURCES}/DeleteResource`, calls: 1 },
  SyncMarkers: { name: `${SYNC}/SyncMarkers`, calls: 3 },
  GetLinkState: { name: `${SYNC}/GetLinkState`, calls: 1 },
  LinkProject: { name: `${SYNC}/LinkProject`, calls: 1 },
  UpdatePresence: { name: `${PRESENCE}/UpdatePresence`, calls: 1 },
  UpdateHostSession: { name: `${HOSTS}/UpdateHostSession`, calls: 2 },
  ClaimSequence: { name: `${SYNC}/ClaimSequence`, calls: 1 },
  ClearPresence: { name: `${PRESENCE}/ClearPresence`, calls: 1 },
  ClearHostSession: { name: `${HOSTS}/ClearHostSession`, calls: 1 },
  ReleaseSequence: { name: `${SYNC}/ReleaseSequence`, calls: 1 },
  RealtimeToken: { name: "zizeva.auth.v1.AuthService/RealtimeToken", calls: 1 },
  CreateProject: { name: `${PROJECTS}/CreateProject`, calls: 1 },
  ListProjects: { name: `${PROJECTS}/ListProjects`, calls: 1 },
};

// Every method a fault may be drawn at, by name: those above, and the user step's GetMe (drawn from version 3 on).
export const callNames = { ...Object.fromEntries(Object.entries(methods).map(([kind, method]) => [kind, method.name])), GetMe: "zizeva.users.v1.UsersService/GetMe" };

// How often the session signs in again for a call refused for its token before it takes the service to refuse the sign-in
// (docs/host.md), and how long a spell of such refusals it rides out so: its backoff after the first, 0.25, 0.5, 1 s ...
export const signInsAgain = 5;
export const refusalRiddenOutMs = 2500;

// The calls of the uploads and their releases, of the announces and the lease, and of the clears.
const uploadCalls = ["CreateUploads", "FinalizeUploads", "GetResource", "DeleteResource"];
const announceCalls = ["UpdatePresence", "UpdateHostSession", "ClaimSequence"];
const clearCalls = ["ClearPresence", "ClearHostSession", "ReleaseSequence"];
const everyCall = Object.keys(methods);

// The sequence: a few to a few hundred markers of 3 to 10 s (now and then one the service does not take), some of them
// twins of an earlier one (the same camera, span and keys), whose stills are byte-identical. With spansKeepKeys (the draws
// after version 1), the marker whose span the service does not take is no twin, so that its keys lie in its span: version
// 1 drew such a marker with its twin's keys now and then, past its end, and the host refused the sequence.
function drawSequence(random, { spansKeepKeys = false } = {}) {
  const count = random.weighted([[40, () => random.int(1, 5)], [30, () => random.int(6, 20)], [20, () => random.int(21, 80)], [10, () => random.int(81, 300)]])();
  const ticksPerSecond = 24000;
  const markers = [];
  let start = 0;
  // Now and then one marker's span is one the service does not take (the run then ends INCOMPLETE).
  const untaken = random.chance(0.08) ? random.int(0, count - 1) : -1;
  const pose = () => [random.int(-1200, -300), random.int(-400, 400), random.int(100, 500)];
  const angle = () => [random.int(-20, 5), random.int(-40, 40), 0];
  for (let index = 0; index < count; index++) {
    const drawnTwin = markers.length > 0 && random.chance(0.3) ? random.pick(markers) : null;
    const twin = spansKeepKeys && index === untaken ? null : drawnTwin;
    const seconds = index === untaken ? random.pick([1, 2, 12]) : twin ? (twin.end - twin.start) / ticksPerSecond : random.int(3, 10);
    const length = seconds * ticksPerSecond;
    let camera;
    let keyOffsets;
    if (twin) {
      camera = { ...twin.camera, name: `Cam_${index}` };
      keyOffsets = twin.keys.map((key) => ({ offset: key.frame - twin.start, still: key.still }));
    } else {
      const location = pose();
      const still = random.chance(0.5);
      camera = {
        name: `Cam_${index}`,
        focalLength: random.pick([18, 24, 35, 50, 85]),
        location,
        rotation: angle(),
        ...(still ? {} : { endLocation: pose(), endRotation: angle() }),
      };
      if (still) {
        camera.endLocation = camera.location;
        camera.endRotation = camera.rotation;
      }
      const keyCount = Math.min(seconds, random.weighted([[50, 0], [35, 1], [15, 2]]));
      const offsets = new Set();
      while (offsets.size < keyCount) {
        offsets.add(random.int(0, seconds - 1) * ticksPerSecond);
      }
      const stillAt = keyCount > 0 ? random.int(0, keyCount - 1) : -1;
      keyOffsets = [...offsets].sort((a, b) => a - b).map((offset, at) => ({ offset, still: at === stillAt }));
    }
    markers.push({
      id: random.guid(),
      name: `Marker ${index + 1}${twin ? ` (as ${twin.name})` : ""}`,
      start,
      end: start + length,
      keys: keyOffsets.map(({ offset, still }) => ({ id: random.guid(), frame: start + offset, still })),
      camera,
      twinOf: twin?.name,
    });
    start += length;
  }
  const width = random.int(32, 160);
  return {
    name: "Fault_Search_Seq",
    path: "/Game/FaultSearch/Fault_Search_Seq.Fault_Search_Seq",
    guid: random.guid(),
    tickResolution: `${ticksPerSecond}/1`,
    displayRate: "24/1",
    still: { width, height: Math.max(16, Math.round((width * 9) / 16)) },
    markers,
  };
}

// The lengths each version of the draws gives its faults, in milliseconds. Version 1 kept holds and late answers within
// 35 s (past the client's deadline, within the finalisation's 60 s) and spells and breaks within 30 s; each draw here
// takes the generator's numbers in the order it always did, so that version 1's seeds keep their plans.
const firstReach = {
  spellMs: (random) => random.pick([1000, 4000, random.ms(1, 30), 30000]),
  holdMs: (random) => random.weighted([[55, random.ms(0.2, 8)], [25, random.ms(8, assumedBounds.callDeadline - 1)], [20, random.ms(assumedBounds.callDeadline, 35)]]),
  lateMs: (random) => firstReach.holdMs(random),
  breakMs: (random) => random.weighted([[40, random.ms(0.5, 3)], [35, random.ms(3, 12)], [25, random.ms(12, 30)]]),
  windowMs: (random) => random.ms(1, 30),
  finalizeHoldMs: (random) => (random.chance(0.4) ? random.ms(assumedBounds.callDeadline, 35) : random.ms(1, 10)),
};

// Version 2: on both sides of every bound a call meets (the exit's 2 s, the sign-off's 5 s, the client's 30 s, the
// finalisation's and the steps' 60 s), and past the longest of them. A finalisation is held within its 60 s only: one the
// service carries out later than that is one the docs say may lose a picture, not a fault of the run's.
const nearBound = (random) => {
  const bound = random.pick([assumedBounds.exitWait, assumedBounds.signOffWait, assumedBounds.callDeadline, assumedBounds.finalisationLands]);
  return random.ms(bound * 0.75, bound * 1.25);
};
const secondReach = {
  spellMs: (random) => random.weighted([[25, () => random.ms(1, 4)], [40, () => nearBound(random)], [35, () => random.ms(4, assumedBounds.longestSpell)]])(),
  holdMs: (random, method) => {
    const ms = random.weighted([[40, () => random.ms(0.2, 8)], [35, () => nearBound(random)], [25, () => random.ms(8, assumedBounds.longestHold)]])();
    return method === "FinalizeUploads" ? Math.min(ms, (assumedBounds.finalisationLands - 2) * 1000) : ms;
  },
  lateMs: (random) => random.weighted([[40, () => random.ms(0.2, 8)], [35, () => nearBound(random)], [25, () => random.ms(8, assumedBounds.longestHold)]])(),
  breakMs: (random) => random.weighted([[40, () => random.ms(0.5, 3)], [30, () => random.ms(3, 12)], [30, () => secondReach.spellMs(random)]])(),
  windowMs: (random) => secondReach.spellMs(random),
  // Past the client's deadline: most of them just past it, where the run's retry meets the finalisation landing, the rest
  // up to the finalisation's bound.
  finalizeHoldMs: (random) => (random.chance(0.5)
    ? random.weighted([[60, () => random.ms(assumedBounds.callDeadline, assumedBounds.callDeadline + 6)], [40, () => random.ms(assumedBounds.callDeadline + 6, assumedBounds.finalisationLands - 2)]])()
    : random.ms(1, 10)),
};

// How a scripted fault takes its calls: the call at an index (after that many others of its method), a few in a row, or
// a spell of time from that call on.
function drawTake(random, method, reach) {
  const skip = random.int(0, Math.max(0, methods[method].calls - 1));
  if (reach === firstReach) {
    return random.weighted([
      [45, { skip, times: 1 }],
      [20, { skip, times: random.int(2, 6) }],
      [35, { skip, forMs: reach.spellMs(random) }],
    ]);
  }
  return random.weighted([[35, () => ({ skip, times: 1 })], [15, () => ({ skip, times: random.int(2, 6) })], [50, () => ({ skip, forMs: reach.spellMs(random) })]])();
}
const describeTake = (take) => (take.forMs ? `for ${(take.forMs / 1000).toFixed(1)} s` : take.times === 1 ? "once" : `${take.times} times`) + (take.skip ? ` after ${take.skip} call(s)` : "");

// A hold (carried out late), a late answer (carried out at once, answered late), or an error of the service's own.
function drawServiceFault(random, method, flavour, reach) {
  const take = drawTake(random, method, reach);
  const kind = flavour ?? random.weighted([[30, "hold"], [20, "late"], [40, "error"], ...(method === "FinalizeUploads" || method === "CreateUploads" ? [[15, "item"]] : [])]);
  if (kind === "hold") {
    const holdMs = reach.holdMs(random, method);
    return { kind: "service", method, script: { holdMs, ...take }, text: `${method} held ${(holdMs / 1000).toFixed(1)} s ${describeTake(take)}` };
  }
  if (kind === "late") {
    const answerDelayMs = reach.lateMs(random);
    return { kind: "service", method, script: { answerDelayMs, ...take }, text: `${method} answered ${(answerDelayMs / 1000).toFixed(1)} s late ${describeTake(take)}` };
  }
  const code = random.weighted([[40, "resource_exhausted"], [35, "unavailable"], [25, "internal"]]);
  if (kind === "item") {
    const itemError = { code, message: `item ${code} (fault search)`, item: random.int(0, 3), count: random.int(1, 4) };
    return { kind: "service", method, script: { itemError, ...take }, text: `${method} items ${itemError.item}-${itemError.item + itemError.count - 1} ${code} ${describeTake(take)}` };
  }
  return { kind: "service", method, script: { fail: { code, message: `${code} (fault search)` }, ...take }, text: `${method} ${code} ${describeTake(take)}` };
}

// A spell in which the service says it is too busy for a call of the sync's (its own resource_exhausted or unavailable),
// while it answers the others.
function drawBusySpell(random, reach) {
  const method = random.pick(["CreateUploads", "FinalizeUploads", "SyncMarkers"]);
  const code = random.pick(["resource_exhausted", "unavailable"]);
  const skip = random.int(0, Math.max(0, methods[method].calls - 1));
  const forMs = reach.spellMs(random);
  return { kind: "service", method, script: { fail: { code, message: `${code} (fault search)` }, skip, forMs }, text: `${method} ${code} ${describeTake({ skip, forMs })}` };
}

// A break in the line at a call: its connections refused, black-holed, or cut after the request went.
function drawLineFault(random, method, reach) {
  const index = random.int(0, Math.max(0, methods[method].calls - 1));
  const how = random.weighted([[35, "refuse"], [25, "blackhole"], [40, "cut"]]);
  const when = random.pick(["request", "answer"]);
  const afterMs = when === "request" ? random.weighted([[60, 0], [40, random.int(50, 1500)]]) : 0;
  const ms = reach.breakMs(random);
  return { kind: "line", method, index, how, when, afterMs, ms,
    text: `line ${how === "refuse" ? "refused" : how === "blackhole" ? "black-holed" : "cut"} ${(ms / 1000).toFixed(1)} s at ${method} #${index + 1}'s ${when === "request" ? `request${afterMs ? ` +${afterMs} ms` : ""}` : "answer"}` };
}

// A gateway's 502 or 504 to a method's calls (version 1): passed on and carried out, not passed on, or given up on after
// a while while the service carries the call out.
function drawGateway(random, method, reach) {
  const status = random.pick([502, 504]);
  const how = random.weighted([[45, "forwarded"], [25, "notForwarded"], [30, "gaveUp"]]);
  const skip = random.int(0, Math.max(0, methods[method].calls - 1));
  const count = random.weighted([[60, { times: random.int(1, 3) }], [40, { windowMs: reach.windowMs(random) }]]);
  const answer = { status, ...frontPage(status), skip, ...count,
    ...(how === "notForwarded" ? { notForwarded: true } : how === "gaveUp" ? { afterMs: random.ms(1, 15) } : {}) };
  return frontFault(method, answer, how);
}

// A front's own page to a method's calls, for a moment or a spell (version 2): a 502, 503 or 504 passed on and carried
// out, not passed on, or given up on after a while while the service carries the call out; a 429 of a front that sheds
// load, which passes nothing on. Its page is HTML, or JSON with a code of the front's own.
function drawFront(random, method, reach) {
  const status = random.weighted([[30, 503], [25, 502], [25, 504], [20, 429]]);
  const how = status === 429 ? "notForwarded" : random.weighted([[40, "forwarded"], [35, "notForwarded"], [25, "gaveUp"]]);
  const skip = random.int(0, Math.max(0, methods[method].calls - 1));
  const count = random.chance(0.4) ? { times: random.int(1, 3) } : { windowMs: reach.windowMs(random) };
  const page = frontPage(status, { json: random.chance(0.25) });
  const answer = { status, ...page, skip, ...count,
    ...(how === "notForwarded" ? { notForwarded: true } : how === "gaveUp" ? { afterMs: random.ms(0.5, assumedBounds.callDeadline - 1) } : {}) };
  return frontFault(method, answer, how);
}

function frontFault(method, answer, how) {
  const count = answer.times ? `${answer.times} call(s)` : `for ${(answer.windowMs / 1000).toFixed(1)} s`;
  const page = answer.contentType === "application/json" ? "a JSON page" : "a page";
  return { kind: "gateway", method, answer,
    text: `front ${answer.status} (${page}) to ${method} ${count}${answer.skip ? ` after ${answer.skip}` : ""}, ${how === "gaveUp" ? `giving up after ${(answer.afterMs / 1000).toFixed(1)} s` : how === "notForwarded" ? "not passed on" : "passed on"}` };
}

// The upload store's PUTs: an error, a front's 5xx, a dropped or cut connection, a hold, or a late answer.
function drawStoreFault(random, reach) {
  const how = random.weighted([[30, { status: random.pick([500, 503, 429]) }], [20, { status: random.pick([502, 504]) }], [15, { status: 200, drop: true }], [15, { status: 502, cut: true }],
    [12, { status: 200, delayMs: random.ms(1, 20) }], [8, { status: 200, answerDelayMs: random.ms(1, 20) }]]);
  const count = reach === firstReach ? random.weighted([[60, { times: random.int(1, 8) }], [40, { forMs: reach.windowMs(random) }]])
    : random.weighted([[50, () => ({ times: random.int(1, 8) })], [50, () => ({ forMs: reach.windowMs(random) })]])();
  const text = how.drop ? "dropped" : how.cut ? "cut short" : how.delayMs ? `held ${(how.delayMs / 1000).toFixed(1)} s` : how.answerDelayMs ? `stored and answered ${(how.answerDelayMs / 1000).toFixed(1)} s late`
    : `answered ${how.status}`;
  return { kind: "store", script: { ...how, ...count }, text: `upload PUTs ${text} ${count.times ? `${count.times} time(s)` : `for ${(count.forMs / 1000).toFixed(1)} s`}` };
}

// A stop: SIGINT or SIGTERM as a report line comes, as a call arrives, or at a time, and sometimes a second one.
function drawSignal(random, duringUploads) {
  const name = random.pick(["SIGINT", "SIGTERM"]);
  const at = random.weighted([
    [duringUploads ? 15 : 40, () => ({ line: random.pick(["Linked ", "Edit lease", "Syncing ", "  still captured", "Markers synced", "The service's view", "Host commands:"]), afterMs: random.int(0, 2000) })],
    [duringUploads ? 75 : 45, () => ({ call: random.pick(duringUploads ? ["FinalizeUploads", "FinalizeUploads", "CreateUploads", "DeleteResource", "GetResource"]
      : ["FinalizeUploads", "FinalizeUploads", "CreateUploads", "SyncMarkers", "DeleteResource", "GetResource", "UpdatePresence", "ClaimSequence", "ClearPresence"]), index: random.int(0, 1), afterMs: random.int(0, 3000) })],
    [10, () => ({ afterMs: random.ms(0.3, 8) })],
  ])();
  const second = random.weighted([[70, null], [12, { name, afterMs: random.int(0, 200) }], [18, { name: random.pick(["SIGINT", "SIGTERM"]), afterMs: random.ms(0.4, 6) }]]);
  return { name, at, second };
}
export function describeSignal(signal) {
  const { at, second } = signal;
  const where = at.line ? `as "${at.line.trim()}" is said` : at.call ? `at ${at.call} #${at.index + 1}` : "after the start";
  return `${signal.name} ${at.afterMs} ms ${where}${second ? `, then ${second.name} ${second.afterMs} ms later` : ""}`;
}

// The seed's plan, by the version of the draws given (latestDraws unless told).
export function planOf(seed, draws = latestDraws) {
  if (!drawsVersions.includes(draws)) {
    throw new Error(`no version ${draws} of the draws (there are ${drawsVersions.join(", ")})`);
  }
  const plan = draws === 1 ? firstPlanOf(seed) : draws === 2 ? secondPlanOf(seed) : thirdPlanOf(seed);
  return { ...plan, draws };
}

// Version 1. Each seed takes one or two themes, so that faults that meet each other are drawn together often enough: a
// slow service (late and held calls, slow deletions), a busy one (its own errors), a broken line, a broken upload store,
// stops.
function firstPlanOf(seed) {
  const reach = firstReach;
  const random = randomOf(seed);
  const sequence = drawSequence(random);
  const faults = [];
  const themes = new Set([random.weighted([[30, "slow"], [25, "busy"], [25, "line"], [10, "store"], [10, "mixed"]])]);
  if (random.chance(0.35)) {
    themes.add(random.pick(["slow", "busy", "line", "store"]));
  }
  if (themes.has("slow")) {
    drawSlow(random, reach, faults);
  }
  if (themes.has("busy")) {
    drawBusy(random, reach, faults);
  }
  if (themes.has("line")) {
    const count = random.int(1, 2);
    for (let index = 0; index < count; index++) {
      const method = random.pick([...uploadCalls, ...uploadCalls, ...announceCalls, ...clearCalls, "SyncMarkers", "SyncMarkers", "CreateProject", "LinkProject"]);
      faults.push(random.chance(0.7) ? drawLineFault(random, method, reach) : drawGateway(random, method, reach));
    }
    if (random.chance(0.15)) {
      const ms = random.ms(0.5, 10);
      faults.push({ kind: "realtime", afterMs: random.ms(0.5, 6), ms, text: `realtime line cut ${(ms / 1000).toFixed(1)} s` });
    }
  }
  if (themes.has("store")) {
    faults.push(drawStoreFault(random, reach));
    if (random.chance(0.3)) {
      faults.push(drawStoreFault(random, reach));
    }
  }
  if (themes.has("mixed")) {
    const count = random.int(1, 4);
    for (let index = 0; index < count; index++) {
      const method = random.pick(everyCall);
      faults.push(random.weighted([[50, () => drawServiceFault(random, method, undefined, reach)], [30, () => drawLineFault(random, method, reach)], [20, () => drawGateway(random, method, reach)]])());
    }
  }
  // A slow service meets stops during the uploads and a second run of the same pictures more often.
  const slow = themes.has("slow");
  const signal = random.chance(slow ? 0.5 : 0.4) ? drawSignal(random, slow) : null;
  const stateDir = random.chance(0.6);
  const second = random.chance(slow ? 0.5 : 0.2)
    ? { stateDir: random.chance(0.5), at: random.weighted([[slow ? 40 : 50, { afterMs: random.ms(0, 5) }], [slow ? 60 : 50, { call: "FinalizeUploads", index: 0, afterMs: random.ms(2, 7) }]]) }
    : null;
  const commandWait = random.weighted([[80, 0], [20, random.int(1, 3)]]);
  const timeout = random.pick([60, 90, 120]);
  return { seed, themes: [...themes], sequence, faults, signal, stateDir, second, next: stateDir, commandWait, timeout };
}

// A slow service: the calls of the uploads and their releases take their time, one way or the other, and a finalisation
// may be held past the client's deadline.
function drawSlow(random, reach, faults) {
  if (random.chance(0.8)) {
    const holdMs = reach.finalizeHoldMs(random);
    const take = random.weighted([[60, { skip: random.int(0, 1), times: 1 }], [25, { skip: 0, times: random.int(2, 4) }], [15, { skip: 0, forMs: random.ms(1, 10) }]]);
    faults.push({ kind: "service", method: "FinalizeUploads", script: { holdMs, ...take }, text: `FinalizeUploads held ${(holdMs / 1000).toFixed(1)} s ${describeTake(take)}` });
  }
  if (random.chance(0.8)) {
    const holdMs = random.weighted([[35, random.ms(0.3, 2)], [35, random.ms(2, 6)], [30, random.ms(6, 10)]]);
    faults.push({ kind: "pace", method: "DeleteResource", pace: { holdMs }, text: `DeleteResource takes ${(holdMs / 1000).toFixed(1)} s` });
  }
  if (random.chance(0.7)) {
    const answerDelayMs = random.ms(0.5, 4);
    faults.push({ kind: "pace", method: "CreateUploads", pace: { answerDelayMs }, text: `CreateUploads answers ${(answerDelayMs / 1000).toFixed(1)} s after it is carried out` });
  }
  if (random.chance(0.3)) {
    const holdMs = random.ms(0.2, 3);
    faults.push({ kind: "pace", method: "GetResource", pace: { holdMs }, text: `GetResource takes ${(holdMs / 1000).toFixed(1)} s` });
  }
  if (random.chance(0.3)) {
    faults.push(drawServiceFault(random, random.pick([...announceCalls, ...clearCalls, "SyncMarkers"]), random.pick(["hold", "late"]), reach));
  }
}

// A busy service: its own errors, and batches whose items fail apart (some finalised, some not).
function drawBusy(random, reach, faults) {
  const count = random.int(1, 3);
  for (let index = 0; index < count; index++) {
    const method = random.pick([...uploadCalls, ...announceCalls, ...clearCalls, "SyncMarkers", "RealtimeToken", "GetLinkState"]);
    faults.push(drawServiceFault(random, method, random.weighted([[75, "error"], [25, method === "FinalizeUploads" || method === "CreateUploads" ? "item" : "error"]]), reach));
  }
  if (random.chance(0.35)) {
    faults.push(drawServiceFault(random, random.pick(["FinalizeUploads", "FinalizeUploads", "CreateUploads"]), "item", reach));
  }
}

// Version 2: the themes of version 1 and a front's own pages, every length drawn up to and past the bounds the docs
// give, and as many runs that outlive their releases' waits (a --command-wait past the finalisation's 60 s) as runs
// that end first. More, when given, draws after all of it (version 3), so that version 2's plans stay as they were.
function secondPlanOf(seed, more = null) {
  const reach = secondReach;
  const random = randomOf(seed);
  const sequence = drawSequence(random, { spansKeepKeys: true });
  const faults = [];
  const themes = new Set([random.weighted([[26, "slow"], [22, "busy"], [16, "line"], [20, "front"], [8, "store"], [8, "mixed"]])]);
  if (random.chance(0.35)) {
    themes.add(random.pick(["slow", "busy", "line", "front", "store"]));
  }
  if (themes.has("slow")) {
    drawSlow(random, reach, faults);
    // A call of the announces, the lease or the clears held or answered late about the sign-off's or the exit's wait.
    if (random.chance(0.4)) {
      const method = random.pick([...announceCalls, ...clearCalls]);
      const ms = nearBound(random);
      const late = random.chance(0.5);
      const take = drawTake(random, method, reach);
      faults.push({ kind: "service", method, script: { [late ? "answerDelayMs" : "holdMs"]: ms, ...take },
        text: `${method} ${late ? "answered" : "held"} ${(ms / 1000).toFixed(1)} s${late ? " late" : ""} ${describeTake(take)}` });
    }
  }
  if (themes.has("busy")) {
    drawBusy(random, reach, faults);
    if (random.chance(0.45)) {
      faults.push(drawBusySpell(random, reach));
    }
  }
  if (themes.has("line")) {
    const count = random.int(1, 2);
    for (let index = 0; index < count; index++) {
      const method = random.pick([...uploadCalls, ...uploadCalls, ...announceCalls, ...clearCalls, "SyncMarkers", "SyncMarkers", "CreateProject", "LinkProject"]);
      faults.push(random.chance(0.7) ? drawLineFault(random, method, reach) : drawFront(random, method, reach));
    }
    if (random.chance(0.15)) {
      const ms = random.ms(0.5, 10);
      faults.push({ kind: "realtime", afterMs: random.ms(0.5, 6), ms, text: `realtime line cut ${(ms / 1000).toFixed(1)} s` });
    }
  }
  if (themes.has("front")) {
    const count = random.int(1, 3);
    for (let index = 0; index < count; index++) {
      const method = random.weighted([[35, () => "FinalizeUploads"], [15, () => "CreateUploads"], [10, () => "SyncMarkers"], [40, () => random.pick(everyCall)]])();
      faults.push(drawFront(random, method, reach));
    }
  }
  if (themes.has("store")) {
    faults.push(drawStoreFault(random, reach));
    if (random.chance(0.3)) {
      faults.push(drawStoreFault(random, reach));
    }
  }
  if (themes.has("mixed")) {
    const count = random.int(1, 4);
    for (let index = 0; index < count; index++) {
      const method = random.pick(everyCall);
      faults.push(random.weighted([[45, () => drawServiceFault(random, method, undefined, reach)], [25, () => drawLineFault(random, method, reach)], [30, () => drawFront(random, method, reach)]])());
    }
  }
  const slow = themes.has("slow");
  // Half the runs end soon after their sync; the others wait for host commands past the finalisation's 60 s, so that the
  // releases' waits are over within the run.
  const commandWait = random.chance(0.5) ? random.int(0, 3) : random.int(assumedBounds.finalisationLands + 2, assumedBounds.finalisationLands + 20);
  const timeout = commandWait + random.pick([60, 90, 120]);
  const signal = random.chance(slow ? 0.5 : 0.4) ? drawSignal(random, slow) : null;
  if (signal?.at.line === "Host commands:" && commandWait > 3) {
    // Anywhere in a long wait for commands, the releases' waits among it.
    signal.at.afterMs = random.int(0, commandWait * 1000);
  }
  const stateDir = random.chance(0.6);
  const second = random.chance(slow ? 0.5 : 0.2)
    ? { stateDir: random.chance(0.5), at: random.weighted([[slow ? 40 : 50, () => ({ afterMs: random.ms(0, 5) })], [slow ? 60 : 50, () => ({ call: "FinalizeUploads", index: 0, afterMs: random.ms(2, 7) })]])() }
    : null;
  if (more?.(random, reach, faults)) {
    themes.add("signin");
  }
  return { seed, themes: [...themes], sequence, faults, signal, stateDir, second, next: stateDir, commandWait, timeout };
}

// Version 3: version 2's plan, and now and then a refusal of the run's sign-in drawn after it, on any call: the service's
// own unauthenticated (for a few calls, or a spell: a service whose clock stands behind the issuer's refuses a token just
// made), or a front's 401 or 403 page in its place (HTML, or JSON with a code of the front's own), passed on or not. True
// when it drew one.
function drawSignInRefusals(random, reach, faults) {
  if (!random.chance(0.4)) {
    return false;
  }
  const count = random.int(1, 2);
  for (let index = 0; index < count; index++) {
    const method = random.pick([...everyCall, "GetMe", "GetMe"]);
    const skip = random.int(0, method === "GetMe" ? 1 : Math.max(0, methods[method].calls - 1));
    const take = random.weighted([[40, () => ({ skip, times: random.int(1, 8) })], [60, () => ({ skip, forMs: reach.spellMs(random) })]])();
    if (random.chance(0.5)) {
      const script = { fail: { code: "unauthenticated", message: "token not valid yet (fault search)" }, ...take };
      faults.push({ kind: "service", method, script, text: `${method} unauthenticated ${describeTake(take)}` });
      continue;
    }
    const status = random.pick([401, 403]);
    const how = random.weighted([[60, "notForwarded"], [40, "forwarded"]]);
    const answer = { status, ...frontPage(status, { json: random.chance(0.3) }), skip, ...(take.times ? { times: take.times } : { windowMs: take.forMs }),
      ...(how === "notForwarded" ? { notForwarded: true } : {}) };
    faults.push(frontFault(method, answer, how));
  }
  return true;
}

function thirdPlanOf(seed) {
  return secondPlanOf(seed, drawSignInRefusals);
}

// The plan in one line: what the seed drew. ran, when given, says what became of the stop signal and the second run.
export function describePlan(plan, ran = {}) {
  const twins = plan.sequence.markers.filter((marker) => marker.twinOf).length;
  const second = plan.second ? `a second run ${plan.second.at.call ? `${(plan.second.at.afterMs / 1000).toFixed(1)} s after the first FinalizeUploads` : `${(plan.second.at.afterMs / 1000).toFixed(1)} s in`}${ran.second ? ` (${ran.second})` : ""}` : null;
  const runs = [plan.stateDir ? "state folder" : "no state folder", second, plan.next ? "then the next run" : null].filter(Boolean).join(", ");
  const faults = [...plan.faults.map((fault) => fault.text), ...(plan.signal ? [`${describeSignal(plan.signal)}${ran.signal ? ` (${ran.signal})` : ""}`] : [])];
  return `${plan.sequence.markers.length} marker(s)${twins ? ` (${twins} twin(s))` : ""}, ${plan.sequence.still.width}x${plan.sequence.still.height}; ${runs}; --timeout ${plan.timeout}${plan.commandWait ? ` --command-wait ${plan.commandWait}` : ""}; faults: ${faults.length ? faults.join("; ") : "none"}`;
}

// Whether the docs say a run rides the fault out (docs/host.md, "What a run does"): the service away or too busy (its own
// unavailable or resource_exhausted, a front's 429, 502, 503 or 504, no answer, a break in the line), a call held or
// answered late, the upload store away or too busy. The service's other errors are the call's own, and may end a step at
// once; a realtime line that is down when the wait for commands ends fails the run.
export function ridesOut(fault) {
  const busy = (code) => code === "unavailable" || code === "resource_exhausted";
  switch (fault.kind) {
    case "service":
      if (fault.script.fail?.code === "unauthenticated") {
        // Signed in again on the session's backoff a few times: a few calls, or a spell shorter than that ride-out; past it
        // the run ends saying that the service refuses the sign-in.
        return (fault.script.times ?? Infinity) <= signInsAgain || (fault.script.forMs ?? Infinity) <= refusalRiddenOutMs;
      }
      return fault.script.fail ? busy(fault.script.fail.code) : fault.script.itemError ? busy(fault.script.itemError.code) : true;
    case "gateway":
      // A front's 401 or 403 in the service's place stops no sync, upload, release or claim (each goes again on its own
      // schedule), and no clear; what another step makes of it is no ride-out the docs promise.
      return ![401, 403].includes(fault.answer.status) || [...uploadCalls, "SyncMarkers", "ClaimSequence", ...clearCalls].includes(fault.method);
    case "line":
      return true;
    case "store":
      return fault.script.status !== 500;
    default:
      return false;
  }
}

// About how long a fault keeps a run from its work, in seconds: a spell and the holds in it, or each call it takes.
export function faultSeconds(fault) {
  const each = (fault.script?.holdMs ?? fault.script?.answerDelayMs ?? 1000) / 1000;
  if (fault.kind === "service") {
    return fault.script.forMs ? fault.script.forMs / 1000 + each : (fault.script.times ?? 1) * each;
  }
  if (fault.kind === "gateway") {
    const each = (fault.answer.afterMs ?? 0) / 1000 + 1;
    return fault.answer.windowMs ? fault.answer.windowMs / 1000 + each : (fault.answer.times ?? 1) * each;
  }
  if (fault.kind === "line") {
    // A call that the break left without an answer waits out the client's deadline.
    return fault.ms / 1000 + assumedBounds.callDeadline;
  }
  if (fault.kind === "store") {
    return fault.script.forMs ? fault.script.forMs / 1000 + 30 : (fault.script.times ?? 1) * (((fault.script.delayMs ?? 0) + (fault.script.answerDelayMs ?? 0)) / 1000 + 2);
  }
  return Infinity;
}

// The limit of the step that waits on a method's calls, in seconds (docs/host.md, the steps' table): the run fails once
// a step's calls are kept from it that long. The lease's end and the sign-off's and the releases' calls do not fail a
// run; the sync's limit is the time in which nothing moved.
function stepLimitOf(method) {
  if (["ClaimSequence", "GetResource", "DeleteResource", ...clearCalls].includes(method)) {
    return Infinity;
  }
  return ["CreateUploads", "FinalizeUploads", "SyncMarkers"].includes(method) ? assumedBounds.syncStill : assumedBounds.stepLimit;
}

// Whether the plan's first run must end Done: it meets only faults the docs say it rides out, with room in its --timeout
// for all of them, its wait for commands and the run's own work, no step kept from its calls for its limit, no stop, no
// second run, and every span one the service takes. (A break in the line or a front's spell keeps every step that meets
// it from the service, whatever call it is drawn at.)
export function mustEndDone(plan) {
  const taken = plan.sequence.markers.every((marker) => {
    const seconds = (marker.end - marker.start) / 24000;
    return seconds >= 3 && seconds <= 10;
  });
  // The clears come only as the run signs off, after its job: they take none of its --timeout. The lease's step waits
  // for its claim 15 s at most.
  const busy = plan.faults.reduce((sum, fault) => sum + (clearCalls.includes(fault.method) ? 0 : fault.method === "ClaimSequence" ? Math.min(faultSeconds(fault), 16) : faultSeconds(fault)), 0);
  const byStep = new Map();
  for (const fault of plan.faults) {
    const limit = fault.kind === "line" ? assumedBounds.stepLimit : stepLimitOf(fault.method);
    byStep.set(limit, (byStep.get(limit) ?? 0) + faultSeconds(fault));
  }
  const withinLimits = [...byStep.entries()].every(([limit, seconds]) => seconds + 10 <= limit);
  return taken && !plan.signal && !plan.second && plan.faults.every(ridesOut) && withinLimits && busy + 45 + plan.commandWait <= plan.timeout;
}
