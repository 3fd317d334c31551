// The fault search's own readings held to small cases, without a host or a dev service:
//
//   node fault-search-check.mjs plans|schedules|budget|uploads|words|front
//
// plans: the seeds that are tests of their own (Tests/Host/CMakeLists.txt) draw the plans they found their faults with;
// the latest draws reach past every bound docs/host.md gives a run, a front's pages on FinalizeUploads for a spell among
// the first few dozen seeds, and as many runs that wait past the finalisation's 60 s as runs that end first; every key
// lies in its marker's span.
// budget: the budget invariant on calls as the front saw them: a storm of lookups, and of sign-ins and calls again, while
// the service is in trouble; what it leaves alone (calls at the budget's pace, a burst sent before the trouble reached the
// host, calls once the trouble's time is over, a second run, the sign-off).
// schedules: the calls-per-second invariant on calls as the front saw them: the sync's attempts cut short while the
// service is busy, a step's resends, a release's; what it leaves alone (a send of a step's own, the sync and a release
// while the service is away, the sign-off, a second run beside the first).
// uploads: a Done run with a pass missing or naming another picture; uploads left unfinished beyond one for each picture
// not delivered.
// words: the report's uploads not released counted; a verdict that names an answer the steps ride out as a call's own
// failure; the failure line names each invariant in words that cover its problems, says a stop that never came was not
// sent, and gives a replay that a shell reads back as the same words.
// front: the front records its own page to a call it does not pass on, runs the call's hook, and takes a list of answers
// in turn.
//
// Each case says what it checks; the program exits 1 naming the cases that failed.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import http from "node:http";
import { assumedBounds, describePlan, methods, planOf } from "./lib/fault-plan.mjs";
import { commandLine, invariantNames, judgeBudget, judgeSchedules, riddenOutNamedAsFailure, seedLine, serviceBudget, surplusUploadsOf, undeliveredOf } from "./lib/fault-judge.mjs";
import { startFront } from "./lib/host-run.mjs";
import { signOffOf } from "./lib/report-words.mjs";

const group = process.argv[2];
const failures = [];
const check = (name, ok, detail = "") => {
  console.log(`${ok ? "ok" : "FAILED"}: ${name}${ok || !detail ? "" : ` (${detail})`}`);
  if (!ok) {
    failures.push(name);
  }
};

// A plan without its words: what a run does with it.
const planDigest = (plan) => createHash("sha256").update(JSON.stringify(plan, (key, value) => (key === "text" || key === "draws" ? undefined : value))).digest("hex").slice(0, 16);

function plans() {
  // The plans of version 1 that found faults, as they were drawn when each became a test.
  const found = { 223: "a7a1cd5953e84829", 827: "c4687999a3b7cb79", 973: "3935a668d3c7def6", 54: "68c7df9f17003188", 261: "30497fa318af76ff",
    793: "5fe3ae3834ca5712", 277: "4d75587f186345c4", 555: "185e21f578d35c2b", 10: "b90bb1801764e489", 704: "1326ae93a3cbad08", 260: "00f75e262fe8b9e8",
    948: "2ec3566584a1036b", 2009: "f0cd0037accade93" };
  const changed = Object.entries(found).filter(([seed, digest]) => planDigest(planOf(Number(seed), 1)) !== digest).map(([seed]) => seed);
  check("the seeds that found faults draw their plans by version 1 of the draws", changed.length === 0, `seeds ${changed.join(", ")} draw other plans`);
  // And those of version 2: a change to its draws is a version of its own.
  const foundBySecond = { 22: "cb699de7dd6b7aaa", 35: "2182e9ac19850842", 6129: "02a59c99c1ba74bc", 3264: "a646e13c5c800b3b" };
  const changedSecond = Object.entries(foundBySecond).filter(([seed, digest]) => planDigest(planOf(Number(seed), 2)) !== digest).map(([seed]) => seed);
  check("the seeds that found faults draw their plans by version 2 of the draws", changedSecond.length === 0, `seeds ${changedSecond.join(", ")} draw other plans`);
  check("a seed draws one plan", planDigest(planOf(4242)) === planDigest(planOf(4242)) && planDigest(planOf(4242)) !== planDigest(planOf(4243)));
  // Version 3 draws version 2's plan, and then the refusals of the sign-in: the service's own unauthenticated and a front's
  // 401 and 403 pages, on many calls, the user step's GetMe among them.
  const third = Array.from({ length: 400 }, (_, at) => [planOf(at + 1, 2), planOf(at + 1, 3)]);
  const kept = third.every(([second, latest]) => JSON.stringify(latest.faults.slice(0, second.faults.length)) === JSON.stringify(second.faults)
    && JSON.stringify(latest.sequence) === JSON.stringify(second.sequence));
  check("version 3 of the draws keeps version 2's plan and draws after it", kept);
  const refusals = third.flatMap(([second, latest]) => latest.faults.slice(second.faults.length));
  const unauthenticated = new Set(refusals.filter((fault) => fault.script?.fail?.code === "unauthenticated").map((fault) => fault.method));
  const pages = refusals.filter((fault) => fault.kind === "gateway");
  check("version 3 draws the service's unauthenticated on many calls, GetMe among them", unauthenticated.size >= 10 && unauthenticated.has("GetMe"), [...unauthenticated].join(", "));
  check("version 3 draws a front's 401 and 403 pages, for a few calls and for a spell", [401, 403].every((status) => pages.some((fault) => fault.answer.status === status && fault.answer.times)
    && pages.some((fault) => fault.answer.status === status && fault.answer.windowMs)), `${pages.length} pages`);

  const drawn = Array.from({ length: 2000 }, (_, index) => planOf(index + 1));
  const scripts = drawn.flatMap((plan) => plan.faults.filter((fault) => fault.kind === "service").map((fault) => ({ method: fault.method, ...fault.script })));
  const fronts = drawn.flatMap((plan) => plan.faults.filter((fault) => fault.kind === "gateway").map((fault) => ({ method: fault.method, ...fault.answer })));
  const spells = [...scripts.map((script) => script.forMs), ...fronts.map((front) => front.windowMs)].filter((ms) => ms > 0);
  const near = (ms, bound) => ms >= bound * 750 && ms <= bound * 1250;
  for (const [what, bound] of [["the exit's", assumedBounds.exitWait], ["the sign-off's", assumedBounds.signOffWait], ["the client's deadline", assumedBounds.callDeadline], ["the finalisation's", assumedBounds.finalisationLands]]) {
    const holdsBelow = scripts.filter((script) => near(script.holdMs ?? 0, bound) && script.holdMs < bound * 1000).length;
    const holdsAbove = scripts.filter((script) => near(script.holdMs ?? 0, bound) && script.holdMs > bound * 1000).length;
    const latesAbove = scripts.filter((script) => near(script.answerDelayMs ?? 0, bound) && script.answerDelayMs > bound * 1000).length;
    const spellsAbove = spells.filter((ms) => near(ms, bound) && ms > bound * 1000).length;
    check(`holds, late answers and spells are drawn on both sides of ${what} ${bound} s`, holdsBelow >= 5 && (holdsAbove >= 5 || bound === assumedBounds.finalisationLands) && latesAbove >= 5 && spellsAbove >= 5,
      `holds below ${holdsBelow}, above ${holdsAbove}, late answers above ${latesAbove}, spells above ${spellsAbove}`);
  }
  const lateFinalisations = scripts.filter((script) => script.method === "FinalizeUploads" && script.holdMs >= assumedBounds.finalisationLands * 1000).length;
  check("no finalisation is carried out past the 60 s in which the docs say one lands", lateFinalisations === 0, `${lateFinalisations} drawn`);
  const statuses = new Set(fronts.filter((front) => front.method === "FinalizeUploads" && front.windowMs).map((front) => front.status));
  check("a front's 429, 502, 503 and 504 pages are each drawn on FinalizeUploads for a spell", [429, 502, 503, 504].every((status) => statuses.has(status)), [...statuses].join(", "));
  const early = drawn.slice(0, 36).filter((plan) => plan.faults.some((fault) => fault.kind === "gateway" && fault.method === "FinalizeUploads" && fault.answer.windowMs && fault.answer.status !== 429)).length;
  check("the first 36 seeds draw a front's 5xx page on FinalizeUploads for a spell more than once", early >= 2, `${early} do`);
  const outlive = drawn.filter((plan) => plan.commandWait > assumedBounds.finalisationLands).length;
  check("as many runs wait for commands past the finalisation's 60 s as end first", outlive > drawn.length * 0.4 && outlive < drawn.length * 0.6, `${outlive} of ${drawn.length}`);
  const outside = drawn.filter((plan) => plan.sequence.markers.some((marker) => marker.keys.some((key) => key.frame < marker.start || key.frame >= marker.end))).length;
  check("every key lies in its marker's span", outside === 0, `${outside} plans draw one outside`);
  const cramped = drawn.filter((plan) => plan.timeout < plan.commandWait + 10).length;
  check("every --timeout holds its --command-wait and 10 s besides", cramped === 0, `${cramped} do not`);
}

// The calls of a fixture: a method's calls at the given seconds, each answered as given.
const at0 = 1_000_000;
let index = 0;
function callsOf(method, seconds, { answered = 200, gave = 0, delivered = true, resource = "", words = () => "" } = {}) {
  return seconds.map((second) => ({ method: methods[method].name, at: at0 + Math.round(second * 1000), index: index++, answered, gave, delivered,
    ...(gave ? { gaveAt: at0 + Math.round(second * 1000) + 10 } : delivered ? { deliveredAt: at0 + Math.round(second * 1000) + 10 } : {}),
    request: resource ? Buffer.from(`\n\x16${resource}`, "latin1") : words(second) ? Buffer.from(words(second), "latin1") : undefined }));
}
const attempts = (starts, size) => starts.flatMap((start) => Array.from({ length: size }, (_, call) => start + call * 0.013));
const runOf = (label, from, to, lines = []) => ({ label, startedAt: at0 + from * 1000, endedAt: at0 + to * 1000, signals: [], lines: lines.map(([line, second]) => ({ line, at: at0 + second * 1000 })) });
const busy = { answered: 429 };
const away = { answered: 0, gave: 503, delivered: false };

function schedules() {
  const every = (from, to, step) => Array.from({ length: Math.floor((to - from) / step) + 1 }, (_, at) => from + at * step);
  const backoff = [0, 1.05, 3.1, 7.2, 15.3, 31.4, 61.5, 91.6];
  const release = (resource, seconds, answer = busy) => callsOf("DeleteResource", seconds, { ...answer, resource });
  const cases = [
    { name: "the sync's attempts 1.2 s apart while CreateUploads is busy go more often than its backoff",
      calls: [...callsOf("CreateUploads", attempts(every(0, 40, 1.24), 13), busy), ...callsOf("SyncMarkers", every(1, 40, 1.24))], fails: /CreateUploads: \d+ more send\(s\)/ },
    { name: "the sync's attempts on its backoff while CreateUploads is busy, and the one that gets through, hold",
      calls: [...callsOf("CreateUploads", attempts(backoff, 13), busy), ...callsOf("CreateUploads", [121.7]), ...callsOf("SyncMarkers", backoff.map((second) => second + 1))] },
    // Uploads busy on the backoff up to its 16 s; in the attempt at 31.4 s one upload's calls are answered as given, and the
    // attempts after it go 1, 2, then 4 s later, busy again.
    ...[["its upload is finalised", {}, {}], ["its upload is refused by the service", { answered: 400 }, null], ["its upload is created but its finalisation is busy", {}, busy]]
      .map(([what, created, finalised]) => ({
        name: `the sync's attempts 1 s apart again after one in which ${what} ${finalised === busy ? "go more often than its backoff" : "hold"}`,
        calls: [...callsOf("CreateUploads", attempts([...backoff.slice(0, 6), 32.6, 34.7, 38.8], 13), busy), ...callsOf("CreateUploads", [31.57], created),
          ...(finalised ? callsOf("FinalizeUploads", [31.6], finalised) : [])],
        fails: finalised === busy ? /CreateUploads: \d+ more send\(s\)/ : undefined,
      })),
    // An attempt whose finalisations come spread over seconds (its pictures captured late on a busy machine, its sends
    // paced by the service's budget), each of its own pictures, is one attempt; the next finalises them again.
    ...[[1, "hold"], [0.3, "go more often than its backoff"]].map(([scale, what]) => {
      const spread = [0, 0.7, 1.4, 2.1, 2.8];
      const starts = [0, 3.8, 5.9, 10, 18.1, 34.2].map((second) => second * scale);
      const seconds = starts.flatMap((start, attempt) => spread.map((offset) => (attempt === 0 ? start + offset * scale : start + spread.indexOf(offset) * 0.013)));
      return { name: `the sync's attempts whose first finalisations come spread over seconds, while FinalizeUploads is busy, ${what}`,
        calls: callsOf("FinalizeUploads", seconds, { ...busy, words: (second) => `batch ${seconds.indexOf(second) % spread.length}` }),
        fails: scale < 1 ? /FinalizeUploads: \d+ more send\(s\)/ : undefined };
    }),
    { name: "the sync's attempts as soon as the line is back, while a front answers FinalizeUploads, are left alone",
      calls: callsOf("FinalizeUploads", attempts(every(0, 20, 0.6), 3), away) },
    { name: "the sync's attempts 1 s apart while the service answers FinalizeUploads busy and a front answers it too",
      calls: [...callsOf("FinalizeUploads", attempts(every(0, 10, 1.05), 3), busy), ...callsOf("FinalizeUploads", attempts(every(10.5, 20, 1.05), 3), away)], fails: /FinalizeUploads: \d+ more/ },
    { name: "a step's resends a second apart hold, with one send of the step's own between them",
      calls: [...callsOf("UpdatePresence", [...every(1, 13, 1.01), 1.03], { answered: 503 })] },
    { name: "a presence sent as what it says changes, besides its resends a second apart, holds",
      calls: callsOf("UpdatePresence", [...every(1, 13, 1.01), ...every(1.2, 12.2, 1)].sort((a, b) => a - b), { answered: 429, words: (second) => `capturing ${Math.floor(second * 10)}` }) },
    { name: "a presence sent again with the same words 0.1 s apart goes more often than a second",
      calls: callsOf("UpdatePresence", [0.5, ...every(1, 13, 1).flatMap((second) => [second, second + 0.1])], { answered: 429, words: (second) => (second < 1 ? "capturing" : "disconnected") }), fails: /UpdatePresence/ },
    { name: "a step's resends three at a time go more often than a second",
      calls: callsOf("UpdatePresence", every(1, 13, 1).flatMap((second) => [second, second + 0.1, second + 0.3]), { answered: 503 }), fails: /UpdatePresence/ },
    { name: "a release's sends 1, 2 and then 4 s apart hold, two resources at once",
      calls: [...release("res_aaaaaaaaaaaaaaaaaaaa", [0, 1, 3, 7, 11, 15]), ...release("res_bbbbbbbbbbbbbbbbbbbb", [0.5, 1.5, 3.5, 7.5, 11.5])] },
    { name: "a release's sends a second apart while the service is busy go more often than 1, 2, 4 s",
      calls: release("res_aaaaaaaaaaaaaaaaaaaa", every(0, 12, 1)), fails: /the release of res_a/ },
    { name: "an upload's lookups of a resource it takes up, within its sync attempt, are not its release's resends",
      calls: [...callsOf("SyncMarkers", [0, 1.2, 3.4]), ...callsOf("CreateUploads", [0.02, 3.42]), ...release("res_aaaaaaaaaaaaaaaaaaaa", [0.5]),
        ...callsOf("GetResource", [1.203, 1.29, 1.47, 1.53, 3.403, 3.6], { ...busy, resource: "res_aaaaaaaaaaaaaaaaaaaa" }), ...callsOf("CreateUploads", [1.53, 3.8])] },
    { name: "a release's lookups 0.3 s apart between the sync's attempts go more often than 1, 2, 4 s",
      calls: [...callsOf("SyncMarkers", [0, 10]), ...callsOf("GetResource", every(1, 8, 0.3), { ...busy, resource: "res_aaaaaaaaaaaaaaaaaaaa" })], fails: /the release of res_a/ },
    { name: "a release sent again as soon as the line is back, while a front answers for the service, is left alone",
      calls: release("res_aaaaaaaaaaaaaaaaaaaa", every(0, 10, 0.3), away) },
    { name: "what the sign-off sends at once is left alone", lines: [["  none arrived within 3 s", 5]],
      calls: release("res_aaaaaaaaaaaaaaaaaaaa", [0, 1, 3, 5.1, 5.2, 5.3, 5.4, 5.5]) },
    { name: "calls while a second run calls too are left alone", second: [2, 30],
      calls: callsOf("UpdatePresence", every(3, 13, 0.2), { answered: 503 }) },
  ];
  judgeCases(judgeSchedules, 7, cases);
}

// Each case's calls as the front saw them, judged by one invariant's reading (judge): a case with fails finds one problem
// of that invariant, whose words it matches; one without holds. lines: the first run's report; second: a second run's
// start and end.
function judgeCases(judge, invariant, cases) {
  for (const { name, calls, fails, lines = [], second } of cases) {
    const runs = [runOf("first", -1, 200, lines), ...(second ? [runOf("second", ...second)] : [])];
    const problems = [];
    judge(runs, { passed: calls.sort((a, b) => a.at - b.at) }, problems);
    const text = problems.map((problem) => problem.text).join("; ");
    check(name, fails ? problems.length === 1 && problems[0].invariant === invariant && fails.test(text) : problems.length === 0, text || "it held");
  }
}

// 8: the run's calls, every method together, while the service says it is in trouble.
function budget() {
  const { burst, perSecond, troubleSeconds } = serviceBudget;
  const every = (from, to, step) => Array.from({ length: Math.floor((to - from) / step + 1e-9) + 1 }, (_, at) => from + at * step);
  // At the budget's pace: a burst at once, then perSecond a second.
  const paced = (from, seconds, rate = perSecond) => [...Array.from({ length: burst - 1 }, () => from), ...every(from + 1 / rate, from + seconds, 1 / rate)];
  const spell = callsOf("FinalizeUploads", every(0, 30, 1), busy);
  const cases = [
    { name: "lookups at a hundred a second while a front answers FinalizeUploads for the service go past the budget",
      calls: [...callsOf("FinalizeUploads", every(0, 20, 1), away), ...callsOf("GetResource", every(0.5, 20, 0.01))], fails: /\d+ calls in 1 s .* where the budget allows 41/ },
    { name: "a sign-in and its calls again, over and over while the service refuses the token, go past the budget",
      calls: [...callsOf("UpdateHostSession", every(0, 5, 0.02), { answered: 401 }), ...callsOf("UpdatePresence", every(0.01, 5, 0.02))], fails: /where the budget allows/ },
    { name: "calls at the budget's pace while the service is busy hold",
      calls: [...spell, ...callsOf("CreateUploads", paced(0.5, 20, perSecond - 1))] },
    { name: "a burst sent before the first busy answer reached the host is not counted",
      calls: [...callsOf("FinalizeUploads", [0], busy), ...callsOf("CreateUploads", every(0, 0.005, 0.0001)), ...callsOf("CreateUploads", paced(0.5, 5))] },
    { name: "calls once the trouble's time after the last busy answer is over are not judged",
      calls: [...callsOf("FinalizeUploads", [0, 1, 2], busy), ...callsOf("CreateUploads", every(2 + troubleSeconds + 0.5, 2 + troubleSeconds + 1.5, 0.005))] },
    { name: "calls of a second run beside the first are not judged", second: [3, 40],
      calls: [...spell, ...callsOf("CreateUploads", every(4, 20, 0.01))] },
    { name: "what the sign-off sends at once is not judged", lines: [["  none arrived within 3 s", 5]],
      calls: [...callsOf("FinalizeUploads", [0, 1, 2], busy), ...callsOf("DeleteResource", every(5.1, 5.5, 0.002))] },
  ];
  judgeCases(judgeBudget, 8, cases);
}

function uploads() {
  const sha = (name) => createHash("sha256").update(name).digest("hex");
  const captured = (marker, pass, kind = "still", tick = 0) => `  ${kind} captured: "${marker}" at tick ${tick}, ${pass}, 100 bytes, SHA-256 ${sha(`${marker} ${tick} ${pass}`)}`;
  const out = [captured("One", "beauty"), captured("One", "depth"), captured("One", "beauty", "key", 48000), captured("Two", "beauty")];
  const resource = (id, marker, pass, status = "ready", tick = 0) => ({ id, projectId: "p", status, sha256: sha(`${marker} ${tick} ${pass}`) });
  const resources = Object.fromEntries([resource("r1", "One", "beauty"), resource("r2", "One", "depth"), resource("r3", "One", "beauty", "ready", 48000), resource("r4", "Two", "beauty"),
    resource("r5", "Two", "beauty"), resource("r6", "One", "depth", "uploading"), resource("r7", "One", "depth", "uploaded"), resource("r8", "Two", "clay", "uploading")].map((each) => [each.id, each]));
  const sequence = { markers: [{ id: "M1", name: "One" }, { id: "M2", name: "Two" }] };
  const sceneOf = (markerId, passes, keys = []) => ({ projectId: "p", binding: { markerId, spanStatus: "ok", stillResourceId: passes.beauty, passes, keys } });
  const run = { label: "first", project: "p", result: { out } };
  const whole = [sceneOf("M1", { beauty: "r1", depth: "r2" }, [{ frame: "48000", passes: { beauty: "r3" } }]), sceneOf("M2", { beauty: "r4" })];
  check("a Done run whose scenes hold every pass it captured is delivered", undeliveredOf(run, whole, resources, sequence) === null);
  const noDepth = [sceneOf("M1", { beauty: "r1" }, [{ frame: "48000", passes: { beauty: "r3" } }]), sceneOf("M2", { beauty: "r4" })];
  check("a Done run without a pass it captured is not delivered", /the depth pass of "One", which it captured, is not on its scene/.test(undeliveredOf(run, noDepth, resources, sequence) ?? ""));
  const noKey = [sceneOf("M1", { beauty: "r1", depth: "r2" }), sceneOf("M2", { beauty: "r4" })];
  check("a Done run without a key's pass it captured is not delivered", /key at tick 48000/.test(undeliveredOf(run, noKey, resources, sequence) ?? ""));
  const swapped = [sceneOf("M1", { beauty: "r1", depth: "r2" }, [{ frame: "48000", passes: { beauty: "r3" } }]), sceneOf("M2", { beauty: "r1" })];
  check("a Done run whose scene names another marker's picture is not delivered", /another picture than the one captured/.test(undeliveredOf(run, swapped, resources, sequence) ?? ""));

  const state = (scenes) => ({ resources, sync: { scenes: Object.fromEntries(scenes.map((scene, at) => [`s${at}`, scene])) } });
  const partial = [sceneOf("M1", { beauty: "r1" }), sceneOf("M2", { beauty: "r4" })];
  check("one upload left of a picture not delivered is no surplus", surplusUploadsOf(run, [resources.r6], state(partial)) === null);
  check("two uploads left of one picture not delivered are one too many", /1 more than one for each picture it did not deliver \(2 of the depth pass of "One"\)/.test(surplusUploadsOf(run, [resources.r6, resources.r7], state(partial)) ?? ""));
  check("an upload left of a picture delivered is one too many", /1 more .*1 of the depth pass of "One", which it delivered/.test(surplusUploadsOf(run, [resources.r6], state(whole)) ?? ""));
  // A twin: a third marker whose depth pass has the bytes of One's, uploaded beside it.
  const twin = { ...run, result: { out: [...out, captured("One", "depth").replace('"One"', '"Three"')] } };
  check("an upload left by a twin of a picture delivered, one for each marker beside the one delivered, is no surplus", surplusUploadsOf(twin, [resources.r6], state(whole)) === null);
  const twinSurplus = surplusUploadsOf(twin, [resources.r6, resources.r7], state(whole)) ?? "";
  check("two uploads left by a twin of a picture delivered are one too many", /1 more .*2 of the depth pass of "One", which it delivered/.test(twinSurplus), twinSurplus);
  check("two uploads left of a picture of two markers not delivered are no surplus", surplusUploadsOf(twin, [resources.r6, resources.r7], state(partial)) === null);
}

function words() {
  const signOff = signOffOf(["Done: presence cleared, host session cleared, lease released, 2 uploads not released (the service was too busy for their release; the next run releases those still there that the service has not finished), 1 upload unconfirmed (its release had no answer of the service's), 3 uploads left (the service holds them unfinished, but a finalisation of theirs may land until 12:01:30 UTC and finish them)"]);
  check("the report's uploads the service was too busy to release are counted with those unconfirmed and left",
    signOff.uploads.notReleased === 2 && signOff.uploads.unconfirmed === 1 && signOff.uploads.left === 3, JSON.stringify(signOff.uploads));

  const verdicts = [
    ["FAILED: UpdateHostSession failed: [rpc:resource_exhausted] resource_exhausted (fault search)", "UpdateHostSession failed: [rpc:resource_exhausted] resource_exhausted (fault search)"],
    ["FAILED: ListProjects failed: [rpc:resource_exhausted] HTTP 429", "ListProjects failed: [rpc:resource_exhausted] HTTP 429"],
    ["FAILED: GetLinkState failed: [rpc:deadline_exceeded] HTTP 504", "GetLinkState failed: [rpc:deadline_exceeded] HTTP 504"],
    ["FAILED: marker sync failed: 3 marker(s) did not sync; SyncMarkers failed: [rpc:unavailable] HTTP 503", "SyncMarkers failed: [rpc:unavailable] HTTP 503"],
    ["FAILED: LinkProject failed: [rpc:internal] HTTP 500", null],
    ["FAILED: no LinkProject got through within 60 s (last answer: [rpc:unavailable] HTTP request failed (no response))", null],
    ["FAILED: nothing moved for 120 s waiting for the marker sync (the last of its calls to fail: SyncMarkers, [rpc:unavailable] HTTP request failed (no response))", null],
    ["FAILED: marker sync failed: ...; FinalizeUploads failed: [rpc:resource_exhausted] storage quota exceeded (STORAGE_EXCEEDED)", null],
  ];
  for (const [verdict, named] of verdicts) {
    const found = riddenOutNamedAsFailure(verdict);
    check(`a verdict ${named ? "naming a busy or away answer as a call's failure is found" : "naming a call's own failure, or a limit's last answer, is not"}: ${verdict.slice(8, 70)}`, found === named, String(found));
  }

  const line = seedLine({ name: "seed 7", ms: 1000, ran: "first 0 in 1.0 s", drew: "...", replay: "...", problems: [
    { invariant: 3, text: "the first run's record does not keep 2 upload(s) it left unfinished on the service" },
    { invariant: 4, text: "the first run's sign-off leaves a part open (...), but its record does not keep the run" },
    { invariant: 5, text: "the next run says it could not clear what the earlier run left (...), but no longer lists that run" }] });
  check("a failure line names each invariant in words that cover a record's problems",
    /invariant 3, 4, 5 \(.*record keeps.*; .*keeps the run in its record.*; .*keeps it listed\)/.test(line) && [3, 4, 5].every((each) => line.includes(invariantNames[each])), line.slice(0, 400));

  const plan = { ...planOf(17), signal: { name: "SIGINT", at: { call: "FinalizeUploads", index: 1, afterMs: 424 }, second: null } };
  const said = describePlan(plan, { signal: "not sent: no FinalizeUploads #2 came" });
  check("a stop that never came is said not sent", /SIGINT 424 ms at FinalizeUploads #2 \(not sent: no FinalizeUploads #2 came\)/.test(said), said);

  const wordsIn = ["bash", "/work/a b/scripts/fault-search.sh", "--host", "/x/it's/ZizevaHost", "--descriptor-set", "/x/$HOME;rm -rf x/d.pb", "--seed", "12"];
  const echoed = execFileSync("bash", ["-c", `for word in ${commandLine(wordsIn.slice(1))}; do printf '%s\\n' "$word"; done`], { encoding: "utf8" }).split("\n").slice(0, -1);
  check("a replay command reads back in a shell as the words it was made of", JSON.stringify(echoed) === JSON.stringify(wordsIn.slice(1)), JSON.stringify(echoed));
}

async function front() {
  const served = [];
  const upstream = http.createServer((req, res) => {
    served.push(req.url);
    req.resume();
    req.on("end", () => res.end("{}"));
  });
  await new Promise((resolve) => upstream.listen(0, "127.0.0.1", resolve));
  const method = "zizeva.resources.v1.ResourcesService/FinalizeUploads";
  const page = (status, extra) => ({ status, contentType: "text/html", body: `<html>${status}</html>`, ...extra });
  const answers = { [method]: [page(503, { times: 1, notForwarded: true }), page(502, { times: 1 }), page(429, { times: 1, notForwarded: true, skip: 1 })] };
  const front = await startFront(upstream.address().port, answers);
  let hooked = 0;
  front.at(method, 0, "request", () => { hooked += 1; });
  const statuses = [];
  for (let call = 0; call < 5; call++) {
    const answer = await fetch(`http://127.0.0.1:${front.port}/${method}`, { method: "POST", body: "x" });
    statuses.push(answer.status);
    await answer.arrayBuffer();
  }
  await new Promise((resolve) => setTimeout(resolve, 50));
  await front.stop();
  await new Promise((resolve) => upstream.close(resolve));
  const gave = front.passed.map((entry) => entry.gave);
  check("a front answers a method's calls by its list of answers in turn", JSON.stringify(statuses) === JSON.stringify([503, 502, 200, 429, 200]), statuses.join(", "));
  check("a page the front gives without passing the call on is recorded as its own", JSON.stringify(gave) === JSON.stringify([503, 502, 0, 429, 0]) && served.length === 3, `gave ${gave.join(", ")}; ${served.length} passed on`);
  check("a call the front answers without passing it on runs its request hook", hooked === 1, `${hooked} time(s)`);
}

const groups = { plans, schedules, budget, uploads, words, front };
if (!groups[group]) {
  console.error(`usage: fault-search-check.mjs ${Object.keys(groups).join("|")}`);
  process.exit(2);
}
await groups[group]();
if (failures.length > 0) {
  console.log(`fault-search-check ${group}: ${failures.length} case(s) failed: ${failures.join("; ")}`);
  process.exit(1);
}
console.log(`fault-search-check ${group}: every case held`);
