// A search for the faults of the headless host against a slow, busy and broken dev service, judged by the service's own
// record rather than by the host's words:
//
//   node fault-search.mjs [--build DIR] [--host FILE] [--descriptor-set FILE] [--dev-stack FILE]
//                         [--seeds A-B[,C...]] [--seed N] [--draws V] [--repeat K] [--budget SECONDS] [--jobs J|auto]
//                         [--slack SECONDS] [--verbose] [--keep]
//
// For each seed it draws a plan (lib/fault-plan.mjs): a sequence of a few to a few hundred markers, some of whose stills
// are byte-identical; faults of the dev service (a call held, answered late, or answered with an error of its own:
// unavailable, resource_exhausted, internal, an error for some items of a batch; for some calls or for a spell; slow
// deletions), of its upload store (the PUTs), and of the line to it, through a front before it (connections refused,
// black-holed or cut after the request went, at a call; the front's own 429, 502, 503 or 504 page, for a moment or a
// spell); and a stop (SIGINT or SIGTERM, once or twice, at a moment). Its holds, late answers and spells lie on both
// sides of the bounds docs/host.md gives a run and past them, and half its runs wait for host commands past the 60 s in
// which a finalisation may still land. It runs the host on the sequence through the front, sometimes with a state
// folder, sometimes with a second run into another project with the same pictures at the same time, and with a state
// folder then the next run with that folder against the service once it is calm. It lets the service finish what it
// holds (GET /__dev/busy) and then checks, from /__dev/state and what the front saw (lib/fault-judge.mjs):
//
//   1. every reference of every project (each scene's still, passes, keys' passes, clips, the storyboard's panels, the
//      images placed on its documents) names a resource the service holds finished;
//   2. each run's exit status is the documented one for its verdict (and the signals it was sent), a run that met only
//      what the docs say it rides out ends Done, no verdict names an answer the steps ride out as a call's own failure,
//      and a run that says Done delivered every marker of its sequence with every pass of its still and keys that it
//      captured, each naming the picture captured;
//   3. every resource the service holds unfinished is one the run's report counts as unconfirmed, not released or left
//      (and, with a state folder, one its record keeps), or one that a CreateUploads made whose answer never reached the
//      host (the front saw it lost, or it came after the sign-off's wait): the leftover the docs say a run cannot know
//      of; and of those the host knew of, at most one for each picture it did not deliver (none of one it delivered);
//   4. each sign-off word agrees with what the service holds: a presence, host session or lease that the report says
//      cleared or released, or does not name (nothing of it reached the service), is not on the service, and a run
//      with a state folder whose sign-off left a part open keeps itself in its record;
//   5. the next run with the same state folder leaves nothing of the earlier run's on the service (its presence, host
//      session, lease, the uploads its record keeps), or says that it could not clear it and keeps it listed;
//   6. no run outlasts its bounds: --timeout plus the sign-off's 5 s and the exit's 2 s; the sign-off's and the exit's
//      after a stop signal; a second signal ends it at once;
//   7. while the service is busy or away for a call, the call goes no more often than docs/host.md's schedule for it:
//      a step's call again 1 s later, away or busy; the sync's attempts on its backoff (1, 2, 4 ... 30 s) and a release
//      1 s, 2 s, then every 4 s later while the service is busy (while it is away both go again as the line comes back);
//   8. while the service says it is busy, away or refuses the sign-in (from a second after such an answer reached the
//      host to 30 s after the last), the run's calls, every method together, keep to the service's budget: no more in any
//      second than its burst of 30 and 10 more, and in any ten seconds than 30 and 100 more.
//
// One line per seed: "seed N: ok ..." or "seed N: FAILED invariant I (...): what | ran: ... | drew: the plan | replay:
// COMMAND", the command to paste into a shell. A seed replays with --seed N (what it draws is the same, for the version
// of the draws given; the machine's timing is not, so --repeat K replays it K times). The exit status is 0 when every
// seed held, 1 when one failed, 2 for a bad command line.
//
// The bounds the search sets its draws against, and the run's it checks, are those of docs/host.md, listed in
// lib/fault-plan.mjs (assumedBounds). A slower build stretches the slack given to the run's own work (work-seconds.mjs).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gunzipSync } from "node:zlib";
import { assumedBounds, callNames, describePlan, drawsVersions, latestDraws, methods, mustEndDone, planOf } from "./lib/fault-plan.mjs";
import { post, referencesOf, runHost, startFront, startPeer, useHost } from "./lib/host-run.mjs";
import { announceCalls, commandLine, judgeBudget, judgeSchedules, releaseCalls, serviceBudget, riddenOutNamedAsFailure, seedLine, signOffBeganAt, surplusUploadsOf, undeliveredOf } from "./lib/fault-judge.mjs";
import { announcedSessionOf, cleanUpsOf, projectOf, recordOf, signOffOf, verdictOf } from "./lib/report-words.mjs";
import { timeScale, workSeconds } from "./work-seconds.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const checkout = path.resolve(here, "..", "..");

// The most seeds "--jobs auto" runs at a time, however many CPUs there are: each seed runs one or two hosts at a time,
// with a dev stack and a front of its own, and spends most of its time waiting out its faults.
const mostJobs = 3;
const defaultDevStack = path.join(checkout, "Tests", "Peers", "dev-stack.mjs");

const usage = `usage: fault-search.mjs [--build DIR] [--host FILE] [--descriptor-set FILE] [--dev-stack FILE]
                       [--seeds A-B[,C...]] [--seed N] [--draws V] [--repeat K] [--budget SECONDS] [--jobs J|auto]
                       [--slack SECONDS] [--verbose] [--keep]

  --build DIR           the build folder whose host and descriptor set to use (default: build in the checkout)
  --host FILE           the host binary (default: DIR/bin/ZizevaHost)
  --descriptor-set FILE the schema's descriptor set (default: DIR/Proto/zizeva-descriptors.pb)
  --dev-stack FILE      the dev stack to run against (default: Tests/Peers/dev-stack.mjs of the checkout)
  --seeds LIST          the seeds, as numbers and ranges (default: 1-20)
  --seed N              one seed, to replay it
  --draws V             the version of the draws the seeds are drawn by (default ${latestDraws}, the latest; ${drawsVersions.join(", ")})
  --repeat K            run each seed K times (default 1)
  --budget SECONDS      start no seed after SECONDS (the seeds under way finish)
  --jobs J|auto         seeds at a time (default auto: one for each CPU this process may use, at most ${mostJobs})
  --slack SECONDS       the time the run's own work may add to a bound (default 3, stretched by the build's time scale)
  --verbose             print the runs' reports after each seed's line
  --keep                keep each seed's work folder (its sequence, state folders and reports)`;

function parseOptions(argv) {
  const given = { build: path.join(checkout, "build"), seeds: "1-20", draws: String(latestDraws), repeat: 1, budget: Infinity, jobs: "auto", verbose: false, keep: false };
  const takesValue = ["--build", "--host", "--descriptor-set", "--dev-stack", "--seeds", "--seed", "--draws", "--repeat", "--budget", "--jobs", "--slack"];
  for (let at = 0; at < argv.length; at++) {
    const name = argv[at];
    if (name === "--help" || name === "-h") {
      console.log(usage);
      process.exit(0);
    }
    if (name === "--verbose" || name === "--keep") {
      given[name.slice(2)] = true;
      continue;
    }
    if (!takesValue.includes(name)) {
      throw new Error(`unknown option ${name}`);
    }
    if (at + 1 >= argv.length) {
      throw new Error(`${name} needs a value`);
    }
    const value = argv[++at];
    const key = name.slice(2).replace(/-(\w)/g, (_, letter) => letter.toUpperCase());
    given[key] = value;
  }
  const number = (name, value, low) => {
    const parsed = Number(value);
    if (!/^\d+(\.\d+)?$/.test(String(value)) || parsed < low) {
      throw new Error(`--${name} takes a number of at least ${low}, not ${value}`);
    }
    return parsed;
  };
  const seeds = [];
  for (const item of String(given.seed ?? given.seeds).split(",")) {
    const match = /^\s*(\d+)\s*(?:-\s*(\d+))?\s*$/.exec(item);
    if (!match || (match[2] !== undefined && Number(match[2]) < Number(match[1]))) {
      throw new Error(`--seeds takes numbers and ranges (1-500,7), not ${item}`);
    }
    for (let seed = Number(match[1]); seed <= Number(match[2] ?? match[1]); seed++) {
      seeds.push(seed);
    }
  }
  const build = path.resolve(given.build);
  const draws = Number(given.draws);
  if (!/^\d+$/.test(String(given.draws)) || !drawsVersions.includes(draws)) {
    throw new Error(`--draws takes a version of the draws (${drawsVersions.join(", ")}), not ${given.draws}`);
  }
  return {
    seeds,
    draws,
    repeat: number("repeat", given.repeat, 1),
    budget: given.budget === Infinity ? Infinity : number("budget", given.budget, 1),
    jobs: given.jobs === "auto" ? Math.max(1, Math.min(mostJobs, os.availableParallelism(), seeds.length * number("repeat", given.repeat, 1))) : number("jobs", given.jobs, 1),
    slack: given.slack === undefined ? 3 : number("slack", given.slack, 0),
    slackGiven: given.slack !== undefined,
    verbose: given.verbose,
    keep: given.keep,
    host: path.resolve(given.host ?? path.join(build, "bin", "ZizevaHost")),
    descriptorSet: path.resolve(given.descriptorSet ?? path.join(build, "Proto", "zizeva-descriptors.pb")),
    devStack: path.resolve(given.devStack ?? defaultDevStack),
  };
}

let options;
try {
  options = parseOptions(process.argv.slice(2));
  for (const [name, file] of [["--host", options.host], ["--descriptor-set", options.descriptorSet], ["--dev-stack", options.devStack]]) {
    if (!fs.existsSync(file) || !fs.statSync(file).isFile()) {
      throw new Error(`${name} ${file}: no such file`);
    }
  }
} catch (error) {
  console.error(`fault-search: ${error.message}\n${usage}`);
  process.exit(2);
}
useHost(options.host);

// The command that replays a seed as this search ran it, to paste into a shell.
function replayOf(seed) {
  const words = ["bash", path.join(checkout, "scripts", "fault-search.sh"), "--host", options.host, "--descriptor-set", options.descriptorSet];
  if (options.devStack !== defaultDevStack) {
    words.push("--dev-stack", options.devStack);
  }
  if (options.draws !== latestDraws) {
    words.push("--draws", String(options.draws));
  }
  if (options.slackGiven) {
    words.push("--slack", String(options.slack));
  }
  words.push("--seed", String(seed));
  return `${timeScale !== 1 ? `ZIZEVA_TEST_TIME_SCALE=${timeScale} ` : ""}${commandLine(words)}`;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The dev stacks and host runs under way, stopped if the search itself fails.
const live = { stacks: new Set(), runs: new Set() };
const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;
const signalNumbers = { SIGINT: 2, SIGTERM: 15 };
const createUploads = methods.CreateUploads.name;

async function getJson(url) {
  const answer = await fetch(url);
  if (!answer.ok) {
    throw new Error(`${url}: ${answer.status}`);
  }
  return answer.json();
}

// Sets the dev service, its upload store and the front as the plan says. A method's second and later scripts go after
// its first, in turn.
async function arm(plan, baseUrl, front, answers, armed) {
  const scripted = new Set();
  for (const fault of plan.faults) {
    if (fault.kind === "service") {
      const method = callNames[fault.method];
      await post(`${baseUrl}/__dev/script`, { method, ...fault.script, queue: scripted.has(method) });
      scripted.add(method);
    } else if (fault.kind === "pace") {
      await post(`${baseUrl}/__dev/pace`, { method: methods[fault.method].name, ...fault.pace });
    } else if (fault.kind === "store") {
      await post(`${baseUrl}/upload-sink/script`, fault.script);
    } else if (fault.kind === "gateway") {
      answers[callNames[fault.method]] = { ...fault.answer };
    } else if (fault.kind === "line") {
      front.at(methods[fault.method].name, fault.index, fault.when, (entry) => {
        const begin = () => {
          try {
            if (fault.how === "blackhole") {
              front.blackHole(fault.ms);
            } else if (fault.how === "refuse") {
              // The connection the call went on is lost with its answer, and the line refuses connections meanwhile.
              entry.cutOff();
              front.refuse(fault.ms).catch((error) => armed.errors.push(`the front's break failed: ${error.message}`));
            } else {
              front.cut(fault.ms);
            }
          } catch (error) {
            armed.errors.push(`the front's ${fault.how} failed: ${error.message}`);
          }
        };
        if (fault.afterMs > 0) {
          setTimeout(begin, fault.afterMs);
        } else {
          begin();
        }
      });
    } else if (fault.kind === "realtime") {
      armed.timers.push(setTimeout(() => front.cutRealtime(fault.ms), fault.afterMs));
    }
  }
  return scripted;
}

// Ends every fault: the next run meets a calm service.
async function calm(plan, baseUrl, front, scripted) {
  front.calm();
  for (const method of scripted) {
    await post(`${baseUrl}/__dev/script`, { method, times: 0 });
  }
  for (const fault of plan.faults.filter((each) => each.kind === "pace")) {
    await post(`${baseUrl}/__dev/pace`, { method: methods[fault.method].name, holdMs: 0, answerDelayMs: 0 });
  }
  await post(`${baseUrl}/upload-sink/reset`, {});
}

// Lets the service finish what it holds: resolves once it holds no call and no PUT, twice in a row, or with what it
// still holds when the bound passes.
async function settle(baseUrl, boundMs) {
  const until = Date.now() + boundMs;
  let quiet = 0;
  let busy = null;
  while (Date.now() < until) {
    busy = await getJson(`${baseUrl}/__dev/busy`);
    quiet = busy.calls.length === 0 && busy.puts === 0 ? quiet + 1 : 0;
    if (quiet >= 2) {
      return null;
    }
    await pause(200);
  }
  return busy;
}

// Starts a run of the host on the plan's sequence through the front, sending it the stop signals its plan gives.
function startRun(label, plan, context, { stateDir, signal, commandWait = plan.commandWait }) {
  const run = { label, stateDir, signals: [], lines: [], timers: [], startedAt: Date.now(), endedAt: 0, result: null, record: null, commandWait };
  const args = ["--api-url", context.url, "--sequence", context.sequenceFile, "--timeout", String(plan.timeout), "--command-wait", String(commandWait)];
  if (stateDir) {
    args.push("--state-dir", stateDir);
  }
  const send = (name) => {
    if (!run.endedAt) {
      run.signals.push({ name, at: Date.now() });
      running.kill(name);
    }
  };
  const fire = () => {
    send(signal.name);
    if (signal.second) {
      run.timers.push(setTimeout(() => send(signal.second.name), signal.second.afterMs));
    }
  };
  let lineFired = false;
  const running = runHost(args, { ZIZEVA_API_KEY: context.apiKey }, (line) => {
    run.lines.push({ line, at: Date.now() });
    if (signal?.at.line && !lineFired && line.startsWith(signal.at.line)) {
      lineFired = true;
      run.timers.push(setTimeout(fire, signal.at.afterMs));
    }
    return undefined;
  }, { cwd: context.work, killAfter: plan.timeout + 60 * timeScale });
  run.kill = (name) => running.kill(name);
  live.runs.add(run);
  if (signal?.at.call) {
    context.front.at(methods[signal.at.call].name, signal.at.index, "request", () => run.timers.push(setTimeout(fire, signal.at.afterMs)));
  } else if (signal && !signal.at.line) {
    run.timers.push(setTimeout(fire, signal.at.afterMs));
  }
  run.done = running.then((result) => {
    live.runs.delete(run);
    run.endedAt = Date.now();
    run.result = result;
    for (const timer of run.timers) {
      clearTimeout(timer);
    }
    const recordFile = stateDir ? path.join(stateDir, "host-run.json") : null;
    run.record = recordFile && fs.existsSync(recordFile) ? recordOf(fs.readFileSync(recordFile, "utf8")) : null;
    return run;
  });
  return run;
}

// The resource ids of an answer of CreateUploads as the front kept it (Connect's binary or JSON form, perhaps gzipped).
function idsOfAnswer(entry) {
  if (!entry.answer) {
    return [];
  }
  let bytes = entry.answer;
  if (/gzip/i.test(entry.answerHeaders?.["content-encoding"] ?? "")) {
    try {
      bytes = gunzipSync(bytes);
    } catch {
      return [];
    }
  }
  return [...new Set(bytes.toString("latin1").match(/res_[0-9a-f]{20}/g) ?? [])];
}

// What the service holds of one run: its presence, host session and lease, and its uploads left unfinished.
function heldOf(state, run, now) {
  const project = run.project;
  const presence = project ? Object.keys(state.presence?.[project] ?? {}) : [];
  const sessions = Object.keys(state.hosts?.sessions ?? {});
  const hostSession = run.session ? sessions.filter((key) => key.toLowerCase().endsWith(`/${run.session.toLowerCase()}`)) : [];
  const leases = Object.entries(state.lease?.leases ?? {})
    .filter(([key, lease]) => project && key.startsWith(`${project}/`) && (!run.session || !lease.holderSessionId || lease.holderSessionId.toLowerCase() === run.session.toLowerCase()))
    .filter(([, lease]) => !(Number(lease.expiresAt) <= now))
    .map(([key]) => key);
  const unfinished = project ? Object.values(state.resources ?? {}).filter((resource) => resource.projectId === project && resource.status !== "ready") : [];
  return { presence, "host session": hostSession, lease: leases, unfinished };
}

// Reads a run's report and the service's view of it: its project and session.
function readRun(run, state) {
  const out = run.result?.out ?? [];
  run.verdict = verdictOf(out);
  run.signOff = signOffOf(out);
  run.project = projectOf(out);
  const described = /editor session ([^)\s]+)\)/.exec(state.projects?.[run.project]?.description ?? "")?.[1];
  const recorded = run.record?.runs.find((each) => each.project_id === run.project)?.session;
  run.session = described ?? announcedSessionOf(out) ?? "";
  if (!run.session && recorded) {
    run.session = recorded;
  }
  run.signOffAt = signOffBeganAt(run);
  run.guardKilled = run.result?.signal === "SIGKILL";
}

// The invariants of the runs against what the service holds once it has finished what it held.
// runs are the runs judged now; earlier, those of the seed judged before them (whose projects and sessions are theirs);
// flagged, the projects whose scene references were found wanting already (said once).
function judge(runs, earlier, service, front, sequence, problems, flagged) {
  const { state, at: now } = service;
  const add = (invariant, text) => problems.push({ invariant, text });

  // 1, over every project the service holds.
  const resources = state.resources ?? {};
  const scenes = Object.values(state.sync?.scenes ?? {});
  const labelOf = (projectId) => [...runs, ...earlier].find((run) => run.project === projectId)?.label;
  const references = referencesOf(state);
  for (const projectId of new Set(references.map((ref) => ref.projectId))) {
    const refs = references.filter((ref) => ref.projectId === projectId);
    const missing = refs.filter((ref) => resources[ref.id]?.status !== "ready");
    if (missing.length > 0 && !flagged.has(projectId)) {
      flagged.add(projectId);
      const shown = missing.slice(0, 3).map((ref) => `${ref.what}: ${ref.id} ${resources[ref.id]?.status ?? "gone"}`);
      const label = labelOf(projectId);
      add(1, `${missing.length} of the ${refs.length} references of ${label ? `the ${label} run's project` : `project ${projectId}`} name resources the service does not hold finished (${shown.join("; ")})${runs.length === 1 && earlier.length > 0 ? `, after the ${runs[0].label} run` : ""}`);
    }
  }

  // The ids the host learnt from CreateUploads: answers that reached it whole before its run's sign-off had waited its
  // 5 s for them (less half a second, for the timing of this side).
  const runOfProject = new Map(runs.filter((each) => each.project).map((each) => [each.project, each]));
  const learnt = new Set();
  for (const entry of front.passed.filter((each) => each.method === createUploads && each.delivered)) {
    for (const id of idsOfAnswer(entry)) {
      const run = runOfProject.get(resources[id]?.projectId);
      if (!run || entry.deliveredAt < run.signOffAt + (assumedBounds.signOffWait - 0.5) * 1000) {
        learnt.add(id);
      }
    }
  }

  for (const run of runs) {
    const { code, signal } = run.result;
    const sent = run.signals.filter((each) => each.at <= run.endedAt);
    // 6 first: a run the guard killed says nothing more.
    if (run.guardKilled) {
      add(6, `the ${run.label} run was still running ${seconds(run.endedAt - run.startedAt)} after its start (--timeout ${run.timeoutSeconds}), and was killed`);
      continue;
    }
    const slack = options.slack * timeScale * 1000;
    const lasted = run.endedAt - run.startedAt;
    const bound = (run.timeoutSeconds + assumedBounds.signOffWait + assumedBounds.exitWait) * 1000 + slack;
    if (lasted > bound) {
      add(6, `the ${run.label} run lasted ${seconds(lasted)}, past its --timeout ${run.timeoutSeconds} s and the sign-off's and exit's ${assumedBounds.signOffWait + assumedBounds.exitWait} s`);
    }
    if (sent.length > 0) {
      const after = run.endedAt - sent[0].at;
      if (after > (assumedBounds.signOffWait + assumedBounds.exitWait) * 1000 + slack) {
        add(6, `the ${run.label} run ended ${seconds(after)} after its ${sent[0].name}, past the sign-off's and exit's ${assumedBounds.signOffWait + assumedBounds.exitWait} s`);
      }
      const apart = sent.find((each, index) => index > 0 && each.at - sent[0].at > (assumedBounds.sameStop + 0.1) * 1000);
      if (apart && run.endedAt - apart.at > Math.min(1500 * timeScale, 1000 + slack)) {
        add(6, `the ${run.label} run ended ${seconds(run.endedAt - apart.at)} after a second ${apart.name}, which ends a run at once`);
      }
    }

    // 2.
    const { kind, line } = run.verdict;
    const stopped = sent[0];
    // A stopped run exits 128 + the signal's number: the first's, or the second's that ended it at once (its verdict
    // names the first).
    const byStop = sent.map((each) => 128 + signalNumbers[each.name]);
    const expected = kind === "done" ? [0] : kind === "incomplete" ? [3] : kind === "failed" ? [1, ...byStop] : [];
    const namesStop = /^FAILED: stopped by (SIG\w+)/.exec(line)?.[1];
    if (kind === "none") {
      add(2, `the ${run.label} run's last line is no verdict: "${line}" (exit ${code ?? signal})`);
    } else if (!expected.includes(code)) {
      add(2, `the ${run.label} run exits ${code ?? signal} with "${line.slice(0, 120)}"${stopped ? ` after a ${stopped.name}` : ""}`);
    } else if (namesStop && (stopped?.name !== namesStop || code === 1)) {
      add(2, `the ${run.label} run exits ${code} with "${line.slice(0, 120)}"${stopped ? ` after a ${stopped.name}` : ", though it was sent no signal"}`);
    }
    const riddenOut = kind === "failed" ? riddenOutNamedAsFailure(line) : null;
    if (riddenOut) {
      add(2, `the ${run.label} run ends "${line.slice(0, 200)}" (exit ${code ?? signal}), naming "${riddenOut}" as the call's own failure, an answer the docs say a step rides out for its limit`);
    }
    if (run.mustBeDone && kind !== "done") {
      add(2, `the ${run.label} run met only what the docs say a run rides out (${run.mustBeDone}), and ends "${line.slice(0, 200)}" (exit ${code ?? signal})`);
    }
    if (kind === "done") {
      const problem = undeliveredOf(run, scenes, resources, sequence);
      if (problem) {
        add(2, `the ${run.label} run says Done, but ${problem}`);
      }
    }

    // 3: what the service holds unfinished of the run's uploads that the host learnt of.
    const held = heldOf(state, run, now);
    const records = run.record?.runs ?? [];
    const recordedIds = new Set(records.flatMap((each) => each.resources));
    if (!run.signOff?.atOnce) {
      const known = held.unfinished.filter((resource) => learnt.has(resource.id));
      const uploads = run.signOff?.uploads ?? { unconfirmed: 0, notReleased: 0, left: 0 };
      const named = uploads.unconfirmed + uploads.notReleased + uploads.left;
      if (known.length > named) {
        add(3, `the service holds ${known.length} upload(s) of the ${run.label} run unfinished (${known.slice(0, 4).map((resource) => `${resource.id} ${resource.status}`).join(", ")}) that the host was told of, and its report counts ${named} as unconfirmed, not released or left`);
      }
      if (run.stateDir) {
        const unkept = known.filter((resource) => !recordedIds.has(resource.id));
        if (unkept.length > 0) {
          add(3, `the ${run.label} run's record does not keep ${unkept.length} upload(s) it left unfinished on the service (${unkept.slice(0, 4).map((resource) => resource.id).join(", ")})`);
        }
      }
      const surplus = surplusUploadsOf(run, known, state);
      if (surplus) {
        add(3, surplus);
      }
    }

    // 4: the sign-off's words against what the service holds.
    const said = run.signOff?.said ?? {};
    for (const thing of ["presence", "host session", "lease"]) {
      const words = said[thing] ?? { state: "nothing", words: "(no sign-off said)" };
      if (held[thing].length > 0 && words.state !== "open") {
        add(4, `the ${run.label} run's sign-off says "${words.words}" ${words.state === "done" ? "" : "(nothing to clear) "}but the service holds its ${thing} (${held[thing][0]})`);
      }
    }
    const open = Object.values(said).some((words) => words.state === "open") || (run.signOff?.uploads.unconfirmed ?? 0) + (run.signOff?.uploads.left ?? 0) > 0;
    if (run.stateDir && open && !records.some((each) => (run.session && each.session.toLowerCase() === run.session.toLowerCase()) || (run.project && each.project_id === run.project))) {
      add(4, `the ${run.label} run's sign-off leaves a part open ("${run.signOff.line.slice(0, 160)}"), but its record does not keep the run`);
    }
  }

  // 4, for host sessions that no run named: each belongs to a run whose session is not known.
  const knownSessions = [...runs, ...earlier].map((run) => run.session.toLowerCase()).filter((id) => id);
  const orphans = Object.keys(state.hosts?.sessions ?? {}).filter((key) => !knownSessions.some((id) => key.toLowerCase().endsWith(`/${id}`)));
  const unnamed = runs.filter((run) => !run.session && !run.guardKilled);
  if (orphans.length > 0 && (unnamed.length === 0 || unnamed.every((run) => (run.signOff?.said["host session"].state ?? "nothing") !== "open"))) {
    add(4, `the service holds host session ${orphans[0]}, which ${unnamed.length ? `the ${unnamed.map((run) => run.label).join(" and ")} run(s) said nothing open of` : "no run named"}`);
  }
}

// 5: after the next run with the earlier run's state folder, nothing of the earlier run's is left, unless the next run
// said it could not clear it and keeps it listed.
function judgeNext(earlier, next, service, problems) {
  const { state, at: now } = service;
  if (next.guardKilled) {
    return;
  }
  const said = [...cleanUpsOf(next.result.out).entries()].find(([session]) => earlier.session && session.toLowerCase() === earlier.session.toLowerCase())?.[1];
  const held = heldOf(state, earlier, now);
  const recordedIds = new Set((earlier.record?.runs ?? []).flatMap((each) => each.resources));
  const left = [
    ...["presence", "host session", "lease"].filter((thing) => held[thing].length > 0).map((thing) => `its ${thing}`),
    ...held.unfinished.filter((resource) => recordedIds.has(resource.id)).map((resource) => `upload ${resource.id} ${resource.status}`),
  ];
  if (left.length === 0) {
    return;
  }
  if (said?.state === "open") {
    const listed = (next.record?.runs ?? []).some((each) => each.session.toLowerCase() === earlier.session.toLowerCase());
    if (!listed) {
      problems.push({ invariant: 5, text: `the next run says it could not clear what the earlier run left ("${said.line.slice(0, 160)}"), but no longer lists that run` });
    }
    return;
  }
  problems.push({ invariant: 5, text: `after the next run with its state folder${said ? ` ("${said.line.slice(0, 120)}")` : ""}, the service still holds ${left.slice(0, 4).join(", ")} of the earlier run` });
}

// Runs one seed's plan: resolves with the problems found (empty when every invariant held).
async function runSeed(plan) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), `zizeva-fault-search-${plan.seed}-`));
  const sequenceFile = path.join(work, "sequence.json");
  fs.writeFileSync(sequenceFile, JSON.stringify({ ...plan.sequence, markers: plan.sequence.markers.map(({ twinOf, ...marker }) => marker) }, null, 1));
  const apiKey = `zzv_search_${Math.random().toString(16).slice(2)}`;
  const problems = [];
  const runs = [];
  const started = Date.now();
  let stack = null;
  let front = null;
  // What arm() set going, and what of it failed (a fault of the search's own).
  const armed = { timers: [], errors: [] };
  // For --keep: what the service held last.
  const kept = { state: null };
  // What became of the plan's stop signal and second run, when either did not come.
  const notes = {};
  try {
    stack = await startPeer(options.devStack, [options.descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    live.stacks.add(stack);
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const answers = {};
    front = await startFront(stack.port, answers, { keepAnswersOf: [createUploads], keepRequestsOf: [...releaseCalls, ...announceCalls, methods.CreateUploads.name, methods.FinalizeUploads.name] });
    const context = { url: `http://127.0.0.1:${front.port}`, apiKey, sequenceFile, work, front };
    const scripted = await arm(plan, baseUrl, front, answers, armed);

    const first = startRun("first", plan, context, { stateDir: plan.stateDir ? path.join(work, "state-first") : null, signal: plan.signal });
    first.timeoutSeconds = plan.timeout;
    first.mustBeDone = mustEndDone(plan) ? "the service busy or away within the steps' limits" : "";
    runs.push(first);
    let second = null;
    if (plan.second) {
      const begin = () => {
        if (!second && !first.endedAt) {
          second = startRun("second", plan, context, { stateDir: plan.second.stateDir ? path.join(work, "state-second") : null, signal: null });
          second.timeoutSeconds = plan.timeout;
          runs.push(second);
        }
      };
      if (plan.second.at.call) {
        front.at(methods[plan.second.at.call].name, plan.second.at.index, "request", () => armed.timers.push(setTimeout(begin, plan.second.at.afterMs)));
      } else {
        armed.timers.push(setTimeout(begin, plan.second.at.afterMs));
      }
    }
    await first.done;
    for (const timer of armed.timers) {
      clearTimeout(timer);
    }
    if (second) {
      await second.done;
    }
    const came = (at) => (at.call ? front.passed.some((entry) => entry.method === methods[at.call].name && entry.index === at.index)
      : at.line ? first.lines.some(({ line }) => line.startsWith(at.line)) : true);
    const where = (at) => (at.call ? `no ${at.call} #${at.index + 1} came` : `no line "${at.line.trim()}" came`);
    if (plan.signal && first.signals.length === 0) {
      notes.signal = `not sent: ${came(plan.signal.at) ? "the run had ended first" : where(plan.signal.at)}`;
    } else if (plan.signal?.second && first.signals.length === 1) {
      notes.signal = `the second not sent: the run had ended first`;
    }
    if (plan.second && !second) {
      notes.second = `not started: ${came(plan.second.at) ? "the first run had ended first" : where(plan.second.at)}`;
    }

    const stillBusy = await settle(baseUrl, (assumedBounds.longestSpell + assumedBounds.longestHold + 15) * 1000 * timeScale);
    if (stillBusy) {
      problems.push({ invariant: 0, text: `the dev service still holds ${JSON.stringify(stillBusy).slice(0, 200)} long after the runs (the search's own bounds)` });
    }
    let service = { state: await getJson(`${baseUrl}/__dev/state`), at: Date.now() };
    kept.state = service.state;
    for (const run of runs) {
      readRun(run, service.state);
    }
    const flagged = new Set();
    judge(runs, [], service, front, plan.sequence, problems, flagged);
    judgeSchedules(runs, front, problems);
    judgeBudget(runs, front, problems, { reactionMs: workSeconds(serviceBudget.reactionMs / 1000) * 1000 });
    problems.push(...armed.errors.map((text) => ({ invariant: 0, text })));

    if (plan.next && first.stateDir && !first.guardKilled) {
      await calm(plan, baseUrl, front, scripted);
      // Against a calm service the next run has nothing to wait out: it waits for commands no longer than a short run.
      const commandWait = Math.min(plan.commandWait, 3);
      const next = startRun("next", plan, context, { stateDir: first.stateDir, signal: null, commandWait });
      next.timeoutSeconds = plan.timeout;
      next.mustBeDone = mustEndDone({ ...plan, faults: [], signal: null, second: null, commandWait }) ? "a calm service" : "";
      await next.done;
      runs.push(next);
      const stillBusyAfter = await settle(baseUrl, (assumedBounds.longestHold + 15) * 1000 * timeScale);
      if (stillBusyAfter) {
        problems.push({ invariant: 0, text: `the dev service still holds ${JSON.stringify(stillBusyAfter).slice(0, 200)} after the next run` });
      }
      service = { state: await getJson(`${baseUrl}/__dev/state`), at: Date.now() };
      kept.state = service.state;
      readRun(next, service.state);
      judge([next], runs.filter((run) => run !== next), service, front, plan.sequence, problems, flagged);
      judgeSchedules([next], front, problems);
      judgeBudget([next], front, problems, { reactionMs: workSeconds(serviceBudget.reactionMs / 1000) * 1000 });
      judgeNext(first, next, service, problems);
    }
  } catch (error) {
    problems.push({ invariant: 0, text: `the search itself failed: ${String(error?.stack ?? error).split("\n").slice(0, 3).join(" ")}` });
  } finally {
    for (const timer of armed.timers) {
      clearTimeout(timer);
    }
    for (const run of runs.filter((each) => !each.endedAt)) {
      run.kill("SIGKILL");
      await run.done;
    }
    await front?.stop();
    await stack?.stop();
    live.stacks.delete(stack);
    if (options.keep) {
      for (const run of runs) {
        fs.writeFileSync(path.join(work, `${run.label}-report.txt`), `${(run.result?.out ?? []).join("\n")}\n`);
        fs.writeFileSync(path.join(work, `${run.label}-log.txt`), run.result?.err ?? "");
      }
      fs.writeFileSync(path.join(work, "service-state.json"), JSON.stringify(kept.state, null, 1));
      const startedAt = runs[0]?.startedAt ?? started;
      fs.writeFileSync(path.join(work, "calls.txt"), (front?.passed ?? []).map((entry) => [((entry.at - startedAt) / 1000).toFixed(3), entry.method.split("/")[1], `#${entry.index + 1}`,
        entry.gave ? `front ${entry.gave}` : `service ${entry.answered}`, entry.delivered ? "delivered" : "not delivered", entry.request?.toString("latin1").match(/res_[0-9a-f]{20}/)?.[0] ?? ""].join(" ")).join("\n") + "\n");
    } else {
      fs.rmSync(work, { recursive: true, force: true });
    }
  }
  return { problems, runs, work, notes, ms: Date.now() - started };
}

// The seeds, K times each, J at a time, within the budget.
async function main() {
  const tasks = options.seeds.flatMap((seed) => Array.from({ length: options.repeat }, (_, replay) => ({ seed, replay })));
  const startedAt = Date.now();
  const { exitWait, signOffWait, callDeadline, finalisationLands, longestHold } = assumedBounds;
  console.log(`fault-search: ${options.seeds.length} seed(s)${options.repeat > 1 ? `, ${options.repeat} times each` : ""}, ${options.jobs} at a time, draws version ${options.draws}, host ${options.host}; `
    + `the bounds assumed: the exit's ${exitWait} s, the sign-off's ${signOffWait} s, the client's deadline of ${callDeadline} s, a finalisation landing within ${finalisationLands} s`
    + `${options.draws === 1 ? "" : `, holds, late answers and spells drawn about each and up to ${longestHold} s`}`);
  const results = [];
  let skipped = 0;
  // A fault of the search's own that escapes a seed ends the search, naming the seeds under way.
  const underWay = new Set();
  const crashed = (error) => {
    console.log(`fault-search: the search itself failed with seed(s) ${[...underWay].join(", ") || "none"} under way: ${String(error?.stack ?? error)}`);
    for (const run of live.runs) {
      run.kill("SIGKILL");
    }
    Promise.all([...live.stacks].map((stack) => stack.stop())).finally(() => process.exit(1));
  };
  process.on("uncaughtException", crashed);
  process.on("unhandledRejection", crashed);
  const worker = async () => {
    while (tasks.length > 0) {
      if ((Date.now() - startedAt) / 1000 > options.budget) {
        skipped += tasks.length;
        tasks.length = 0;
        return;
      }
      const { seed, replay } = tasks.shift();
      const plan = planOf(seed, options.draws);
      underWay.add(seed);
      const { problems, runs, work, notes, ms } = await runSeed(plan);
      underWay.delete(seed);
      results.push({ seed, problems, ms });
      const name = `seed ${seed}${options.repeat > 1 ? ` (${replay + 1} of ${options.repeat})` : ""}`;
      const ran = runs.map((run) => `${run.label} ${run.result?.code ?? run.result?.signal ?? "?"} in ${seconds((run.endedAt || Date.now()) - run.startedAt)}`
        + `${run.signals.length ? ` (${run.signals.map((each) => `${each.name} at ${seconds(each.at - run.startedAt)}`).join(", ")})` : ""}`).join(", ");
      const drew = describePlan(plan, notes);
      console.log(seedLine({ name, problems, ran, ms, drew, replay: replayOf(seed) }));
      if (options.verbose) {
        for (const run of runs) {
          console.log(`  the ${run.label} run's report (exit ${run.result?.code ?? run.result?.signal}; signals ${run.signals.map((each) => `${each.name} at ${seconds(each.at - run.startedAt)}`).join(", ") || "none"}; ${seconds(run.endedAt - run.startedAt)}):`);
          for (const line of (run.result?.out ?? []).filter((text) => !/^ {2}(still|key) captured:/.test(text))) {
            console.log(`    ${line}`);
          }
        }
      }
      if (options.keep) {
        console.log(`  kept in ${work}`);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(options.jobs, tasks.length) }, worker));
  const failed = results.filter((result) => result.problems.length > 0);
  const byInvariant = new Map();
  for (const result of failed) {
    for (const invariant of new Set(result.problems.map((problem) => problem.invariant))) {
      byInvariant.set(invariant, [...(byInvariant.get(invariant) ?? []), result.seed]);
    }
  }
  const mean = results.length ? results.reduce((sum, result) => sum + result.ms, 0) / results.length : 0;
  console.log(`fault-search: ${results.length} seed run(s) in ${seconds(Date.now() - startedAt)} (a seed ${seconds(mean)} on average)${skipped ? `, ${skipped} left for the budget` : ""}: `
    + `${results.length - failed.length} held, ${failed.length} failed${byInvariant.size ? ` (${[...byInvariant.entries()].sort(([a], [b]) => a - b).map(([invariant, seeds]) => `invariant ${invariant}: seed(s) ${[...new Set(seeds)].join(", ")}`).join("; ")})` : ""}`);
  process.exit(failed.length > 0 ? 1 : 0);
}

await main();
