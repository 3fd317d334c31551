// What the host, and the plugin in it, sends one service while the service says it is too busy, away or that it refuses the
// sign-in, judged by the dev service's own record of calls:
//
//   node pace-check.mjs storms <ZizevaHost> <descriptor set>
//   node pace-check.mjs signin <ZizevaHost> <descriptor set>
//   node pace-check.mjs lookups <ZizevaHost> <descriptor set>
//
// storms: a sequence of many markers whose sync meets a spell on FinalizeUploads (a front's 503 page, the service's own
// resource_exhausted, a front's 429 while the upload store's PUTs fail): every call the run sends keeps to the service's
// one budget while the spell lasts (a burst, then so many a second, every method together), a retry learns nothing by a
// lookup of each kept picture, the sync's attempts keep to its backoff however its other calls are answered, and the run
// is done once the spell is over.
// signin: the service's own unauthenticated for a freshly made token (on GetMe, on UpdateHostSession) is ridden out on the
// session's backoff at most five times, and then the run ends saying that the service refuses the sign-in; a shorter spell
// is ridden out; a front's 401 page to the sign-in is waited out as no answer, and one to another call asks for no new
// sign-in.
// lookups: a retry after a finalisation that may have been carried out goes on without waiting for a lookup the service is
// too busy to answer; and a lookup that the service refuses while a finalisation it holds may still land leaves the
// resource named, in the report and the state folder's record, for when that finalisation finishes it.
// Exits 1 with the reasons when anything differs.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { post, runHost, startPeer, useHost } from "./lib/host-run.mjs";
import { workSeconds } from "./work-seconds.mjs";

const [modeGiven, hostPath, descriptorSet] = process.argv.slice(2);
const modes = ["storms", "signin", "lookups"];
if (!modes.includes(modeGiven) || !hostPath || !descriptorSet) {
  console.error(`usage: pace-check.mjs <${modes.join("|")}> <ZizevaHost> <descriptor set>`);
  process.exit(2);
}
useHost(hostPath);
const problems = [];
const expect = (condition, what) => {
  if (!condition) {
    problems.push(what);
  }
};
const apiKey = "zzv_pace_" + Math.random().toString(16).slice(2);
const last = (run) => run.out[run.out.length - 1] ?? "";
const report = (run) => `\n  ${run.out.join("\n  ")}`;

// The service's budget (FConnectServiceBudget): the most sends in a burst, and how many a second after it.
const budget = { burst: 30, perSecond: 10 };
// Calls sent within this of the first answer that put the run in trouble may have gone before the plugin read it (a busy
// machine's host reads it late).
const reactionMs = workSeconds(1) * 1000;

const resources = "zizeva.resources.v1.ResourcesService";
const method = {
  finalize: `${resources}/FinalizeUploads`,
  lookup: `${resources}/GetResource`,
  signIn: "zizeva.auth.v1.AuthService/ExchangeApiKey",
  user: "zizeva.users.v1.UsersService/GetMe",
  hostSession: "zizeva.hosts.v1.HostCommandService/UpdateHostSession",
  sync: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers",
};

// A sequence of Count markers of 4 s, each with one key, and small stills: a sync of many pictures whose captures take
// little time in any build.
let sequenceFolder = null;
function manyMarkers(count) {
  sequenceFolder ??= fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-pace-"));
  const file = path.join(sequenceFolder, `markers-${count}.json`);
  if (!fs.existsSync(file)) {
    const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, "0");
    const guid = (kind, index) => `${hex(kind, 8)}-${hex(index, 4)}-4${hex(index, 3)}-8${hex(kind, 3)}-${hex(index * 7919 + kind, 12)}`;
    const ticks = 24000;
    const markers = Array.from({ length: count }, (_, index) => ({
      id: guid(1, index),
      name: `Marker ${index + 1}`,
      start: index * 4 * ticks,
      end: (index + 1) * 4 * ticks,
      keys: [{ id: guid(2, index), frame: index * 4 * ticks + ticks, still: true }],
      camera: { name: `Cam_${index}`, location: [-600 - 3 * index, 20 * (index % 9), 200], rotation: [-5, (index * 13) % 60 - 30, 0] },
    }));
    fs.writeFileSync(file, JSON.stringify({
      name: "Pace_Seq", path: "/Game/Pace/Pace_Seq.Pace_Seq", guid: "6A1B6F0A-3C2D-4E5F-9A7B-1C2D3E4F5A6B",
      tickResolution: `${ticks}/1`, displayRate: "24/1", still: { width: 48, height: 27 }, markers,
    }));
  }
  return file;
}

async function withStack(body) {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  try {
    return await body(baseUrl);
  } finally {
    await stack.stop();
  }
}

const callsOf = async (baseUrl) => (await (await fetch(`${baseUrl}/__dev/calls`)).json()).map((call) => ({ ...call, atMs: Date.parse(call.at) }));

// Whether a call's answer put the run in trouble: the service too busy (its own resource_exhausted or unavailable), a
// front's page in its place, or its refusal of the sign-in.
const troubled = (call) => Boolean(call.page) || ["resource_exhausted", "unavailable", "unauthenticated"].includes(call.answer);

// The most calls the run sent in any window of Seconds, every method together, from reactionMs after the first answer that
// put it in trouble until Until (ms), and the window's start.
function busiest(calls, seconds, until) {
  const first = calls.find(troubled);
  if (!first) {
    return { count: 0, at: 0 };
  }
  const from = first.atMs + reactionMs;
  const times = calls.map((call) => call.atMs).filter((at) => at >= from && at <= until).sort((a, b) => a - b);
  let most = { count: 0, at: 0 };
  for (let start = 0, end = 0; start < times.length; start++) {
    while (end < times.length && times[end] < times[start] + seconds * 1000) {
      end++;
    }
    if (end - start > most.count) {
      most = { count: end - start, at: times[start] };
    }
  }
  return most;
}

// The run's calls keep to the budget while the service is in trouble: in any second, a burst and a second's worth, and in
// any ten seconds, a burst and ten seconds' worth (a call more for rounding each).
function expectWithinBudget(name, calls, until) {
  for (const seconds of [1, 10]) {
    const most = busiest(calls, seconds, until);
    const allowed = budget.burst + budget.perSecond * seconds + 2;
    expect(most.count <= allowed, `${name}: ${most.count} calls in ${seconds} s while the service was in trouble (from ${new Date(most.at).toISOString()}), more than the budget's ${allowed}`);
  }
}

const count = (calls, wanted) => calls.filter((call) => call.method === wanted).length;

async function checkStorms() {
  const markers = 60;
  const spell = 30000;
  const cases = [
    { name: "a front's 503 page to FinalizeUploads", front: { method: method.finalize, status: 503, forMs: spell } },
    { name: "the service's resource_exhausted to FinalizeUploads", script: { method: method.finalize, fail: { code: "resource_exhausted", message: "shedding" }, forMs: spell } },
    { name: "a front's 429 to FinalizeUploads while the store's PUTs fail", front: { method: method.finalize, status: 429, forMs: spell, skip: 1 }, sink: { status: 502, times: 6 }, backoff: true },
  ];
  await Promise.all(cases.map((item) => withStack(async (baseUrl) => {
    if (item.front) {
      await post(`${baseUrl}/__dev/front`, item.front);
    }
    if (item.script) {
      await post(`${baseUrl}/__dev/script`, item.script);
    }
    if (item.sink) {
      await post(`${baseUrl}/upload-sink/script`, item.sink);
    }
    const run = await runHost(["--api-url", baseUrl, "--sequence", manyMarkers(markers), "--command-wait", "0"], { ZIZEVA_API_KEY: apiKey }, () => "",
      { killAfter: workSeconds(200) });
    expect(run.code === 0 && last(run).startsWith("Done: "), `${item.name}: the run is not done (${run.code ?? run.signal}):${report(run)}`);
    const calls = await callsOf(baseUrl);
    const spellCalls = calls.filter((call) => call.method === method.finalize && troubled(call));
    expect(spellCalls.length > 0, `${item.name}: no FinalizeUploads met the spell`);
    const spellEnds = Math.max(...spellCalls.map((call) => call.atMs));
    // The sign-off sends what waits at once; it is not judged.
    const signOff = Math.min(...calls.filter((call) => /Clear(Presence|HostSession)$|ReleaseSequence$/.test(call.method)).map((call) => call.atMs), Infinity);
    expectWithinBudget(item.name, calls, Math.min(spellEnds + 30000, signOff));
    // A retry finalises what it kept again, with no lookup of each kept picture first.
    expect(count(calls, method.lookup) <= 4, `${item.name}: ${count(calls, method.lookup)} GetResource in the run (the retries looked up what they kept)`);
    if (item.backoff) {
      // The sync's attempts while the service is too busy for their finalisations, each begun by its timing send, keep to
      // the sync's backoff (1, 2, 4 ... s, within a tenth), whatever its other calls were answered.
      const attempts = calls.filter((call) => call.method === method.sync && call.atMs <= spellEnds).map((call) => call.atMs);
      const gaps = attempts.slice(2).map((at, index) => (at - attempts[index + 1]) / 1000);
      const early = gaps.findIndex((gap, index) => gap < Math.min(2 ** index, 30) * 0.9 - 0.1);
      expect(early < 0, `${item.name}: sync attempt ${early + 3} came ${gaps[early]?.toFixed(1)} s after the one before, not after the backoff's ${Math.min(2 ** early, 30)} s (${gaps.map((each) => each.toFixed(1)).join(", ")} s apart)`);
      expect(gaps.length >= 3, `${item.name}: ${attempts.length} sync attempts in the spell, too few to show the backoff:${report(run)}`);
    }
  })));
}

async function checkSignIn() {
  const refused = (call, forMs) => ({ method: call, fail: { code: "unauthenticated", message: "token not valid yet" }, forMs });
  const refusal = /^FAILED: Zizeva refuses the sign-in: it refused the token of each of 5 new sign-ins in turn \(the last: (GetMe|UpdateHostSession) answered \[rpc:unauthenticated\] token not valid yet\); run again later$/;
  const cases = [
    // A service that refuses every fresh token (its clock behind the issuer's) for longer than the session rides it out.
    { name: "the service's unauthenticated to GetMe for 10 s", script: refused(method.user, 10000), verdict: refusal },
    { name: "the service's unauthenticated to UpdateHostSession for 10 s", script: refused(method.hostSession, 10000), verdict: refusal },
    // A shorter spell is ridden out, the sign-ins on the session's backoff.
    { name: "the service's unauthenticated to GetMe for 1 s", script: refused(method.user, 1000), done: true },
    // A front's 401 page to the sign-in is no word of the service's: waited out, as no answer is.
    { name: "a front's 401 page to the sign-in for 4 s", front: { method: method.signIn, status: 401, forMs: 4000 }, done: true, signInsAtMost: 8 },
    // One to another call says nothing of the token: no new sign-in for it, whatever the host then makes of the page.
    { name: "a front's 401 page to GetMe for 3 s", front: { method: method.user, status: 401, forMs: 3000 }, signInsAtMost: 1 },
  ];
  await Promise.all(cases.map((item) => withStack(async (baseUrl) => {
    if (item.script) {
      await post(`${baseUrl}/__dev/script`, item.script);
    }
    if (item.front) {
      await post(`${baseUrl}/__dev/front`, item.front);
    }
    const run = await runHost(["--api-url", baseUrl, "--sequence", manyMarkers(2), "--command-wait", "0"], { ZIZEVA_API_KEY: apiKey }, () => "", { killAfter: workSeconds(120) });
    const calls = await callsOf(baseUrl);
    const signIns = count(calls, method.signIn);
    if (item.verdict) {
      expect(run.code === 1 && item.verdict.test(last(run)), `${item.name}: the run does not end saying that the service refuses the sign-in (${run.code ?? run.signal}):${report(run)}`);
      // The first sign-in, one at once for the first refusal, then four on the session's backoff: six in all, however many
      // calls the service refused.
      expect(signIns === 1 + 5, `${item.name}: ${signIns} sign-ins, not the first and five again`);
      expect(run.seconds < workSeconds(20), `${item.name}: the run took ${run.seconds.toFixed(1)} s`);
    }
    if (item.done) {
      expect(run.code === 0 && last(run).startsWith("Done: "), `${item.name}: the run is not done (${run.code ?? run.signal}):${report(run)}`);
      expect(signIns <= (item.signInsAtMost ?? 6), `${item.name}: ${signIns} sign-ins`);
    }
    if (item.signInsAtMost) {
      expect(signIns <= item.signInsAtMost, `${item.name}: ${signIns} sign-ins, more than ${item.signInsAtMost}:${report(run)}`);
    }
    const signOff = Math.min(...calls.filter((call) => /Clear(Presence|HostSession)$|ReleaseSequence$/.test(call.method)).map((call) => call.atMs), Infinity);
    expectWithinBudget(item.name, calls, signOff);
  })));
}

async function checkLookups() {
  await Promise.all([
    // The first FinalizeUploads carried out and answered unknown, then every GetResource answered resource_exhausted for
    // 150 s: the retry finalises what it kept again without waiting for a lookup, and the run is done within seconds.
    withStack(async (baseUrl) => {
      const name = "a FinalizeUploads carried out and answered unknown, then GetResource too busy for 150 s";
      await post(`${baseUrl}/__dev/script`, { method: method.finalize, fail: { code: "unknown", message: "lost its way" }, failAfter: true, times: 1 });
      await post(`${baseUrl}/__dev/script`, { method: method.lookup, fail: { code: "resource_exhausted", message: "shedding" }, forMs: 150000 });
      const run = await runHost(["--api-url", baseUrl, "--sequence", manyMarkers(4), "--command-wait", "0"], { ZIZEVA_API_KEY: apiKey }, () => "", { killAfter: workSeconds(200) });
      expect(run.code === 0 && last(run).startsWith("Done: "), `${name}: the run is not done (${run.code ?? run.signal}):${report(run)}`);
      expect(run.seconds < workSeconds(40), `${name}: the run took ${run.seconds.toFixed(1)} s`);
    }),
    // A FinalizeUploads the service holds 12 s and then carries out, a run stopped as it is held, and every GetResource
    // answered not_found for 20 s: the cancel's lookups are refused while the held finalisation may still land, so the
    // resources are not taken for released; the report and the record name them, and once the finalisation has landed
    // every finished resource of the run that no scene uses is one of them.
    withStack(async (baseUrl) => {
      const name = "a lookup answered not_found while its held finalisation lands later";
      const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-pace-state-"));
      try {
        await post(`${baseUrl}/__dev/script`, { method: method.finalize, holdMs: 12000, times: 1 });
        await post(`${baseUrl}/__dev/script`, { method: method.lookup, fail: { code: "not_found", message: "no such resource" }, forMs: 20000 });
        let finalizing = null;
        const run = runHost(["--api-url", baseUrl, "--sequence", manyMarkers(3), "--state-dir", stateDir, "--command-wait", "0"], { ZIZEVA_API_KEY: apiKey }, () => "",
          { killAfter: workSeconds(120) });
        while (!finalizing) {
          await new Promise((resolve) => setTimeout(resolve, 100));
          finalizing = (await callsOf(baseUrl)).find((call) => call.method === method.finalize);
          if (Date.now() - run.startedAt > workSeconds(60) * 1000) {
            break;
          }
        }
        await new Promise((resolve) => setTimeout(resolve, 1000));
        run.kill("SIGTERM");
        const ended = await run;
        expect(ended.code === 143, `${name}: the stopped run exits ${ended.code ?? ended.signal}:${report(ended)}`);
        // The held finalisation lands.
        await new Promise((resolve) => setTimeout(resolve, 13000));
        const state = await (await fetch(`${baseUrl}/__dev/state`)).json();
        const referenced = new Set(Object.values(state.sync?.scenes ?? {}).flatMap((scene) => [scene.binding?.stillResourceId, ...Object.values(scene.binding?.passes ?? {}),
          ...(scene.binding?.keys ?? []).flatMap((key) => Object.values(key.passes ?? {}))]));
        const finishedUnused = Object.entries(state.resources ?? {}).filter(([id, resource]) => resource.status === "ready" && !referenced.has(id)).map(([id]) => id);
        const record = fs.existsSync(path.join(stateDir, "host-run.json")) ? JSON.parse(fs.readFileSync(path.join(stateDir, "host-run.json"), "utf8")) : { runs: [] };
        const listed = new Set(record.runs.flatMap((entry) => entry.resources ?? []));
        const unnamed = finishedUnused.filter((id) => !listed.has(id));
        expect(finishedUnused.length > 0, `${name}: the held finalisation finished nothing (the case shows nothing):${report(ended)}`);
        expect(unnamed.length === 0, `${name}: ${unnamed.length} finished upload(s) no scene uses that neither the record nor the report names (${unnamed.join(", ")}):${report(ended)}`);
        expect(ended.out.some((line) => /\d+ uploads? (left|kept)/.test(line)), `${name}: the report does not name what the run left:${report(ended)}`);
      } finally {
        fs.rmSync(stateDir, { recursive: true, force: true });
      }
    }),
  ]);
}

try {
  await ({ storms: checkStorms, signin: checkSignIn, lookups: checkLookups })[modeGiven]();
} catch (error) {
  problems.push(String(error?.stack ?? error));
} finally {
  if (sequenceFolder) {
    fs.rmSync(sequenceFolder, { recursive: true, force: true });
  }
}
if (problems.length > 0) {
  console.error(`pace-check ${modeGiven}: ${problems.length} problem(s):\n- ${problems.join("\n- ")}`);
  process.exit(1);
}
console.log(`pace-check ${modeGiven}: OK`);
