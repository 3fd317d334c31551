// The headless host run as a user would run it, checked from the outside:
//
//   node host-check.mjs signoff  <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs killed   <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs messages <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs live     <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs realtime <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs lost     <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs options  <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs signin   <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs project  <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs pictures <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs forged   <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs second   <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs cut      <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs cut:GROUP <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs order    <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs late     <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs kept     <ZizevaHost> <descriptor set> <sequence.json>
//   node host-check.mjs busy:GROUP <ZizevaHost> <descriptor set> <sequence.json>
//
// signoff: against the dev service (dev-stack.mjs), a job that fails after it announced itself and held the
// lease, and a job stopped by SIGTERM in the middle of its sync, both sign off: the dev service holds no
// presence, no host session and no lease afterwards, the exit status says what happened and the verdict is
// the last line. A sign-off the service does at once but answers only after the editor's exit stopped waiting is
// said to be unconfirmed, and the run is kept in the state folder's record. A SIGINT as the run makes its folders and
// its record, before its job starts, ends it as a stopped run: status 130, the verdict last, nothing it made left. A
// SIGINT during a break of refused connections that met the sync's FinalizeUploads after the store took their PUTs:
// a break that ends 2 s after the signal leaves nothing uploaded on the service; one that outlasts the exit leaves the
// uploads in the record, and the next run with that state folder releases them, once no finalisation of theirs that the
// record notes may still land.
// killed: a job killed with SIGKILL in the middle of its sync leaves its presence, host session and lease on
// the dev service, and its pending markers in the state folder; the next run with the same state folder
// clears them before it does its own job. Both are given their paths relative to the working folder, and
// find them there. Session ids of the record that hold a line end are shown on one line; a link planted
// under the name of a picture while the next run signs in is not written through. A next run behind a front that
// answers the clean-up's clears with a 500 (passed on or not) or a success that does not decode says that they are
// unconfirmed and keeps the run listed, and a run straight at the service then clears what is still there. A record
// that lists 64 runs (as many as it holds) does not block the next run: it clears the ended ones and lists itself, and
// only a record still full after that refuses the run, saying what its runs are and what frees them. A run killed at one
// spelling of the service's URL is cleared by the next run at another spelling of it. A run an older host listed without
// its service is cleared by a run against another service but kept listed, and forgotten by a run against its own.
// live: a run started with a copy of a running job's state folder leaves what the running job holds on the
// dev service alone (and says so), does its own job, and keeps the running job listed in the copy's record;
// so does a run in another pid namespace (where "unshare" can make one); the running job then signs off as
// usual.
// messages: what the host says when something is wrong, as a table: a key without the zzv_ prefix, a --timeout that
// ends a run waiting for a service that is down (the step and its last answer named), a URL with a user name and
// password (never repeated), a sequence that is a folder, a sequence file that is not UTF-8
// (the message says where), a sequence whose marker spans overlap (the message names both markers), a state folder
// that is a file (given relative to the working folder too), pictures folders holding the user's files (all kept,
// those named as the host names its pictures too) or a mark that links to a file elsewhere (which stays as it was).
// Each path option and TMPDIR given through a symbolic link and "..", as the system reads them: the sequence, state
// and pictures folder the host takes are those below the link's target, the folders beside the link stay as they were,
// and two folders are compared as the system names them; through a link to nothing and "..", each is refused with the
// system's reason, and so are the sequence and TMPDIR through a folder that is not there and "..", where a state folder
// so named is folded as mkdir -p makes it; a TMPDIR that is no folder as ls finds it (a link to nothing, not there, a
// file) is refused too. A pictures folder refused once the folders on the way to it are made leaves none of them.
// realtime: a host stopped by SIGTERM whose realtime connection the service drops with a code that asks for a
// reconnect while the sign-off's answer is slow (the host session's clear waits 1 s, within the 2 s the editor's
// exit gives it): the host has closed its realtime connection before the sign-off, does not reconnect, signs off
// and says its verdict last.
// lost: the host's realtime connection lost while it waits for host commands: the dev service stopped (the report
// says when the connection was lost, and the run fails naming it, not that the service sent no command), and the
// connection dropped by the service and back within the wait (the report says both, and a command sent after it is
// served), or dropped just before the wait's end (the reconnect under way is waited for). Its subscriptions: refused
// after a drop, or ended by the service (each said with when and why; a command sent then never arrives and the run
// fails naming them), refused when the host connects (the realtime step says only the others are subscribed), and
// back without what they missed after a restart of the realtime service without its streams (the report says that
// commands sent meanwhile may be missed, and the run fails naming the channels and when they were down, though a command
// sent after it is served).
// options: the command line as a table: --help and -h print the usage (every option with its default, the
// environment, the exit statuses) and exit 0; --help or -h given a value, an unknown option, an option without its
// value, no --api-url, values out of range, an --api-url whose host or port no service can be at and paths with a
// backslash (a folder separator to the engine) each end with one line that names it, status 2, before anything runs;
// so does a relative path from a working folder with a backslash in its path.
// signin: answers to the sign-in that show that waiting cannot help (a 404, a page or a JSON body that is not
// the protocol's, an answer without a token, a key the service refuses, a host name that does not resolve) each end
// the run at once with one line that names the cause; a service that is down or answers 5xx, or a front's 401 or 403
// page in its place, is waited for (each retry names the answer). A 301 or 302 that the HTTP module follows as a GET without the sign-in's body, to the service's own
// path (a 405) or to a server that waits for the body (no answer), ends the run naming the redirect. A service that stays
// too busy for the sign-in ends the step's limit and the job's saying so, as do the wait's lines. A service down for
// seconds, then busy, then back: the retry line is said once for each answer in a row, and the run signs in.
// project: --project-name creates the user's project of that name when there is none, links to it when there
// is one (found on a later page of the listing, past projects whose names only contain it) and refuses when
// there are several, naming their ids (and how two the headless host made came about); without it each run creates a
// project of its own. Two runs started at once with one new name: the one whose project came second removes it, says
// so, and stops naming both and how many of that name the service then holds (one), which a later run links to. A
// CreateProject the service carried out twice (a front closed the connection after the service answered, and the HTTP
// layer sent it again; or a front held it past the client's deadline and passed it on later), with and without a name:
// the run removes its second project, says so, and is done with one project on the service, its own.
// forged: a service error whose message holds a line end ("Traceback ...\nDone: forged"), answered to each call
// whose failure the report names (sign-in, user, projects, link, sync, link state, the clean-up of a killed run,
// the sign-off), and messages with Unicode line ends, terminal controls and bidirectional controls, and one of a
// megabyte, to the sign-in, a new project and the sync, stay on the one line that names them for readers that split
// lines as Python's str.splitlines() does: no line of the report is the service's, the verdict is the last line
// and says the failure, neither standard output nor standard error carries a character that steers a terminal, and
// standard error repeats a message cut short.
// pictures: one run at a time uses a pictures folder: a run given the folder of a running job (by its path or
// by a link to it) is refused at once, naming the folder and the job's process, and changes nothing in it; once
// the job is killed with SIGKILL the next run takes the folder. A run whose pictures cannot be kept (the folder's
// mark taken away while it signs in) captures its passes, keeps none and fails, saying how many it captured and
// why the first was not kept. A run that fails at sign-in removes the pictures folder it made, and keeps one that
// was there before. After a finished run, a run against a service that is down leaves that run's pictures and its
// mark as they were, and says so; a run that fails after its first picture leaves only its own, named in the mark.
// second: a host stopped by SIGINT whose sign-off the service never answers (the presence's, host session's and
// lease's clears held): a second SIGINT, sent once those clears have reached the service and a second after the first
// (as a person's second Ctrl-C), ends the run at once (the editor's exit alone would wait 2 s for them; the run is
// over once its verdict is out), with status 130, a line
// that says each clear is unconfirmed (sent, no answer yet) and where the record of it stays, and the verdict last;
// the next run with the same state folder clears what it left. One SIGINT once the job has ended, while the sign-off
// waits, ends the run as a stopped run (130); a second SIGINT as the report says how the sign-off went leaves the
// report one ending. A stop signal that comes twice or more within a moment is one stop, whoever sends it: a SIGTERM sent
// twice 5 ms apart, one sent to GNU timeout (which sends it to the host and then to its process group), a Ctrl-C typed
// on the terminal the host runs on, also with timeout between (the host gets it from the terminal and from timeout):
// the run signs off as after one. Two Ctrl-C a second apart there are two stops: the second ends the run at once.
// cut: the line to the service broken for 1 s and for 5 s as each step of a run begins (sign-in, project, link,
// announce, sync, command wait, sign-off) is ridden out: the run is done with one project and leaves nothing on the
// service (a sign-off kept from its answers says which parts are unconfirmed, and the next run with the state folder
// clears them); a CreateProject whose answer the break lost is not made twice. A break of 2, 5 or 12 s as the sync's
// SyncMarkers or first CreateUploads goes, followed by an error answer to the first SyncMarkers once the line is back,
// ends in markers synced within seconds of the line's return. With the steps' limits shortened by the
// tests' control, a break that ends 5 s before the limit of each wait of a run (the sign-in, the clean-up of an earlier
// run, the user, the project, the realtime connection, the link, the announce, the lease, the sync, the service's view,
// the first realtime event, the command wait), a break as long that comes as the sync's content send goes with its
// uploads on their way, and a gateway's 504 to each call of the run for as long, are ridden out
// too, the lease held, though the plugin's own retries come later; a realtime connection on its way back when the first
// event's wait ends is waited for; a lease step and a first-event wait that end while the service stays away say so.
// The run's tokens forgotten by the service during a 2 s break as each of those waits begins, and as the run signs off,
// are ridden out too: the plugin signs in again and sends again what was refused, each wait takes that call's answer,
// and the run is done, leaving nothing on the service. A dev service restarted empty as the run links, or as its marker
// sync begins, ends the run on the restarted service's own answer within seconds of its return. Three hosts cut at one instant do not try their realtime line again at one instant. A service that dies while the
// marker sync waits for it ends the run once nothing moved for the step's time (shortened by the tests' control), and
// the verdict names the last error of the sync's calls. An answer that is the call's own, not the service away, ends the
// step that waits on it within seconds, naming the call and the answer: a realtime token answered internal, unknown
// or permission_denied, or none in a success, at the realtime step and for a
// reconnect before the first realtime event's wait and in the command wait; a sign-in refused with failed_precondition;
// a lease claim answered internal (the sync goes on without the lease); the link and the sync. A front's page in the
// service's place (a 400, 403, 404 or 500 in text/html) to a call of each step, passed on or not, is no such answer: the
// step rides it out and the run is done, its waits saying what they ride out.
// cut:GROUP runs one group of those cases (the groups are in cutGroups below), so that each is a test of its own that
// a parallel ctest spreads over its workers; cut alone runs them all.
// order: a run stopped by SIGINT while the service holds its announce of the host session or the presence, or its claim
// of the lease, before it carries it out (so that a clear sent at once would reach it first and the announce would
// then put back what it cleared): the clear goes once the announce has its answer, and nothing is left on the service;
// or, held past the editor exit's 2 s, the clear is unconfirmed, the run stays in the state folder's record, and the
// next run with that folder clears what the announce put there. And a sweep of SIGINTs early in runs, as the sign-in
// is answered and as the sequence is linked: a run whose record says it signed off cleanly left nothing on the
// service, and the next run with the folder of one that did not clears what it left.
// late: a run stopped by SIGINT just after the service took its announce of the host session or the presence, or its
// claim of the lease, which a front then answers with a 504 (or the line breaks as it is passed on) while the service
// carries it out later: the report says that part is unconfirmed, never cleared (or "no lease held"), the record keeps
// the run, and the next run with that folder leaves nothing on the service. So too for a lease claim the service grants
// after the plugin's own 30 s deadline for it.
// refused: the line to the service broken for 2 s with its connections refused, as the link's LinkProject is answered
// (the host session is announced and the lease claimed then), as the sync's first SyncMarkers is (the presence is
// announced during the sync) and as the user step's GetMe is (CreateProject comes next): what met the break never
// reached the service and went again once the line was back, so the run signs off cleanly, its state folder no longer
// lists it, and it does not look for a project its CreateProject could not have made. A stop 2 s into such a break, at
// the link, the sync's first send or an upload: a thing none of whose announces reached the service is not named in the
// sign-off, whatever its clear's end, and the next run with the folder leaves nothing.
// kept: a finished upload may be shared (the service hands it to another upload of the same picture, in any project of
// the user's), so no release deletes what the service may have finished. A run whose first FinalizeUploads the service
// carries out while the line breaks for 1 s as its answer comes back, with each DeleteResource taking the service 300 ms,
// ends Done with every scene reference naming a resource the service holds. A run stopped during a break that takes the
// answer of its first FinalizeUploads and outlasts its exit leaves its uploads in its state folder's record; another run
// then syncs the same sequence into a project of its own, whose uploads the service answers with the first run's
// finished resources; the next run with the first run's folder, and one with a copy of its record edited to list a
// resource of the second project, keep the finished resources they find (and say so), and the second project's scene
// references all name resources the service holds. A finalisation held past the plugin's deadline and then carried out,
// with slow deletions and late CreateUploads answers, and a run stopped as its held finalisation is still to land while a
// second project syncs the same pictures: no deletion goes while that finalisation may land, and every scene reference
// names a resource the service holds finished.
// busy: the service too busy (resource_exhausted) for 1, 4 and 30 s for each caller is ridden out (see checkBusy), and
// the waits' lines say that it is too busy; the sync's uploads it is too busy for wait out the sync's backoff without
// capturing again (see checkBusyUploads); busy:GROUP runs one caller's cases.
// Exits 1 with the reasons when anything differs.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { leftovers, post, runHost, sceneReferences, startFront, startPeer, useHost } from "./lib/host-run.mjs";
import { workSeconds } from "./work-seconds.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const [modeGiven, hostPath, descriptorSet, sequencePath] = process.argv.slice(2);
const modes = ["signoff", "killed", "messages", "live", "realtime", "lost", "options", "signin", "project", "pictures", "forged", "second", "cut", "order", "late", "refused", "kept", "busy"];
// The groups of the cut mode's cases: the call's own answers, a break at each step, a break that ends before each
// limit, a gateway's 504 to each call, a front's page in the service's place at each step, the tokens forgotten, a
// service that stays away, dies or restarts, and three hosts cut at once.
const cutGroups = ["own", "steps", "limits", "gateways", "pages", "forgotten", "away", "apart"];
// The groups of the busy mode's cases: the callers the service is too busy for.
const busyGroups = ["release", "announce", "sync", "steps", "cleanup", "signoff", "results", "uploads"];
const [mode, group] = String(modeGiven ?? "").split(":");
const cutGroup = mode === "cut" ? group : undefined;
const groupsOf = { cut: cutGroups, busy: busyGroups };
if (!modes.includes(mode) || (group !== undefined && !(groupsOf[mode] ?? []).includes(group)) || !hostPath || !descriptorSet || !sequencePath) {
  console.error(`usage: host-check.mjs <${modes.join("|")}|cut:<${cutGroups.join("|")}>|busy:<${busyGroups.join("|")}>> <ZizevaHost> <descriptor set> <sequence.json>`);
  process.exit(2);
}
useHost(hostPath);
const problems = [];
const expect = (condition, what) => {
  if (!condition) {
    problems.push(what);
  }
};
const apiKey = "zzv_check_" + Math.random().toString(16).slice(2);

// A bound that the plugin's real work stands in is written workSeconds(<seconds of the plain build>) (work-seconds.mjs),
// so that it holds in a build that runs slower: a whole run, a call of the run reaching the service, a step ending once an
// answer came or the line is back, a refusal or a stop said, a realtime connection closed or back, the steps' limits a
// case gives a run (ZIZEVA_HOST_TEST_STEP_SECONDS) and a --command-wait within which the run must get something done. A
// time that is a case's point, with no work of the plugin in it, keeps its value in every build: a --command-wait the
// case waits out, the sign-off's 5 s and the editor exit's 2 s, the client's deadline, the plugin's own backoffs, and
// the breaks, delays, holds and gateway windows set against those. A bound on work that tells an end at once from one of
// those waits stays below that wait (Math.min). A limit that holds work and such a wait in the plain build holds both in
// a slower one, as the time scale stretches the whole of it; one that must come after one wait of the plugin's and before
// another keeps its time as they do, and the work that places those waits against it is kept small. Where work that is
// not a case's point stands before a limit or a wait, the case keeps it small (smallStillsSequence): a sanitized build
// slows some work more than its time scale says.
// The editor exit's wait for the sign-off's answers, counted from the exit's start.
const exitWaitSeconds = 2;
// The sign-off's own wait for its calls' answers, before the exit's.
const signOffWaitSeconds = 5;
// How long after a stop signal a hold or a break outlasts the run: the sign-off's wait and the exit's, and the run's work
// after the signal and between them (2 s more, stretched as work: 9 s in the plain build).
const pastTheExitSeconds = signOffWaitSeconds + exitWaitSeconds + workSeconds(2);
// The steps' limit of a run whose failing sync rides out attempt after attempt to show how the run then ends, where the
// limit is not the case's point: room for the steps before the sync under load, and the marker sync's (twice as long)
// holds the link's own attempt, still on its way as the step begins, the sync service's first backoff after it (1 s) and
// the attempt the step waits for. Such a run links a sequence of small stills, so that each attempt's captures take a
// fraction of a second in any build.
const rideOutStepSeconds = workSeconds(4);
// A break in the line takes the host's realtime connection with it once it is made, and a run that rides the break out
// must have it back by the end of its wait for host commands. With no wait, only the host's own 3 s from the line's return
// stand for the reconnect, which a slower build may not make in them: an attempt of the client's that the break held past
// its 10 s connect timeout goes again on the client's own backoff, which only a wait on the connection hastens. Such a run
// waits this long for commands (none come), the host trying its realtime line again about every second meanwhile.
const realtimeBackSeconds = workSeconds(2);

// The sample sequence with stills of a quarter of its width and height, for a run whose captures stand before a limit or
// a wait that is not about the pictures. Capturing is the plugin's heaviest work, and the one a sanitized build slows most
// (under ThreadSanitizer some ten to fifteen times, where its time scale is 4); a sixteenth of the pixels keeps an
// attempt's captures to a fraction of a second in any build. Each file (by its name) is made once, for every run that
// links it, in a folder removed at the end.
let smallStillsFolder = null;
function smallStillsSequence(sequence = JSON.parse(fs.readFileSync(sequencePath, "utf8")), name = "small-stills.json") {
  smallStillsFolder ??= fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-small-stills-"));
  const file = path.join(smallStillsFolder, name);
  if (!fs.existsSync(file)) {
    fs.writeFileSync(file, JSON.stringify({ ...sequence, still: { width: sequence.still.width / 4, height: sequence.still.height / 4 } }));
  }
  return file;
}

// A record for the state folder that lists one run of a host that has ended (its process gone, on this machine and pid
// namespace), whose things a run with that folder clears: the run's fields as the record has them.
async function recordEndedRun(stateDir, service, fields) {
  const ended = spawn("true", [], { stdio: "ignore" });
  await new Promise((resolve) => ended.once("exit", resolve));
  const run = { project_id: "", sequence_guid: "", pid: ended.pid, process_start: "0:1", machine: os.hostname(), pid_namespace: fs.readlinkSync("/proc/self/ns/pid"), service, ...fields };
  fs.writeFileSync(path.join(stateDir, "host-run.json"), JSON.stringify({ runs: [run] }));
}

const last = (run) => run.out[run.out.length - 1] ?? "";

async function checkSignOff() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const env = { ZIZEVA_API_KEY: apiKey };
  const args = ["--api-url", baseUrl, "--sequence", sequencePath];
  try {
    // Every upload fails: the markers do not sync, after the host announced itself and took the lease. The sync goes
    // again after each such end, which the step rides out for its limit (shortened by the tests' control).
    await post(`${baseUrl}/upload-sink/script`, { status: 500, times: 1000 });
    const failed = await runHost(["--api-url", baseUrl, "--sequence", smallStillsSequence()], { ...env, ZIZEVA_HOST_TEST_STEP_SECONDS: String(rideOutStepSeconds) });
    expect(failed.code === 1, `a failed job exits 1, not ${failed.code ?? failed.signal}`);
    expect(/^FAILED: \d+ marker\(s\) did not sync: .+ \(.*did not upload.*\)$/.test(last(failed)), `a failed sync's verdict names the markers and why, and comes last: "${last(failed)}"`);
    expect(failed.out.includes("Signed off: presence cleared, host session cleared, lease released"), "a failed job signs off");
    for (const item of await leftovers(baseUrl)) {
      problems.push(`after a failed job the dev service still holds ${item}`);
    }

    // SIGTERM while the sync waits for the service.
    await post(`${baseUrl}/__dev/reset`, {});
    await post(`${baseUrl}/__dev/script`, { method: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers", delayMs: 60000, times: 1000 });
    const stopped = await runHost(args, env, (line) => (line.startsWith("Syncing ") ? "SIGTERM" : ""));
    expect(stopped.code === 143, `a host stopped by SIGTERM exits 143, not ${stopped.code ?? stopped.signal}`);
    expect(last(stopped) === "FAILED: stopped by SIGTERM", `the verdict of a stopped host comes last: "${last(stopped)}"`);
    expect(stopped.out.includes("Signed off: presence cleared, host session cleared, lease released"), "a stopped host signs off");
    // The sync send the service holds is cancelled at once, not waited for: the sign-off answers in milliseconds, and the
    // exit does not wait for the send. The bound is the exit's own wait, which an exit that waited for the send would
    // use up: under it lie only the plugin's work after the signal, its durable writes of the sync's state among them,
    // which a busy disk can hold for most of a second.
    const signedOffWithin = exitWaitSeconds;
    expect(stopped.secondsAfterSignal < signedOffWithin, `the host exited ${stopped.secondsAfterSignal} s after SIGTERM, not within ${signedOffWithin} s`);
    for (const item of await leftovers(baseUrl)) {
      problems.push(`after SIGTERM the dev service still holds ${item}`);
    }

    // SIGTERM while the sync's uploads are on their way: CreateUploads calls that the service holds a while and then
    // carries out, and PUTs that the upload store holds. The sign-off stops the sync, waits for those calls' answers and
    // releases what they made: once the service has carried out every call it holds, nothing is left uploading.
    await post(`${baseUrl}/__dev/reset`, {});
    const createHoldMs = 1500;
    await post(`${baseUrl}/__dev/script`, { method: "zizeva.resources.v1.ResourcesService/CreateUploads", holdMs: createHoldMs, times: 1000 });
    await post(`${baseUrl}/upload-sink/script`, { status: 200, delayMs: 60000, times: 1000 });
    let passes = 0;
    const midUpload = await runHost(args, env, (line) => (/^ {2}(still|key) captured: /.test(line) && ++passes === 8 ? "SIGTERM" : ""));
    expect(midUpload.code === 143 && last(midUpload) === "FAILED: stopped by SIGTERM", `a host stopped by SIGTERM during its uploads exits 143 saying so (${midUpload.code ?? midUpload.signal}): "${last(midUpload)}"`);
    const creates = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((entry) => entry.method === "zizeva.resources.v1.ResourcesService/CreateUploads");
    expect(creates.length > 0, "the host stopped by SIGTERM during its uploads had sent no CreateUploads");
    const createsHeld = await callsCarriedOut(baseUrl, createHoldMs / 1000 + workSeconds(15), ["zizeva.resources.v1.ResourcesService/CreateUploads"]);
    expect(createsHeld.length === 0, `after SIGTERM during its uploads the dev service did not carry out the CreateUploads it held (${JSON.stringify(createsHeld)})`);
    const uploading = Object.values((await (await fetch(`${baseUrl}/__dev/state`)).json()).resources ?? {}).filter((resource) => resource.status === "uploading");
    expect(uploading.length === 0, `after SIGTERM during its uploads the dev service holds ${uploading.length} resource(s) still uploading`);

    // SIGTERM while the service holds the sync's FinalizeUploads longer than the sign-off waits for such a call and the
    // exit for the sign-off's answers (each shortened to 1 s by the tests' control; the run's work after the signal comes on
    // top: 4 s in the plain build), and then carries it out: the sign-off stops the sync, whose cancel looks up what the
    // held finalisation may finish and deletes none of it while it may land. The run says so, and once the service has
    // carried out what it holds, what it holds of the run's uploads is finished (another upload of the same picture may be
    // handed it).
    await post(`${baseUrl}/__dev/reset`, {});
    const shortSignOffSeconds = 1;
    const shortSignOff = { ...env, ZIZEVA_HOST_TEST_SIGN_OFF_SECONDS: String(shortSignOffSeconds) };
    const finalizeHoldMs = (2 * shortSignOffSeconds + workSeconds(2)) * 1000;
    const finalizeUploads = "zizeva.resources.v1.ResourcesService/FinalizeUploads";
    await post(`${baseUrl}/__dev/script`, { method: finalizeUploads, holdMs: finalizeHoldMs, times: 1000 });
    const finalizing = runHost(args, shortSignOff);
    let finalizingEnded = false;
    finalizing.then(() => { finalizingEnded = true; });
    const finalizeAt = async () => (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((entry) => entry.method === finalizeUploads).map((entry) => Date.parse(entry.at));
    while (!finalizingEnded && (await finalizeAt()).length === 0) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    finalizing.kill("SIGTERM");
    const heldFinalize = await finalizing;
    expect(heldFinalize.code === 143 && last(heldFinalize) === "FAILED: stopped by SIGTERM",
      `a host stopped by SIGTERM while the service holds its FinalizeUploads exits 143 saying so (${heldFinalize.code ?? heldFinalize.signal}): "${last(heldFinalize)}"`);
    const stillHeld = await callsCarriedOut(baseUrl, finalizeHoldMs / 1000 + workSeconds(15));
    expect(stillHeld.length === 0, `after SIGTERM while the service held its FinalizeUploads the dev service did not carry out what it held (${JSON.stringify(stillHeld)})`);
    // What the service holds unfinished of the run's uploads is no more than the report counts as left: those whose release
    // had no answer in the exit's shortened time, or that the service was too busy to release (how many depends on the
    // machine's speed), and those the held finalisation was to finish (which it has by now).
    const kept = Object.values((await (await fetch(`${baseUrl}/__dev/state`)).json()).resources ?? {}).map((resource) => resource.status);
    const unfinished = kept.filter((status) => status !== "ready").length;
    const countedLeft = uploadsCountedLeft(heldFinalize.out);
    expect(unfinished <= countedLeft,
      `after SIGTERM while the service held its FinalizeUploads the dev service holds ${unfinished} resource(s) of the run's uploads it did not finish (${kept.join(", ")}), but the report counts ${countedLeft} left:\n  ${heldFinalize.out.join("\n  ")}`);
    const leftSaid = /^Signed off: .*, \d+ uploads? left \(the service holds (it|them) unfinished, but a finalisation of (it|theirs) may land until \d\d:\d\d:\d\d UTC and finish (it|them)\)(,|$)/;
    expect(kept.length === 0 || heldFinalize.out.some((line) => leftSaid.test(line)),
      `a host stopped while the service held its FinalizeUploads does not say that it left the uploads that finalisation may finish:\n  ${heldFinalize.out.join("\n  ")}`);

    // Clears the service answers only after the editor's exit has stopped waiting (shortened to 1 s by the tests'
    // control): the service does them all the same, so the report says they are unconfirmed, not that they were left,
    // and the record keeps the run for the next one.
    await post(`${baseUrl}/__dev/reset`, {});
    const lateState = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-late-"));
    try {
      for (const method of ["zizeva.projects.v1.PresenceService/ClearPresence", "zizeva.hosts.v1.HostCommandService/ClearHostSession"]) {
        await post(`${baseUrl}/__dev/script`, { method, answerDelayMs: shortSignOffSeconds * 1000 + 500 });
      }
      const late = await runHost([...args, "--command-wait", "0", "--state-dir", lateState], shortSignOff);
      // The exit's 1 s count from the clears' sending, and no answer after them is taken: the service's answers, half a
      // second later than that after the clears arrived, come too late on any machine. The figure is when they were
      // cancelled (said in ms below a second), a busy one's a little later.
      const unconfirmed = (what) => `${what} unconfirmed \\(sent, no answer within (\\d+ ms|[1-9]\\.\\d s); the next run clears it if it is still there\\)`;
      const lateVerdict = new RegExp(`^Done: ${unconfirmed("presence")}, ${unconfirmed("host session")}, lease released$`);
      expect(late.code === 0, `a run whose sign-off is answered late exits 0, not ${late.code ?? late.signal}`);
      expect(lateVerdict.test(last(late)), `its verdict says the clears are unconfirmed (${lateVerdict}): "${last(late)}"`);
      const kept = `What this run may have left on the service stays listed in ${lateState}; the next run with this state folder clears what is still there`;
      expect(late.out.includes(kept), `it says where the record stays ("${kept}"):\n  ${late.out.join("\n  ")}`);
      // The service did clear them, before the host stopped waiting.
      for (const item of await leftovers(baseUrl)) {
        problems.push(`the late clears were not done by the dev service: it still holds ${item}`);
      }
    } finally {
      fs.rmSync(lateState, { recursive: true, force: true });
    }

    // A front that passes the sign-off's clears on and then fails on their way back: a 500 that names no type, a 502 whose JSON
    // carries no Connect code, a success whose body does not decode. The dev service did clear them: the report says
    // that their answers do not say, not that they were not cleared, and the record keeps the run. The next run with
    // that state folder says that it made sure none of them is left, not that it cleared what the run had left.
    await post(`${baseUrl}/__dev/reset`, {});
    const frontState = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-front-"));
    // Each spoils the run's own clear, sent again within the exit's 2 s as a clear without the service's word is; the next
    // run, at the same URL (a run clears only what runs of its own service left), gets the service's answers.
    const exitWindowMs = 2000 + 200;
    const front = await startFront(stack.port, {
      "zizeva.projects.v1.PresenceService/ClearPresence": { status: 500, body: "upstream exploded", windowMs: exitWindowMs },
      "zizeva.hosts.v1.HostCommandService/ClearHostSession": { status: 502, contentType: "application/json", body: '{"error":"bad gateway"}', windowMs: exitWindowMs },
      "zizeva.unreal.v1.SequencerSyncService/ReleaseSequence": { status: 200, contentType: "application/json", body: "<html>bad gateway</html>", times: 1 },
    });
    try {
      const fronted = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--command-wait", "0", "--state-dir", frontState], env);
      const open = (what, answer, next) => `${what} unconfirmed (sent; its answer, ${answer}, does not say whether it was done; ${next})`;
      const frontVerdict = `Done: ${open("presence", "[rpc:unknown] HTTP 500", "the next run clears it if it is still there")}, `
        + `${open("host session", "[rpc:unavailable] with no message", "the next run clears it if it is still there")}, `
        + `${open("lease", "[rpc:internal] HTTP 200 in application/json, not in the call's application/proto", "the next run releases it if it is still held")}`;
      expect(fronted.code === 0 && last(fronted) === frontVerdict, `a sign-off whose answers a front spoilt is unconfirmed (${fronted.code ?? fronted.signal}), last line "${frontVerdict}":\n  ${fronted.out.join("\n  ")}`);
      for (const item of await leftovers(baseUrl)) {
        problems.push(`the clears the front passed on were not done by the dev service: it still holds ${item}`);
      }
      const frontSession = JSON.parse(fs.readFileSync(path.join(frontState, "host-run.json"), "utf8")).runs?.[0]?.session_id ?? "";
      expect(frontSession !== "", "the record does not keep the run whose sign-off is unconfirmed");
      // The front's window over, whenever the run's exit began.
      await new Promise((resolve) => setTimeout(resolve, exitWindowMs));
      const afterFront = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--command-wait", "0", "--state-dir", frontState], env);
      const madeSure = `Made sure no host session, presence or lease of an earlier run (session ${frontSession}) is left on the service`;
      expect(afterFront.code === 0 && afterFront.out.includes(madeSure), `the next run says "${madeSure}" (${afterFront.code ?? afterFront.signal}):\n  ${afterFront.out.join("\n  ")}`);
      expect(!afterFront.out.some((line) => line.startsWith("Cleared what")), `the next run claims to have cleared what the service no longer held:\n  ${afterFront.out.join("\n  ")}`);
    } finally {
      await front.stop();
      fs.rmSync(frontState, { recursive: true, force: true });
    }

    // The report piped into "head -n 3": its reader is gone during the sign-in. The report ends there; the job goes
    // on, signs off and exits with its usual status.
    await post(`${baseUrl}/__dev/reset`, {});
    const headed = await runHost([...args, "--command-wait", "0"], env, () => "", { closeAfter: 3 });
    expect(headed.code === 0 && headed.signal === null, `a host whose standard output closed exits 0 as its job succeeded, not ${headed.code ?? headed.signal}:\n  ${headed.err.split("\n").slice(-5).join("\n  ")}`);
    const calls = await (await fetch(`${baseUrl}/__dev/calls`)).json();
    for (const method of ["zizeva.unreal.v1.SequencerSyncService/SyncMarkers", "zizeva.hosts.v1.HostCommandService/ClearHostSession"]) {
      expect(calls.some((call) => call.method === method), `a host whose standard output closed did not go on to ${method}`);
    }
    for (const item of await leftovers(baseUrl)) {
      problems.push(`after its standard output closed the host left ${item} on the dev service`);
    }
  } finally {
    await stack.stop();
  }
  await checkEarlySignal();
  await checkReleasesAfterABreak();
}

// The line to the service refused for a while as the service's answer to a run's first CreateUploads comes back, and a
// SIGINT once the store has had time to take the PUTs of that answer's uploads (they go to it directly; 2 s of work in
// the plain build, stretched): their FinalizeUploads meet the break, so the sync releases their resources, and those
// releases wait on their backoff. They go as the sign-off begins, as soon as the line is back and at the exit: a break
// that ends 2 s after the signal (the sign-off's wait ends 3 s after it) leaves nothing uploaded on the service. A break
// that outlasts the exit leaves them: the report says they are unconfirmed, the state folder's record keeps them, and the
// next run with that folder releases them. On a machine slow enough for a FinalizeUploads of theirs to go before the
// break, the record notes until when that finalisation may still land: a next run before then leaves them and says so,
// and the one after it releases them; a case notes such a time itself, so that this is shown on any machine. (A break at
// a later call, such as the sync's second send, meets uploads on their way only at the plain build's pace: a slower one
// finalises them before it.) Each case is a dev service and a front of its own.
async function checkReleasesAfterABreak() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const createUploads = "zizeva.resources.v1.ResourcesService/CreateUploads";
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const signalMs = workSeconds(2) * 1000;
  const runCase = async ({ breakMs, outlastsTheExit, runEnv = env, mayLand = false }) => {
    const name = `a ${breakMs / 1000} s break of refused connections as the first CreateUploads is answered, and a SIGINT ${signalMs / 1000} s into it`
      + (mayLand ? ", the record noting that a finalisation of each upload may still land" : "");
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const front = await startFront(stack.port, {});
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-releases-"));
    const state = async () => (await fetch(`${baseUrl}/__dev/state`)).json();
    // The resources whose bytes the store holds and that nothing finalised: their uploads' ends left them to a release.
    const uploaded = async () => Object.entries((await state()).resources ?? {}).filter(([, resource]) => resource.status === "uploaded").map(([id]) => id);
    try {
      let run = null;
      let broken = null;
      front.refuseAtAnswer(createUploads, breakMs, 0, () => setTimeout(() => run.kill("SIGINT"), signalMs)).then((times) => { broken = times; });
      run = runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"], runEnv);
      const stopped = await run;
      expect(stopped.code === 130 && last(stopped) === "FAILED: stopped by SIGINT", `${name}: the run exits 130 saying it was stopped (${stopped.code ?? stopped.signal}):${report(stopped)}`);
      // The break may end after the run: the check reads the service once it is over.
      while (broken === null && Date.now() - stopped.lastLineAt < breakMs + 1000) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      expect(broken !== null, `${name}: the break never came (the check needs it):${report(stopped)}`);
      const uploads = (await state()).uploads ?? {};
      const stored = new Set((uploads.puts ?? []).filter((put) => put.status === 200).map((put) => put.resourceId));
      const finalised = new Set(Object.entries((await state()).resources ?? {}).filter(([, resource]) => resource.status === "ready").map(([id]) => id));
      const toRelease = [...stored].filter((id) => !finalised.has(id));
      expect(toRelease.length > 0, `${name}: no upload whose PUT the store took went unfinalised (the check needs some):${report(stopped)}`);
      const left = await uploaded();
      const recordPath = path.join(stateDir, "host-run.json");
      const listed = fs.existsSync(recordPath) ? (JSON.parse(fs.readFileSync(recordPath, "utf8")).runs ?? []).flatMap((listedRun) => listedRun.resources ?? []) : [];
      if (outlastsTheExit) {
        expect(left.length > 0, `${name}: the break released everything though it outlasted the exit (the check needs it not to):${report(stopped)}`);
        const said = new RegExp(String.raw`^Signed off: .*, \d+ uploads? unconfirmed \((its|their) release had no answer of the service's; the next run releases (it if it is still there and the service has not finished it|those still there that the service has not finished)\)$`);
        expect(stopped.out.some((line) => said.test(line)), `${name}: the sign-off does not say that uploads are unconfirmed (${said}):${report(stopped)}`);
      } else {
        expect(left.length === 0, `${name}: the run left ${left.length} resource(s) uploaded on the service (${left.join(", ")}):${report(stopped)}`);
      }
      expect(left.every((id) => listed.includes(id)), `${name}: the state folder's record does not keep the uploads the run left (${left.join(", ")}; it lists ${listed.join(", ") || "none"}):${report(stopped)}`);
      const records = () => (fs.existsSync(recordPath) ? JSON.parse(fs.readFileSync(recordPath, "utf8")).runs ?? [] : []);
      if (mayLand && fs.existsSync(recordPath)) {
        // As a run on a machine slow enough for a FinalizeUploads of theirs to have gone before the break notes them.
        const until = new Date(Date.now() + 8000).toISOString();
        const runs = records().map((listedRun) => ({ ...listedRun, may_finish_until: Object.fromEntries((listedRun.resources ?? []).map((id) => [id, until])) }));
        fs.writeFileSync(recordPath, JSON.stringify({ runs }));
      }
      if (left.length > 0 || listed.length > 0) {
        const nextArgs = ["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
        // The record says until when a finalisation of each upload may still land, where one may: a run before then deletes
        // none of those, says so and keeps the run listed; the run after it releases them.
        const mayLandUntil = Math.max(0, ...records().flatMap((listedRun) => Object.values(listedRun.may_finish_until ?? {})).map((when) => Date.parse(when)));
        let next = await runHost(nextArgs, env);
        const leftSaid = /^What an earlier run \(session \S+\) may have left is not known to be cleared: (.*, )?\d+ uploads? left \(the service holds (it|them) unfinished, but a finalisation of (it|theirs) may land until \d\d:\d\d:\d\d UTC and finish (it|them)\)(, .*)?; the next run tries again$/;
        if (next.out.some((line) => leftSaid.test(line))) {
          expect(next.code === 0 && mayLandUntil > next.startedAt, `${name}: the next run left uploads that no finalisation may land for (${next.code ?? next.signal}):${report(next)}`);
          expect(records().length === 1, `${name}: the next run, which left uploads a finalisation may finish, did not keep the run listed:${report(next)}`);
          await new Promise((resolve) => setTimeout(resolve, Math.max(0, mayLandUntil - Date.now()) + 500));
          next = await runHost(nextArgs, env);
        } else if (mayLandUntil > 0) {
          expect(next.lastLineAt >= mayLandUntil, `${name}: the next run released uploads before the time a finalisation of theirs may land until:${report(next)}`);
        }
        expect(next.code === 0 && next.out.some((line) => /^Made sure no host session, presence or lease of an earlier run \(session \S+\) is left on the service; \d+ of its uploads released$/.test(line)),
          `${name}: the next run with the state folder does not say it released what the run left (${next.code ?? next.signal}):${report(next)}`);
        const stillLeft = (await uploaded()).filter((id) => left.includes(id));
        expect(stillLeft.length === 0, `${name}: after the next run the service still holds ${stillLeft.length} of the run's uploads (${stillLeft.join(", ")}):${report(next)}`);
        expect(!fs.existsSync(recordPath), `${name}: the next run left the record in place:\n  ${fs.existsSync(recordPath) ? fs.readFileSync(recordPath, "utf8") : ""}`);
      }
    } finally {
      await front.stop();
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
    }
  };
  // The sign-off's wait ends 5 s after the signal, the exit's 2 s after that, and the run's work comes on top: a break
  // that ends that long after the signal outlasts both. The case that outlasts them shortens both waits to 1 s (the
  // host's test control), which leaves what it shows as it is: 6 s after the break began in the plain build.
  const shortSignOffSeconds = 1;
  const shortSignOff = { ...env, ZIZEVA_HOST_TEST_SIGN_OFF_SECONDS: String(shortSignOffSeconds) };
  const outlasting = { breakMs: signalMs + (2 * shortSignOffSeconds + workSeconds(2)) * 1000, outlastsTheExit: true, runEnv: shortSignOff };
  await Promise.all([{ breakMs: signalMs + 2000 }, outlasting, { ...outlasting, mayLand: true }].map(runCase));
}

// A SIGINT sent as the run makes its folders and its record, before its job starts, stops the run as a stopped run
// ends: the verdict last, status 130, and nothing it made left behind. Each moment is the appearance of what the run
// makes there.
async function checkEarlySignal() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-early-"));
  const tmp = path.join(scratch, "tmp");
  const state = path.join(scratch, "state");
  const pictures = path.join(scratch, "pictures");
  const url = `http://127.0.0.1:${await closedPort()}`;
  const moments = [
    { name: "its own state folder", watch: tmp, entry: (name) => name.startsWith("zizeva-host-"), extra: [] },
    { name: "the state folder's lock", watch: state, entry: (name) => name === "host-run.lock", extra: ["--state-dir", state] },
    { name: "the record's first write", watch: state, entry: (name) => name.startsWith("host-run.json"), extra: ["--state-dir", state] },
    { name: "its pictures folder", watch: scratch, entry: (name) => name === "pictures", extra: ["--out", pictures] },
  ];
  try {
    for (const moment of moments) {
      fs.mkdirSync(tmp, { recursive: true });
      fs.mkdirSync(state, { recursive: true });
      let run;
      let sent = false;
      const watcher = fs.watch(moment.watch, (event, name) => {
        if (!sent && name && moment.entry(name)) {
          sent = true;
          run.kill("SIGINT");
        }
      });
      run = runHost(["--api-url", url, "--sequence", sequencePath, ...moment.extra], { ZIZEVA_API_KEY: apiKey, TMPDIR: tmp });
      const ended = await run;
      watcher.close();
      const name = `a SIGINT at ${moment.name}`;
      expect(sent, `${name}: the moment did not come (${ended.code ?? ended.signal}): ${last(ended)}`);
      expect(ended.code === 130 && last(ended) === "FAILED: stopped by SIGINT", `${name}: the run ends 130 with its verdict last, not ${ended.code ?? ended.signal}: "${last(ended)}"`);
      // The state folder given keeps the plugin's state, as after any run; the record goes with the run that signed off.
      const left = [...fs.readdirSync(tmp).map((entry) => `tmp/${entry}`), ...fs.readdirSync(state).filter((entry) => entry.startsWith("host-run.json") || entry.endsWith(".tmp")).map((entry) => `state/${entry}`),
        ...(fs.existsSync(pictures) ? ["pictures"] : [])];
      expect(left.length === 0, `${name}: the run left ${left.join(", ")}`);
      fs.rmSync(state, { recursive: true, force: true });
      fs.rmSync(tmp, { recursive: true, force: true });
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Resolves once the dev service holds no call of the given methods (every call, without them) that it took and has not
// carried out and answered: by its own word, not the clock's (a loaded machine runs the service's timers late). Resolves
// with what it still holds when the bound passes, else with nothing.
async function callsCarriedOut(baseUrl, seconds, methods = []) {
  const until = Date.now() + seconds * 1000;
  let held = [];
  while (Date.now() < until) {
    held = (await (await fetch(`${baseUrl}/__dev/busy`)).json()).calls.filter((call) => methods.length === 0 || methods.includes(call.method));
    if (held.length === 0) {
      return [];
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return held;
}

// The uploads a report's sign-off line counts as left on the service unfinished: those whose release had no answer, those
// the service was too busy to release, and those a finalisation may still finish.
function uploadsCountedLeft(lines) {
  const signedOff = lines.find((line) => /^Signed off: /.test(line)) ?? "";
  let counted = 0;
  for (const match of signedOff.matchAll(/(?:^Signed off: |, )(\d+) uploads? (?:unconfirmed|not released|left) \(/g)) {
    counted += Number(match[1]);
  }
  return counted;
}

// Resolves true once the dev service has received a call of the method (its "service/Method" name), false
// when isOver() turns true first or the bound passes.
async function callArrived(baseUrl, method, isOver, seconds) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until && !isOver()) {
    const calls = await (await fetch(`${baseUrl}/__dev/calls`)).json();
    if (calls.some((call) => call.method === method)) {
      return true;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}

async function checkRealtimeDrop() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const centrifugeUrl = `http://127.0.0.1:${stack.centrifugePort}`;
  const env = { ZIZEVA_API_KEY: apiKey };
  const args = ["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"];
  const clearHostSession = "zizeva.hosts.v1.HostCommandService/ClearHostSession";
  try {
    await post(`${baseUrl}/__dev/script`, { method: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers", delayMs: 60000, times: 1000 });
    await post(`${baseUrl}/__dev/script`, { method: clearHostSession, delayMs: 1000 });
    let ended = false;
    const running = runHost(args, env, (line) => (line.startsWith("Syncing ") ? "SIGTERM" : "")).then((run) => {
      ended = true;
      return run;
    });
    // The sign-off has reached the service (the editor module is shutting down): the realtime connection is dropped
    // as a restarting service drops it, with a code that asks clients to reconnect.
    const signingOff = await callArrived(baseUrl, clearHostSession, () => ended, workSeconds(60));
    expect(signingOff, "the host session's clear never reached the dev service");
    // The host closed its own connection before the module's shut-down began; the close may still be on its way.
    const closedWithin = workSeconds(2);
    let realtimeOpen = 0;
    for (const until = Date.now() + closedWithin * 1000; signingOff && Date.now() < until; await new Promise((resolve) => setTimeout(resolve, 50))) {
      realtimeOpen = (await (await fetch(`${centrifugeUrl}/api/stats`)).json()).connections;
      if (realtimeOpen === 0) {
        break;
      }
    }
    if (signingOff) {
      await post(`${centrifugeUrl}/api/disconnect`, { code: 3001, reason: "shutdown" });
    }
    const stopped = await running;
    expect(stopped.code === 143, `a host whose realtime connection dropped during the sign-off exits 143, not ${stopped.code ?? stopped.signal}:\n  ${stopped.err.split("\n").slice(-5).join("\n  ")}`);
    expect(last(stopped) === "FAILED: stopped by SIGTERM", `its verdict comes last: "${last(stopped)}"`);
    expect(stopped.out.includes("Signed off: presence cleared, host session cleared, lease released"), `it signs off:\n  ${stopped.out.join("\n  ")}`);
    expect(realtimeOpen === 0, `the host's realtime connection was still open (${realtimeOpen}) ${closedWithin} s after its sign-off reached the service`);
    const stats = await (await fetch(`${centrifugeUrl}/api/stats`)).json();
    expect(stats.connections === 0, `the realtime peer still holds ${stats.connections} connection(s) after the host ended`);
    for (const item of await leftovers(baseUrl)) {
      problems.push(`after the realtime drop the dev service still holds ${item}`);
    }
  } finally {
    await stack.stop();
  }
}

// Resolves with the first line of the running host's report that test() matches; null when the run ends first.
function lineOf(lines, running, test) {
  return new Promise((resolve) => {
    const found = lines.find(test);
    if (found) {
      resolve(found);
      return;
    }
    lines.waiters.push({ test, resolve });
    running.then(() => resolve(null));
  });
}

// A report that lineOf can wait on: onLine for runHost, lines as they came.
function followedReport(onLine = () => "") {
  const lines = [];
  lines.waiters = [];
  lines.onLine = (line) => {
    lines.push(line);
    for (const waiter of lines.waiters.filter((each) => each.test(line))) {
      lines.waiters.splice(lines.waiters.indexOf(waiter), 1);
      waiter.resolve(line);
    }
    return onLine(line);
  };
  return lines;
}

const realtimeReport = (run) => `\n  ${run.out.join("\n  ")}\n  ${run.err.split("\n").slice(-5).join("\n  ")}`;
const realtimeLost = /^Realtime: the host's connection was lost \(.+\), \d+\.\d s into the wait for host commands$/;
const realtimeBack = /^Realtime: the host's connection is back, after \d+\.\d s without it, \d+\.\d s into the wait for host commands$/;

// Has the dev service publish a sequence.seek of the sample's first marker to the running host's editor session, on the
// user channel.
async function sendHostCommand(baseUrl, commandId) {
  const sessions = Object.values((await (await fetch(`${baseUrl}/__dev/state`)).json()).hosts?.sessions ?? {});
  const marker = JSON.parse(fs.readFileSync(sequencePath, "utf8")).markers[0].id;
  await post(`${baseUrl}/__dev/host-command`, {
    to: "user",
    command: { command_id: commandId, host: "unreal", session_id: sessions[0]?.sessionId ?? "", name: "sequence.seek", args: { marker_id: marker } },
  });
}

async function checkRealtimeLost() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = realtimeReport;
  const lost = realtimeLost;
  const back = realtimeBack;

  // The dev service stops while the host waits for commands: the report says when the connection was lost, and the run
  // fails naming it once the wait is over without it, instead of saying that the service sent no command. The loss
  // shows at once, so a short wait proves it, and a short wait for the connection on its way back after it (the tests'
  // control): no connection comes back from a service that is gone.
  let stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  try {
    const lines = followedReport();
    const running = runHost(["--api-url", `http://127.0.0.1:${stack.port}`, "--sequence", sequencePath, "--command-wait", String(workSeconds(1))],
      { ...env, ZIZEVA_HOST_TEST_REALTIME_GRACE_SECONDS: "1" }, lines.onLine);
    if (await lineOf(lines, running, (line) => line === "Host commands:")) {
      await stack.stop();
    }
    const stopped = await running;
    expect(stopped.code === 1, `a host whose service stopped during the wait for commands exits 1, not ${stopped.code ?? stopped.signal}:${report(stopped)}`);
    expect(stopped.out.some((line) => lost.test(line)), `the report says that the connection was lost and when (${lost}):${report(stopped)}`);
    const verdict = /^FAILED: the host's realtime connection was lost \d+\.\d s into the wait for host commands and was not back when the wait ended \(after [1-9]\.\d s\); commands the service sent meanwhile cannot have arrived$/;
    expect(verdict.test(last(stopped)), `the verdict names the lost connection (${verdict}):${report(stopped)}`);
    expect(!stopped.out.some((line) => line.startsWith("Done:") || line.includes("none arrived within")), `the report says that no command came:${report(stopped)}`);
  } finally {
    await stack.stop();
  }

  // The realtime connection drops (a restarting service's close, which asks for a reconnect) and comes back within the
  // wait: the report says both, and a command sent after it is served; the run is done. The served command ends the wait
  // once nothing more came for the serving step's quiet time, which the tests' control shortens.
  stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  try {
    const lines = followedReport();
    const running = runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", String(workSeconds(60))],
      { ...env, ZIZEVA_HOST_TEST_COMMAND_QUIET_SECONDS: "1" }, lines.onLine);
    let sent = false;
    if (await lineOf(lines, running, (line) => line === "Host commands:")) {
      await post(`http://127.0.0.1:${stack.centrifugePort}/api/disconnect`, { code: 3001, reason: "shutdown" });
      if (await lineOf(lines, running, (line) => back.test(line))) {
        await sendHostCommand(baseUrl, "cmd-after-the-drop");
        sent = true;
      }
    }
    const done = await running;
    expect(sent, `the connection did not come back:${report(done)}`);
    const lostAt = done.out.findIndex((line) => lost.test(line));
    const backAt = done.out.findIndex((line) => back.test(line));
    expect(lostAt >= 0 && backAt > lostAt, `the report says that the connection was lost, then that it is back:${report(done)}`);
    expect(done.out.some((line) => /^ {2}cmd-after-the-drop sequence\.seek .*: ok /.test(line)), `the command sent after the connection came back is served:${report(done)}`);
    expect(done.out.includes("Host commands served: 1 run (1 ok, 0 failed), 0 not run; their syncs finished"), `the serving step counts it:${report(done)}`);
    expect(done.code === 0 && last(done).startsWith("Done: "), `the run is done (${done.code ?? done.signal}):${report(done)}`);
  } finally {
    await stack.stop();
  }
  await checkRealtimeSubscriptions();
}

// Runs the host against a dev stack of its own with --command-wait seconds: before(urls) runs first, during(urls) acts on
// the report as it comes (urls: lines, running, baseUrl, centrifugeUrl). Resolves with the run and what during returned.
async function realtimeRun(commandWait, during, before = async () => {}) {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  try {
    const urls = { baseUrl: `http://127.0.0.1:${stack.port}`, centrifugeUrl: `http://127.0.0.1:${stack.centrifugePort}`, lines: followedReport() };
    await before(urls);
    urls.running = runHost(["--api-url", urls.baseUrl, "--sequence", sequencePath, "--command-wait", String(commandWait)], { ZIZEVA_API_KEY: apiKey }, urls.lines.onLine);
    const result = await during(urls);
    return { run: await urls.running, result };
  } finally {
    await stack.stop();
  }
}

// The subscriptions of the host's realtime connection while it waits for commands: a connection that is up carries no
// command on a channel whose subscription the service refused or ended, and one that came back without what it missed
// may have missed commands.
async function checkRealtimeSubscriptions() {
  const report = realtimeReport;
  const linked = /^Realtime: connected; subscribed to (project:\S+), (presence:\S+) and (user:\S+)$/;
  const into = "\\d+\\.\\d s into the wait for host commands";
  const serving = (lines, running) => lineOf(lines, running, (line) => line === "Host commands:");

  // The service refuses every subscribe after a drop: the connection is back, its subscriptions are not. Each refusal is said
  // with when and why, a command sent then never arrives, and the run fails naming the two channels that carry commands.
  {
    const { run, result: sent } = await realtimeRun(workSeconds(2), async ({ lines, running, baseUrl, centrifugeUrl }) => {
      if (!await serving(lines, running)) {
        return false;
      }
      await post(`${centrifugeUrl}/api/faults`, { subscribeRefused: 1000 });
      await post(`${centrifugeUrl}/api/disconnect`, { code: 3001, reason: "shutdown" });
      if (!await lineOf(lines, running, (line) => line.startsWith("Realtime: the host's connection is back"))) {
        return false;
      }
      await sendHostCommand(baseUrl, "cmd-after-the-refusal");
      return true;
    });
    expect(sent, `the connection did not come back after the drop:${report(run)}`);
    for (const kind of ["project", "presence", "user"]) {
      const refused = new RegExp(`^Realtime: the host's subscription to ${kind}:\\S+ was refused \\(error 103: permission denied\\), ${into}$`);
      expect(run.out.some((line) => refused.test(line)), `the report says that the ${kind} channel's subscribe was refused, when and why (${refused}):${report(run)}`);
    }
    const back = new RegExp(`^Realtime: the host's connection is back, after \\d+\\.\\d s without it, ${into}; its subscriptions to project:\\S+ and user:\\S+ are not$`);
    expect(run.out.some((line) => back.test(line)), `the connection is back without the subscriptions that carry commands (${back}):${report(run)}`);
    const refusedIn = `refused ${into}: error 103: permission denied`;
    const verdict = new RegExp(`^FAILED: the host's realtime subscriptions to project:\\S+ \\(${refusedIn}\\) and user:\\S+ \\(${refusedIn}\\) were not back when the wait ended `
      + "\\(after [2-9]\\.\\d s\\); commands the service sent on them meanwhile cannot have arrived$");
    expect(run.code === 1 && verdict.test(last(run)), `the run fails naming the subscriptions (${verdict}), exit ${run.code ?? run.signal}:${report(run)}`);
    expect(!run.out.some((line) => line.startsWith("Done:") || line.includes("none arrived within") || line.includes("cmd-after-the-refusal")), `the report says that no command came:${report(run)}`);
  }

  // The service ends the user channel's subscription (an unsubscribe push whose code asks for no resubscribe): the report says
  // when and why, a command sent on that channel then never arrives, and the run fails naming it.
  {
    const { run, result: sent } = await realtimeRun(workSeconds(2), async ({ lines, running, baseUrl, centrifugeUrl }) => {
      const link = await lineOf(lines, running, (line) => linked.test(line));
      if (!link || !await serving(lines, running)) {
        return false;
      }
      const user = linked.exec(link)[3];
      await post(`${centrifugeUrl}/api/unsubscribe`, { channel: user, code: 2000, reason: "unsubscribed by the service" });
      if (!await lineOf(lines, running, (line) => line.startsWith(`Realtime: the host's subscription to ${user} `))) {
        return false;
      }
      await sendHostCommand(baseUrl, "cmd-after-the-end");
      return true;
    });
    expect(sent, `the report says nothing of the ended subscription:${report(run)}`);
    const ended = new RegExp(`^Realtime: the host's subscription to user:\\S+ was ended by the service \\(unsubscribed by the service\\), ${into}$`);
    expect(run.out.some((line) => ended.test(line)), `the report says that the subscription was ended, when and why (${ended}):${report(run)}`);
    const verdict = new RegExp(`^FAILED: the host's realtime subscription to user:\\S+ \\(ended by the service ${into}: unsubscribed by the service\\) was not back when the wait `
      + "ended \\(after [2-9]\\.\\d s\\); commands the service sent on it meanwhile cannot have arrived$");
    expect(run.code === 1 && verdict.test(last(run)), `the run fails naming the subscription (${verdict}), exit ${run.code ?? run.signal}:${report(run)}`);
    expect(!run.out.some((line) => line.startsWith("Done:") || line.includes("none arrived within") || line.includes("cmd-after-the-end")), `the report says that no command came:${report(run)}`);
  }

  // The service refuses the first subscribe, the project channel's, when the host connects: the realtime step says that only
  // the others are subscribed, and the run fails at the wait's end naming the project channel.
  {
    const { run } = await realtimeRun(0, async () => null, ({ centrifugeUrl }) => post(`${centrifugeUrl}/api/faults`, { subscribeRefused: 1 }));
    const partly = /^Realtime: connected; subscribed to presence:\S+ and user:\S+; not subscribed to project:\S+ \(refused: error 103: permission denied\)$/;
    expect(run.out.some((line) => partly.test(line)), `the realtime step says which subscriptions succeeded (${partly}):${report(run)}`);
    const verdict = /^FAILED: the host's realtime subscription to project:\S+ \(refused before the wait for host commands: error 103: permission denied\) was not back when the wait ended \(after \d+\.\d s\); commands the service sent on it meanwhile cannot have arrived$/;
    expect(run.code === 1 && verdict.test(last(run)), `the run fails naming the subscription (${verdict}), exit ${run.code ?? run.signal}:${report(run)}`);
  }

  // A drop 0.4 s before the wait ends (1 s after the report said the wait began, of 1.4), the service up: the reconnect under way
  // is waited for, the connection is back and the run is done. A drop that a busy machine delayed past the wait's end is tried
  // again.
  for (let attempt = 1; attempt <= 3; ++attempt) {
    const { run } = await realtimeRun(1.4, async ({ lines, running, centrifugeUrl }) => {
      if (await serving(lines, running)) {
        await new Promise((resolve) => setTimeout(resolve, 1000));
        await post(`${centrifugeUrl}/api/disconnect`, { code: 3001, reason: "shutdown" });
      }
    });
    const lostAt = run.out.findIndex((line) => realtimeLost.test(line));
    const droppedAt = Number(/, (\d+\.\d) s into the wait/.exec(run.out[lostAt] ?? "")?.[1] ?? NaN);
    if (!(droppedAt < 1.4) && attempt < 3) {
      continue;
    }
    expect(droppedAt < 1.4, `the drop came before the wait's end (${droppedAt} s into it):${report(run)}`);
    expect(lostAt >= 0 && run.out.findIndex((line) => realtimeBack.test(line)) > lostAt, `the report says that the connection was lost, then that it is back:${report(run)}`);
    expect(run.code === 0 && last(run).startsWith("Done: "), `the run is done (${run.code ?? run.signal}):${report(run)}`);
    break;
  }

  // The realtime service restarts without its streams while the host waits, and a command published while it was down is lost:
  // the connection comes back, its subscriptions without what they missed. The report says that commands sent meanwhile may be
  // missed, and the run fails naming the channels and when they were down, though a command sent after it is served. (The
  // served command ends the wait, after the serving step's quiet time, which the tests' control shortens; the wait's time is
  // only a bound.)
  let centrifuge = await startPeer("centrifuge-peer.mjs", ["--require-token"]);
  const centrifugePort = centrifuge.port;
  let dev = null;
  try {
    dev = await startPeer("dev-service.mjs", [descriptorSet, "--centrifuge-url", `http://127.0.0.1:${centrifugePort}`], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${dev.port}`;
    const lines = followedReport();
    const running = runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", String(workSeconds(60))],
      { ZIZEVA_API_KEY: apiKey, ZIZEVA_HOST_TEST_COMMAND_QUIET_SECONDS: "1" }, lines.onLine);
    let restarted = false;
    let sent = false;
    if (await serving(lines, running)) {
      await centrifuge.stop();
      if (await lineOf(lines, running, (line) => realtimeLost.test(line))) {
        await sendHostCommand(baseUrl, "cmd-while-down");
        centrifuge = await startPeer("centrifuge-peer.mjs", ["--require-token", "--port", String(centrifugePort)]);
        restarted = true;
        if (await lineOf(lines, running, (line) => line.startsWith("Realtime: the host's connection is back"))) {
          await sendHostCommand(baseUrl, "cmd-after-the-restart");
          sent = true;
        }
      }
    }
    const run = await running;
    expect(restarted && sent, `the connection was not lost when the realtime service stopped, or did not come back:${report(run)}`);
    const missed = "commands the service sent on project:\\S+ and user:\\S+ while they were not subscribed may be missed \\(it did not recover them\\)";
    const back = new RegExp(`^Realtime: the host's connection is back, after \\d+\\.\\d s without it, ${into}; ${missed}$`);
    expect(run.out.some((line) => back.test(line)), `the connection is back, saying that commands may be missed (${back}):${report(run)}`);
    expect(run.out.some((line) => /^ {2}cmd-after-the-restart sequence\.seek .*: ok /.test(line)), `the command sent after the restart is served:${report(run)}`);
    const gap = `lost with the connection ${into}, back \\d+\\.\\d s into it`;
    const verdict = new RegExp(`^FAILED: the host's realtime subscriptions to project:\\S+ \\(${gap}\\) and user:\\S+ \\(${gap}\\) came back without what was published on them `
      + "while they were down \\(the service did not recover it\\); commands the service sent on them then may be missed$");
    expect(run.code === 1 && verdict.test(last(run)), `a run that may have missed commands fails naming the channels and when (${verdict}), exit ${run.code ?? run.signal}:${report(run)}`);
    expect(!run.out.some((line) => line.startsWith("Done:") || line.includes("none arrived within") || line.includes("cmd-while-down")), `the report says that the run was done, or that the lost command came:${report(run)}`);
  } finally {
    await centrifuge.stop();
    await dev?.stop();
  }
}

async function checkSecondSignal() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-second-"));
  const env = { ZIZEVA_API_KEY: apiKey };
  const args = ["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
  const clears = ["zizeva.projects.v1.PresenceService/ClearPresence", "zizeva.hosts.v1.HostCommandService/ClearHostSession",
    "zizeva.unreal.v1.SequencerSyncService/ReleaseSequence"];
  try {
    await post(`${baseUrl}/__dev/script`, { method: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers", delayMs: 60000, times: 1000 });
    for (const method of clears) {
      await post(`${baseUrl}/__dev/script`, { method, delayMs: 60000, times: 1000 });
    }
    let ended = false;
    let firstAt = 0;
    const running = runHost(args, env, (line) => {
      firstAt = line.startsWith("Syncing ") ? Date.now() : firstAt;
      return line.startsWith("Syncing ") ? "SIGINT" : "";
    });
    running.then(() => { ended = true; });
    let arrived = true;
    for (const method of clears) {
      arrived = arrived && await callArrived(baseUrl, method, () => ended, workSeconds(60));
    }
    expect(arrived, "the sign-off's clears did not all reach the dev service");
    // A person's second Ctrl-C, a second after the first.
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, firstAt + 1000 - Date.now())));
    const secondAt = Date.now();
    running.kill("SIGINT");
    const stopped = await running;
    // The run is over once its verdict is out: the time a sanitizer's runtime may spend in the exit that follows is
    // not the run's.
    const seconds = (stopped.lastLineAt - secondAt) / 1000;
    expect(stopped.code === 130, `a host stopped by a second SIGINT exits 130, not ${stopped.code ?? stopped.signal}:\n  ${stopped.err.split("\n").slice(-5).join("\n  ")}`);
    const endedWithin = Math.min(workSeconds(1), exitWaitSeconds);
    expect(seconds < endedWithin, `the host ended its run ${seconds} s after the second SIGINT, not within ${endedWithin} s`);
    expect(last(stopped) === "FAILED: stopped by SIGINT", `its verdict comes last: "${last(stopped)}"`);
    // Each clear reached the service and has no answer yet: the host does not know whether the service did it.
    const waited = "no answer within (\\d+ ms|\\d+\\.\\d s)";
    const unconfirmed = new RegExp(`^Stopped at once by a second SIGINT: presence unconfirmed \\(sent, ${waited}; the next run clears it if it is still there\\), `
      + `host session unconfirmed \\(sent, ${waited}; the next run clears it if it is still there\\), `
      + `lease unconfirmed \\(sent, ${waited}; the next run releases it if it is still held\\)$`);
    expect(stopped.out.some((line) => unconfirmed.test(line)), `it says each clear is unconfirmed (${unconfirmed}):\n  ${stopped.out.join("\n  ")}`);
    const kept = `What this run may have left on the service stays listed in ${stateDir}; the next run with this state folder clears what is still there`;
    expect(stopped.out.includes(kept), `it says where the record stays ("${kept}")`);

    // The next run with the same state folder clears it, with a service that answers again. It also removes what a
    // save of the pending markers stopped half way leaves, and nothing else of the folder.
    for (const method of [...clears, "zizeva.unreal.v1.SequencerSyncService/SyncMarkers"]) {
      await post(`${baseUrl}/__dev/script`, { method, times: 0 });
    }
    const leftTemporary = path.join(stateDir, "sync-pending.json.0123abcd.tmp");
    const othersFiles = ["notes.tmp", "plugin-state.json.0123abcd.tmp", "sync-pending.json.0123abcd.tmp.bak"];
    fs.writeFileSync(leftTemporary, "{\"half\": ");
    for (const name of othersFiles) {
      fs.writeFileSync(path.join(stateDir, name), "someone else's");
    }
    const next = await runHost(args, env);
    expect(!fs.existsSync(leftTemporary), "the next run left the stopped run's temporary file of the pending markers");
    for (const name of othersFiles) {
      expect(fs.existsSync(path.join(stateDir, name)), `the next run removed ${name}, which is not a temporary file of the pending markers`);
    }
    expect(next.code === 0, `the next run exits 0, not ${next.code ?? next.signal}: ${last(next)}`);
    expect(next.out.some((line) => /^Made sure no host session, presence or lease of an earlier run \(session [^)]+\) is left on the service$/.test(line)),
      `the next run clears what the stopped one left:\n  ${next.out.join("\n  ")}`);
    for (const item of await leftovers(baseUrl)) {
      problems.push(`after the next run the dev service still holds ${item}`);
    }

    // One SIGINT once the job has ended, while the sign-off waits for its answers (the presence's clear is answered
    // after 0.7 s, within the 2 s the exit gives it, counted from the exit's start: on a busy machine the exit's work
    // before the clear goes took up to 1 s): the sign-off goes on, and the run ends as a stopped run does.
    await post(`${baseUrl}/__dev/reset`, {});
    await post(`${baseUrl}/__dev/script`, { method: clears[0], delayMs: 700 });
    let lateEnded = false;
    const lateRunning = runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], env);
    lateRunning.then(() => { lateEnded = true; });
    const signingOff = await callArrived(baseUrl, clears[0], () => lateEnded, workSeconds(60));
    lateRunning.kill("SIGINT");
    const late = await lateRunning;
    expect(signingOff, "the presence's clear never reached the dev service");
    expect(late.code === 130, `a host that got SIGINT while it signed off exits 130, not ${late.code ?? late.signal}:\n  ${late.out.join("\n  ")}`);
    expect(last(late) === "FAILED: stopped by SIGINT while the run signed off", `its verdict says that it was stopped while it signed off: "${last(late)}"`);
    expect(late.out.includes("Signed off: presence cleared, host session cleared, lease released"), `its sign-off went on:\n  ${late.out.join("\n  ")}`);
    expect(!late.out.some((line) => line.startsWith("Done:")), `it says that it is done:\n  ${late.out.join("\n  ")}`);

    // A second SIGINT as the report says how the sign-off went (the first stopped the job in its sync; the pictures and
    // the engine's exit are still to come): the report has one ending, the sign-off's or the second signal's, and the
    // verdict last.
    const pictures = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-second-pictures-"));
    try {
      for (let round = 0; round < 3; ++round) {
        await post(`${baseUrl}/__dev/reset`, {});
        await post(`${baseUrl}/__dev/script`, { method: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers", delayMs: 60000, times: 1000 });
        // The presence's clear is held 400 ms, so that the second comes later than the quarter of a second after the
        // first within which the same signal is that first stop.
        await post(`${baseUrl}/__dev/script`, { method: clears[0], delayMs: 400 });
        const twice = runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0", "--out", pictures], env, (line) => {
          if (line.startsWith("Signed off: ")) {
            twice.kill("SIGINT");
          }
          return line.startsWith("Syncing ") ? "SIGINT" : "";
        });
        const run = await twice;
        const endings = run.out.filter((line) => line.startsWith("Signed off: ") || line.startsWith("Stopped at once by a second SIGINT"));
        const verdicts = run.out.filter((line) => line.startsWith("FAILED:") || line.startsWith("Done:"));
        expect(run.code === 130 && endings.length === 1 && verdicts.length === 1 && last(run) === "FAILED: stopped by SIGINT",
          `round ${round}: a second SIGINT as the sign-off is said leaves one ending and the verdict last (${run.code ?? run.signal}):\n  ${run.out.join("\n  ")}`);
      }
    } finally {
      fs.rmSync(pictures, { recursive: true, force: true });
    }

    // One stop that comes as several copies within a moment is one stop, whoever sends them: two SIGTERMs 5 ms apart;
    // GNU timeout, which sends the signal it gets to the host and then to its process group, the host in it; a Ctrl-C
    // typed on the terminal the host runs on, which reaches the terminal's whole foreground process group, so that under
    // timeout the host gets it from the terminal and again from timeout. The presence's clear is held a moment, so that
    // the later copies come while the sign-off waits: the run signs off as after one stop. Two Ctrl-C a second apart
    // under timeout are two stops, its clear held for good: the second ends the run at once.
    const terminal = ["python3", path.join(here, "on-terminal.py")];
    // What on-terminal.py takes as a Ctrl-C to type.
    const ctrlC = "SIGUSR1";
    const repeats = [
      { name: "two SIGTERMs 5 ms apart", stop: "SIGTERM", prefix: [], againMs: 5 },
      { name: "a SIGTERM to GNU timeout", stop: "SIGTERM", prefix: ["timeout", "600"] },
      { name: "a SIGTERM to GNU timeout, again", stop: "SIGTERM", prefix: ["timeout", "600"] },
      { name: "a Ctrl-C on a terminal", stop: ctrlC, prefix: terminal },
      { name: "a Ctrl-C on a terminal, under timeout", stop: ctrlC, prefix: [...terminal, "timeout", "600"] },
      { name: "a Ctrl-C on a terminal, under timeout --foreground", stop: ctrlC, prefix: [...terminal, "timeout", "--foreground", "600"] },
      { name: "a Ctrl-C on a terminal, under timeout -s INT", stop: ctrlC, prefix: [...terminal, "timeout", "-s", "INT", "600"] },
      { name: "two Ctrl-C a second apart on a terminal, under timeout", stop: ctrlC, prefix: [...terminal, "timeout", "600"], againMs: 1000, twoStops: true },
    ];
    for (const repeat of repeats) {
      const [signal, status] = repeat.stop === "SIGTERM" ? ["SIGTERM", 143] : ["SIGINT", 130];
      await post(`${baseUrl}/__dev/reset`, {});
      await post(`${baseUrl}/__dev/script`, { method: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers", delayMs: 60000, times: 1000 });
      await post(`${baseUrl}/__dev/script`, repeat.twoStops ? { method: clears[0], delayMs: 60000, times: 1000 } : { method: clears[0], delayMs: 500 });
      let againAt = 0;
      const repeated = runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], env, (line) => {
        if (line.startsWith("Syncing ") && repeat.againMs) {
          setTimeout(() => {
            againAt = Date.now();
            repeated.kill(repeat.stop);
          }, repeat.againMs);
        }
        return line.startsWith("Syncing ") ? repeat.stop : "";
      }, { prefix: repeat.prefix });
      const run = await repeated;
      const ended = run.code === status && last(run) === `FAILED: stopped by ${signal}`;
      if (repeat.twoStops) {
        const seconds = againAt ? (run.lastLineAt - againAt) / 1000 : 0;
        const endedWithin = Math.min(workSeconds(1), exitWaitSeconds);
        expect(ended && againAt && seconds < endedWithin && run.out.some((line) => line.startsWith(`Stopped at once by a second ${signal}: presence unconfirmed (sent, `))
          && !run.out.some((line) => line.startsWith("Signed off: ")),
        `${repeat.name}: the second ends the run at once, within ${endedWithin} s (${run.code ?? run.signal}, ${againAt ? `${seconds} s after it` : "ended before it"}):\n  ${run.out.join("\n  ")}`);
        continue;
      }
      expect(ended && run.out.includes("Signed off: presence cleared, host session cleared, lease released")
        && !run.out.some((line) => line.startsWith("Stopped at once")), `${repeat.name}: the run signs off as after one ${signal} (${run.code ?? run.signal}):\n  ${run.out.join("\n  ")}`);
      for (const item of await leftovers(baseUrl)) {
        problems.push(`${repeat.name}: the dev service still holds ${item}`);
      }
    }
  } finally {
    await stack.stop();
    fs.rmSync(stateDir, { recursive: true, force: true });
  }
}

// A clear reaches the service only after the announce it clears. Each case holds one announce (the host session's, the
// presence's, the lease's claim) at the service before it is carried out, and stops the run with SIGINT as it arrives:
// the job's sign-off waits 5 s for it, then the editor module's exit sends the clear once the announce is answered,
// within its 2 s. Held 6 s, the announce is answered within the exit: cleared, nothing left. Held past both waits and
// the run's work between them and after the signal (2 s more, stretched as work: 9 s in the plain build), it is not: the
// clear never goes, the report says it is unconfirmed and the record keeps the run; once the service has carried the
// announce out, the next run with the state folder clears it.
async function checkOrder() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const announces = [
    { what: "host session", method: "zizeva.hosts.v1.HostCommandService/UpdateHostSession" },
    // The presence's first announce and the lease's first claim come once the sequence is linked.
    { what: "presence", method: "zizeva.projects.v1.PresenceService/UpdatePresence" },
    { what: "lease", method: "zizeva.unreal.v1.SequencerSyncService/ClaimSequence" },
  ];
  const pastTheExitMs = pastTheExitSeconds * 1000;
  const cases = [];
  for (const announce of announces) {
    cases.push({ ...announce, holdMs: 6000, answered: true });
    cases.push({ ...announce, holdMs: pastTheExitMs, answered: false });
  }
  const runCase = async ({ what, method, holdMs, answered }) => {
    const name = `${what} announce held ${holdMs / 1000} s`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-order-"));
    const args = ["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
    try {
      await post(`${baseUrl}/__dev/script`, { method, holdMs });
      let ended = false;
      const running = runHost(args, env);
      running.then(() => { ended = true; });
      const arrived = await callArrived(baseUrl, method, () => ended, workSeconds(60));
      const arrivedAt = Date.now();
      expect(arrived, `${name}: the announce never reached the dev service`);
      running.kill("SIGINT");
      const stopped = await running;
      const signedOff = stopped.out.find((line) => line.startsWith("Signed off: ")) ?? "";
      const kept = fs.existsSync(path.join(stateDir, "host-run.json"));
      expect(stopped.code === 130 && last(stopped) === "FAILED: stopped by SIGINT", `${name}: the run ends 130 with its verdict last (${stopped.code ?? stopped.signal}):${report(stopped)}`);
      if (answered) {
        const clean = what === "lease" ? /lease released/ : new RegExp(`${what} cleared`);
        expect(clean.test(signedOff) && !kept, `${name}: the clear went after the announce's answer and the run signed off cleanly ("${signedOff}", record kept: ${kept}):${report(stopped)}`);
      } else {
        // The clear waited all the exit's time for the announce's answer, and never went.
        const unconfirmed = what === "lease"
          ? /lease unconfirmed \(not sent: it waited [1-9]\.\d s for the answer of a claim of it sent before, which may still land; the next run releases it if it is still held\)/
          : new RegExp(`${what} unconfirmed \\(not sent: it waited [1-9]\\.\\d s for the answer of an update of it sent before, which may still land; the next run clears it if it is still there\\)`);
        expect(unconfirmed.test(signedOff) && kept, `${name}: the clear that could not go after the announce is unconfirmed (${unconfirmed}) and the record keeps the run ("${signedOff}", record kept: ${kept}):${report(stopped)}`);
      }
      // The service carries the held announce out once its time is up, the host long gone.
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, arrivedAt + holdMs + 500 - Date.now())));
      if (kept) {
        await post(`${baseUrl}/__dev/script`, { method, times: 0 });
        const next = await runHost(args, env);
        expect(next.code === 0 && next.out.some((line) => /^(Cleared what|Made sure no)/.test(line)), `${name}: the next run clears what the stopped run left (${next.code ?? next.signal}):${report(next)}`);
      }
      for (const item of await leftovers(baseUrl)) {
        problems.push(`${name}: the dev service still holds ${item}`);
      }
    } finally {
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
    }
  };

  // SIGINTs a few milliseconds apart as the sign-in is answered (the host session is announced then) and as the
  // sequence is linked (the lease is claimed then, the presence announced soon after): whatever the moment, a run whose
  // record is gone left nothing, and one whose record stays is cleared up by the next run with its folder.
  const moments = [];
  for (let ms = 0; ms <= 30; ms += 3) {
    moments.push({ line: "Signing in with an API key", ms });
  }
  for (let ms = 0; ms <= 12; ms += 3) {
    moments.push({ line: "Linked ", ms });
  }
  const sweep = async () => {
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    try {
      while (moments.length > 0) {
        const { line: at, ms } = moments.shift();
        const name = `a SIGINT ${ms} ms after "${at}"`;
        await post(`${baseUrl}/__dev/reset`, {});
        const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-order-sweep-"));
        const args = ["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
        try {
          const running = runHost(args, env, (line) => {
            if (line.startsWith(at)) {
              setTimeout(() => running.kill("SIGINT"), ms);
            }
            return "";
          });
          const stopped = await running;
          expect(stopped.code === 130 || stopped.code === 0, `${name}: the run ends 130 (or 0, done first), not ${stopped.code ?? stopped.signal}:${report(stopped)}`);
          // What the service may still be doing of the run's calls has settled.
          await new Promise((resolve) => setTimeout(resolve, 300));
          if (fs.existsSync(path.join(stateDir, "host-run.json"))) {
            const next = await runHost(args, env);
            expect(next.code === 0, `${name}: the next run with its state folder exits 0, not ${next.code ?? next.signal}:${report(next)}`);
          }
          for (const item of await leftovers(baseUrl)) {
            problems.push(`${name}: the dev service still holds ${item} (the run said "${stopped.out.find((line) => line.startsWith("Signed off: ")) ?? last(stopped)}")`);
          }
        } finally {
          fs.rmSync(stateDir, { recursive: true, force: true });
        }
      }
    } finally {
      await stack.stop();
    }
  };

  const queue = [...cases];
  const worker = async () => {
    while (queue.length > 0) {
      await runCase(queue.shift());
    }
  };
  await Promise.all([...Array.from({ length: 3 }, worker), sweep(), sweep()]);
}

// An announce (the host session's, the presence's) or a lease claim whose attempt ends without the service's own answer
// may still be carried out after its clear: a front answers it 504 after 300 ms, or the line breaks for 300 ms as it is
// passed on, while the dev service holds it 1.5 s and then carries it out all the same; the run is stopped with SIGINT
// 100 ms after the service took it (500 ms after a break, once the line is back, so that the clears get through).
// Nothing the service then keeps is said to be cleared (or "no lease held"): the report says that the clear was done
// but may be undone, the record keeps the run, and the next run with the state folder clears (releases) it.
async function checkLate() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const announces = [
    { what: "host session", method: "zizeva.hosts.v1.HostCommandService/UpdateHostSession", done: "cleared", announce: "an update" },
    { what: "presence", method: "zizeva.projects.v1.PresenceService/UpdatePresence", done: "cleared", announce: "an update" },
    { what: "lease", method: "zizeva.unreal.v1.SequencerSyncService/ClaimSequence", done: "released", announce: "a claim" },
  ];
  const cases = [];
  for (const announce of announces) {
    cases.push({ ...announce, end: "a front's 504" });
    cases.push({ ...announce, end: "a break" });
  }
  const holdMs = 1500;
  const runCase = async ({ what, method, done, announce, end }) => {
    const name = `${what}: ${end} as its ${announce.replace(/^an? /, "")} is held`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const gateway = { status: 504, contentType: "text/plain", body: "upstream request timeout", afterMs: 300, times: 1 };
    const front = await startFront(stack.port, end === "a break" ? {} : { [method]: gateway });
    if (end === "a break") {
      front.cutAtRequest(method, 300);
    }
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-late-"));
    const args = (url) => ["--api-url", url, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
    try {
      await post(`${baseUrl}/__dev/script`, { method, holdMs });
      // The run is still syncing when the signal comes, however fast it got there.
      await post(`${baseUrl}/__dev/script`, { method: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers", delayMs: 60000, times: 1000 });
      let ended = false;
      const running = runHost(args(`http://127.0.0.1:${front.port}`), env);
      running.then(() => { ended = true; });
      const arrived = await callArrived(baseUrl, method, () => ended, workSeconds(60));
      const arrivedAt = Date.now();
      expect(arrived, `${name}: the call never reached the dev service`);
      // After a break, once the line is back: the clears get through, and the service still holds the call.
      await new Promise((resolve) => setTimeout(resolve, end === "a break" ? 500 : 100));
      running.kill("SIGINT");
      const stopped = await running;
      const signedOff = stopped.out.find((line) => line.startsWith("Signed off: ")) ?? "";
      const kept = fs.existsSync(path.join(stateDir, "host-run.json"));
      expect(stopped.code === 130 && last(stopped) === "FAILED: stopped by SIGINT", `${name}: the run ends 130 with its verdict last (${stopped.code ?? stopped.signal}):${report(stopped)}`);
      const undoable = `${what} unconfirmed (${done}, but ${announce} of it sent before had no answer of the service's and may still land after that; the next run `;
      const said = new RegExp(`(: |, )(${what} ${done}${what === "lease" ? "|no lease held" : ""})(,|$)`);
      expect(signedOff.includes(undoable) && !said.test(signedOff) && kept,
        `${name}: the ${what} is said to be unconfirmed, not ${done}, and the record keeps the run ("${signedOff}", record kept: ${kept}):${report(stopped)}`);
      // The service carries the held call out once its time is up, the host long gone.
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, arrivedAt + holdMs + 500 - Date.now())));
      if (kept) {
        await post(`${baseUrl}/__dev/script`, { method: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers", times: 0 });
        // At the URL the run used: a run clears only what runs of its own service left.
        const next = await runHost(args(`http://127.0.0.1:${front.port}`), env);
        expect(next.code === 0, `${name}: the next run with the state folder exits 0 (${next.code ?? next.signal}):${report(next)}`);
      }
      for (const item of await leftovers(baseUrl)) {
        problems.push(`${name}: the dev service still holds ${item} (the run said "${signedOff}")`);
      }
    } finally {
      await front.stop();
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
    }
  };
  const queue = [...cases];
  const worker = async () => {
    while (queue.length > 0) {
      await runCase(queue.shift());
    }
  };

  // A claim the service grants only after the plugin's own deadline for it (30 s, which the run's test control shortens
  // to 3 s): the call ends at its deadline with its request taken whole, so the service may still grant it. Stopped after
  // that deadline and before the grant, the run releases the lease saying that the claim it ended may still land after
  // the release, the record keeps the run, and once the service has granted the claim the next run with the folder
  // releases it. The stop comes 2 s after the deadline, and the grant once the run's work after the stop has had time to
  // bring its release to the service (4 s in the plain build, stretched), which would otherwise release the granted lease.
  const claimDeadlineSeconds = 3;
  const stopAfterDeadlineSeconds = 2;
  const lateClaim = async () => {
    const name = "the lease: a claim the service grants after the plugin's deadline for it, once the run has stopped";
    const method = "zizeva.unreal.v1.SequencerSyncService/ClaimSequence";
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-late-claim-"));
    const args = (wait) => ["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", String(wait)];
    const holdMs = (claimDeadlineSeconds + stopAfterDeadlineSeconds + workSeconds(4)) * 1000;
    try {
      await post(`${baseUrl}/__dev/script`, { method, holdMs });
      let ended = false;
      const running = runHost(args(120), { ...env, ZIZEVA_HOST_TEST_CLAIM_SECONDS: String(claimDeadlineSeconds) }, () => "", { killAfter: workSeconds(120) + 60 });
      running.then(() => { ended = true; });
      expect(await callArrived(baseUrl, method, () => ended, workSeconds(60)), `${name}: the claim never reached the dev service`);
      const arrivedAt = Date.now();
      await new Promise((resolve) => setTimeout(resolve, (claimDeadlineSeconds + stopAfterDeadlineSeconds) * 1000));
      running.kill("SIGINT");
      const stopped = await running;
      const signedOff = stopped.out.find((line) => line.startsWith("Signed off: ")) ?? "";
      const kept = fs.existsSync(path.join(stateDir, "host-run.json"));
      const undoable = "lease unconfirmed (released, but a claim of it sent before had no answer of the service's and may still land after that; the next run releases it if it is still held)";
      expect(stopped.code === 130 && signedOff.includes(undoable) && kept,
        `${name}: the lease is said to be unconfirmed, its claim ended unanswered before its release, and the record keeps the run ("${signedOff}", record kept: ${kept}, ${stopped.code ?? stopped.signal}):${report(stopped)}`);
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, arrivedAt + holdMs + 500 - Date.now())));
      expect((await leftovers(baseUrl)).some((item) => item.startsWith("lease ")), `${name}: the service did not grant the claim after the run (the check needs it to)`);
      if (kept) {
        const next = await runHost(args(0), env);
        expect(next.code === 0, `${name}: the next run with the state folder exits 0 (${next.code ?? next.signal}):${report(next)}`);
      }
      for (const item of await leftovers(baseUrl)) {
        problems.push(`${name}: the dev service still holds ${item} (the run said "${signedOff}")`);
      }
    } finally {
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
    }
  };
  await Promise.all([...Array.from({ length: 3 }, worker), lateClaim()]);
}

// A break in the line while the announces go out, its connections refused (a laptop's line that drops for a second):
// an attempt that met it never reached the service, so nothing of it can land after the clears; once the line is back
// the announces go again and are answered, and the sign-off is clean: the presence and the host session cleared, the
// lease released, the state folder's record gone and nothing left on the service. A CreateProject that met such a break
// made no project: the run sends it again without looking for one first, and does not look again as it ends. So also
// when the line drops while the service holds the sync's first send. A call whose bytes went, though, may have reached
// the service whatever ended it: an announce or a CreateProject the service took whole on a kept-alive connection that
// then closed unanswered, the connection libcurl sends it again on refused, leaves its clear unconfirmed (and so does
// any announce whose answer a break took), and the run looks for the project before it makes another.
async function checkRefused() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const hostSession = "zizeva.hosts.v1.HostCommandService/UpdateHostSession";
  const presence = "zizeva.projects.v1.PresenceService/UpdatePresence";
  const claim = "zizeva.unreal.v1.SequencerSyncService/ClaimSequence";
  const announces = [hostSession, presence];
  const create = "zizeva.projects.v1.ProjectsService/CreateProject";
  const list = "zizeva.projects.v1.ProjectsService/ListProjects";
  const syncMarkers = "zizeva.unreal.v1.SequencerSyncService/SyncMarkers";
  const cases = [
    { method: "zizeva.unreal.v1.SequencerSyncService/LinkProject", met: announces },
    { method: syncMarkers, met: announces },
    // The line drops while the service holds the sync's first send: that call may land, the announces refused meanwhile
    // cannot.
    { method: syncMarkers, atRequest: 100, holdMs: 700, met: announces },
    // The user step's GetMe, the second after the module's own at sign-in: CreateProject comes next.
    { method: "zizeva.users.v1.UsersService/GetMe", skip: 1, met: [create] },
    // A call the service took whole, whose kept-alive connection then closes unanswered while the line refuses the
    // connection libcurl sends it again on: it may have been carried out, whatever the failure's reason says.
    // The break comes a moment after the call went, while the service holds it, so that the calls that went beside it
    // have their answers by then. Which announce goes on a kept-alive connection first is not known beforehand.
    { method: [hostSession, presence], atRequest: 150, holdMs: 700, holdAll: true, reused: true, met: [] },
    { method: create, atRequest: 150, holdMs: 700, holdAll: true, reused: true, met: [] },
  ];
  const runCase = async (given) => {
    const { method, skip, met, atRequest, holdMs, holdAll, reused, attempt = 1 } = given;
    const methods = [method].flat();
    // A run whose announces all went before the break, or after the run had no more to send, does not exercise the case
    // (on a busy machine the sync's timing moves): it is run again, a few times at most, before the check says so.
    let again = false;
    const named = methods.map((each) => each.split("/")[1]).join(" or ");
    const name = atRequest === undefined ? `a 2 s break of refused connections once ${named} is answered`
      : `a 2 s break of refused connections while the service holds ${named}${reused ? ", taken on a kept-alive connection" : ""}`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const front = await startFront(stack.port, {});
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-refused-"));
    try {
      let broken = null;
      if (holdMs !== undefined) {
        // Which call of the method comes on a kept-alive connection is not known beforehand: holdAll holds each.
        for (const each of methods) {
          await post(`${baseUrl}/__dev/script`, { method: each, holdMs, times: holdAll ? 1000 : 1 });
        }
      }
      (atRequest === undefined ? front.refuseAtAnswer(method, 2000, skip) : front.refuseAtRequest(method, atRequest, 2000, reused)).then((times) => { broken = times; });
      // A break that begins at a call closes every open connection, the realtime one among them.
      const commandWait = atRequest === undefined ? 0 : realtimeBackSeconds;
      const run = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", String(commandWait)], env);
      expect(broken !== null, `${name}: the break never came, or had not ended when the run did (the check needs it):${report(run)}`);
      const calls = await (await fetch(`${baseUrl}/__dev/calls`)).json();
      // Read off the front's own account: a call it passed on a moment before the break reaches the dev service in it.
      const during = front.passed.filter((call) => broken !== null && call.at >= broken.from && call.at < broken.until).map((call) => call.method);
      const metAfter = met.length === 0 || front.passed.some((call) => met.includes(call.method) && call.at >= broken.until);
      if (broken !== null && !metAfter && attempt < 3) {
        again = true;
        return;
      }
      expect(broken === null || (during.every((call) => !met.includes(call)) && metAfter),
        `${name}: none of ${met.join(", ")} went after the break, or one got through during it (the check needs one to have met it):${report(run)}`);
      // An announce whose answer the break took may still land after its clear: that clear is unconfirmed, the run kept in
      // the record. One the break met with a refused connection never reached the service.
      const lost = broken?.lost ?? [];
      const part = (what, announce, done, an, next) => (lost.includes(announce)
        ? `${what} unconfirmed (${done}, but ${an} of it sent before had no answer of the service's and may still land after that; the next run ${next})`
        : `${what} ${done}`);
      const expected = `Done: ${part("presence", presence, "cleared", "an update", "clears it if it is still there")}, `
        + `${part("host session", hostSession, "cleared", "an update", "clears it if it is still there")}, `
        + `${part("lease", claim, "released", "a claim", "releases it if it is still held")}`;
      const unconfirmed = [presence, hostSession, claim].some((announce) => lost.includes(announce));
      expect(run.code === 0 && last(run) === expected, `${name}: the run signs off saying "${expected}" (${run.code ?? run.signal}):${report(run)}`);
      expect(fs.existsSync(path.join(stateDir, "host-run.json")) === unconfirmed,
        `${name}: the state folder ${unconfirmed ? "no longer lists the run, which may have left" : "still lists the run, which left"} nothing on the service:${report(run)}`);
      if (methods.includes(hostSession)) {
        expect(broken === null || lost.includes(broken.method), `${name}: the break did not take the answer of the announce it began at (the check needs it to):${report(run)}`);
      }
      const counted = (wanted) => calls.filter((call) => call.method === wanted).length;
      if (met.includes(create)) {
        expect(counted(create) === 1 && counted(list) === 1 && !run.out.some((line) => line.includes("answer was lost")),
          `${name}: the run looked for a project its CreateProject could not have made (${counted(create)} CreateProject, ${counted(list)} ListProjects):${report(run)}`);
      }
      if (method === create) {
        expect(counted(create) === 1 && run.out.some((line) => /^ *project: the service made it though its answer was lost \(.+\)$/.test(line)),
          `${name}: the run did not look for the project its CreateProject made before making another (${counted(create)} CreateProject):${report(run)}`);
      }
      for (const item of await leftovers(baseUrl)) {
        problems.push(`${name}: the dev service still holds ${item}`);
      }
    } finally {
      await front.stop();
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
    }
    if (again) {
      await runCase({ ...given, attempt: attempt + 1 });
    }
  };
  await Promise.all(cases.map(runCase));

  // A stop 2 s into such a break, of 4 s: an announce that met it never reached the service, and nor do the clears the
  // sign-off sends while it lasts. A thing of which no announce reached the service has nothing on it to clear, whatever
  // its clear's end: the report does not name it ("no lease held" for the lease), and the editor's log says so; what did
  // reach the service is named as before, the record keeps the run if anything may be left, and the next run with the
  // state folder leaves nothing.
  const kinds = [
    { what: "presence", method: presence, logged: "presence: nothing to clear (no update of it reached the service)" },
    { what: "host session", method: hostSession, logged: "host session: nothing to clear (no update of it reached the service)" },
    // The lease releases only after a claim that may have reached the service: none is sent, or its line says this.
    { what: "lease", method: claim, logged: "lease: nothing to release (no claim of it reached the service)", optional: true },
  ];
  const stops = [
    { name: "as the link's LinkProject is answered", begin: (front, begun) => front.refuseAtAnswer("zizeva.unreal.v1.SequencerSyncService/LinkProject", 4000, 0, begun) },
    // Whether the presence went before the first SyncMarkers was answered, or before the uploads, depends on the
    // machine's pace (a sanitized build's answers come later): these cases hold either way.
    { name: "as the sync's first SyncMarkers is answered", begin: (front, begun) => front.refuseAtAnswer(syncMarkers, 4000, 0, begun), anyReached: true },
    { name: "once a CreateUploads is passed on, its answer lost", begin: (front, begun) => front.refuseAtRequest("zizeva.resources.v1.ResourcesService/CreateUploads", 0, 4000, false, begun), anyReached: true },
  ];
  const runStop = async ({ name, begin, anyReached }) => {
    const label = `a stop 2 s into a 4 s break of refused connections ${name}`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const front = await startFront(stack.port, {});
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-refused-stop-"));
    const args = (url) => ["--api-url", url, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "30"];
    try {
      const running = runHost(args(`http://127.0.0.1:${front.port}`), env);
      let stopped = false;
      const broken = begin(front, () => setTimeout(() => {
        stopped = true;
        running.kill("SIGINT");
      }, 2000));
      const run = await running;
      await broken;
      expect(stopped && run.code === 130 && last(run) === "FAILED: stopped by SIGINT", `${label}: the run is stopped by SIGINT during the break (${run.code ?? run.signal}):${report(run)}`);
      const calls = await (await fetch(`${baseUrl}/__dev/calls`)).json();
      const signedOff = run.out.find((line) => line.startsWith("Signed off: ")) ?? "";
      let unreached = 0;
      for (const { what, method, logged, optional } of kinds) {
        const reached = calls.some((call) => call.method === method);
        unreached += reached ? 0 : 1;
        const named = new RegExp(`(: |, )${what} `).test(signedOff);
        expect(named === reached, `${label}: the ${what}, ${reached ? "which an announce set on the service, is not named" : "which no announce reached the service with, is named"} in "${signedOff}":${report(run)}`);
        const left = run.err.split("\n").filter((line) => new RegExp(`: ${what} (not (cleared|released)|unconfirmed)`).test(line));
        if (!reached) {
          expect((optional || run.err.includes(logged)) && left.length === 0,
            `${label}: the editor's log does not say "${logged}", or says the ${what} may be left:\n  ${run.err.split("\n").filter((line) => line.includes(what)).join("\n  ")}`);
        }
      }
      if (!calls.some((call) => call.method === claim)) {
        expect(/(: |, )no lease held(,|$)/.test(signedOff), `${label}: the lease, never claimed on the service, is not "no lease held" in "${signedOff}"`);
      }
      expect(anyReached || unreached > 0, `${label}: every announce reached the service before the break (the check needs one to have met it):${report(run)}`);
      if (fs.existsSync(path.join(stateDir, "host-run.json"))) {
        // At the URL the run used, the break over: a run clears only what runs of its own service left.
        const next = await runHost(args(`http://127.0.0.1:${front.port}`).map((arg) => (arg === "30" ? "0" : arg)), env);
        expect(next.code === 0, `${label}: the next run with the state folder exits 0 (${next.code ?? next.signal}):${report(next)}`);
      }
      for (const item of await leftovers(baseUrl)) {
        problems.push(`${label}: the dev service still holds ${item} (the run said "${signedOff}")`);
      }
    } finally {
      await front.stop();
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
    }
  };
  await Promise.all(stops.map(runStop));
}

async function checkKilled() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-killed-"));
  // Every path is given relative to the working folder the host runs in, as a user types it.
  const stateDir = path.join(scratch, "rel-state");
  const picturesDir = path.join(scratch, "rel-pictures");
  const args = ["--api-url", baseUrl, "--sequence", path.relative(scratch, sequencePath), "--state-dir", "rel-state", "--out", "rel-pictures", "--command-wait", "0"];
  const env = { ZIZEVA_API_KEY: apiKey };
  const inScratch = { cwd: scratch };
  try {
    // Killed while the sync waits for the service: no sign-off runs.
    const syncMarkers = "zizeva.unreal.v1.SequencerSyncService/SyncMarkers";
    await post(`${baseUrl}/__dev/script`, { method: syncMarkers, delayMs: 60000, times: 1000 });
    const killed = await runHost(args, env, (line) => (line.startsWith("Syncing ") ? "SIGKILL" : ""), inScratch);
    expect(killed.signal === "SIGKILL", `the first run was killed, not ended with ${killed.code ?? killed.signal}`);
    await post(`${baseUrl}/__dev/script`, { method: syncMarkers, times: 0 });
    const left = await leftovers(baseUrl);
    for (const kind of ["presence", "host session", "lease"]) {
      expect(left.some((item) => item.startsWith(`${kind} `)), `the killed run left no ${kind} (the check needs one): ${left.join(", ")}`);
    }
    const record = JSON.parse(fs.readFileSync(path.join(stateDir, "host-run.json"), "utf8"));
    const session = record.runs?.[0]?.session_id ?? "";
    expect(record.runs?.length === 1 && left.some((item) => item.startsWith("host session ") && item.endsWith(`/${session}`)),
      `the state folder's record names the killed run's session: ${JSON.stringify(record)}`);
    // The markers the killed run was syncing stay pending in the state folder, for the next start.
    const pendingFile = path.join(stateDir, "sync-pending.json");
    const pending = fs.existsSync(pendingFile) ? JSON.parse(fs.readFileSync(pendingFile, "utf8")) : {};
    expect(JSON.stringify(pending).toUpperCase().includes(JSON.parse(fs.readFileSync(sequencePath, "utf8")).markers[0].id.toUpperCase()),
      `the killed run's pending markers are in ${pendingFile}: ${JSON.stringify(pending)}`);
    expect(!/could not write/.test(killed.err), `the killed run could not write its state:\n  ${killed.err.split("\n").filter((line) => /could not write/.test(line)).join("\n  ")}`);
    for (const name of ["rel-state", "rel-pictures"]) {
      expect(!fs.existsSync(path.join(path.dirname(hostPath), name)), `${name} was made beside the host's binary`);
    }

    // Runs in the record whose session ids hold a line end: one an older host listed (left alone), one of the
    // killed run's process (cleared). Their ids are shown on one line, so they cannot forge a line of the report.
    const forgedKept = "forged\nFAILED: a forged line";
    const forgedCleared = "forged\nDone: a forged line";
    record.runs.push({ session_id: forgedKept }, { ...record.runs[0], session_id: forgedCleared, project_id: "", sequence_guid: "" });
    fs.writeFileSync(path.join(stateDir, "host-run.json"), JSON.stringify(record));

    // The next run with the same state folder clears what the killed one left, then does its own job. A link
    // to a file outside the pictures folder appears under the name of its first picture while it signs in.
    const outside = path.join(scratch, "authorized_keys");
    fs.writeFileSync(outside, "key\n");
    const planted = ["001-Opening-0-beauty.jpg", "001-Opening-0-beauty.png"];
    const next = await runHost(args, env, (line) => {
      if (line === "Signed in with the API key") {
        for (const name of planted) {
          fs.symlinkSync(outside, path.join(picturesDir, name));
        }
      }
      return "";
    }, inScratch);
    expect(next.code === 0, `the next run exits 0, not ${next.code ?? next.signal}: ${last(next)}`);
    const cleared = `Made sure no host session, presence or lease of an earlier run (session ${session}) is left on the service`;
    expect(next.out.includes(cleared), `the next run says "${cleared}":\n  ${next.out.join("\n  ")}`);
    expect(next.out.indexOf(cleared) < next.out.findIndex((line) => line.startsWith("Project created")), "it clears them before it starts its own job");
    for (const item of await leftovers(baseUrl)) {
      problems.push(`after the next run the dev service still holds ${item}`);
    }
    expect(!next.out.some((line) => line.startsWith("FAILED: a forged") || line.startsWith("Done: a forged")), `a session id from the record made a line of its own:\n  ${next.out.join("\n  ")}`);
    expect(next.out.some((line) => line.startsWith("What an earlier run (session forged?FAILED: a forged line) holds on the service is left alone: ")),
      `the run left alone is named on one line:\n  ${next.out.join("\n  ")}`);
    expect(next.out.some((line) => /^(Made sure no host session of|What) an earlier run \(session forged\?Done: a forged line\) /.test(line)),
      `the run cleared is named on one line:\n  ${next.out.join("\n  ")}`);
    const kept = JSON.parse(fs.readFileSync(path.join(stateDir, "host-run.json"), "utf8"));
    expect(kept.runs?.length === 1 && kept.runs[0].session_id === forgedKept, `a run that signed off leaves the record; the one left alone stays: ${JSON.stringify(kept)}`);

    // The picture under the planted name is not written; nothing outside the folder changed; the pictures are
    // in the folder named from the working folder.
    expect(fs.readFileSync(outside, "utf8") === "key\n", "the file outside the pictures folder changed");
    expect(next.out.some((line) => line.startsWith("  picture not kept: 001-Opening-0-beauty.") && line.includes(`appeared in the pictures folder ${picturesDir} while the host ran`)),
      `the picture whose name was taken is named:\n  ${next.out.join("\n  ")}`);
    expect(fs.existsSync(path.join(picturesDir, "contact-sheet.png")), `the contact sheet is in ${picturesDir}`);
  } finally {
    await stack.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  await checkClearedBehindAFront();
  await checkFullRecord();
  await checkAnotherService();
  await checkCleanUpLine();
  await checkServiceSpelledOtherwise();
}

// A run killed while it holds the lease, at one spelling of the service's URL: the next run with that state folder, given
// another spelling of the same service (localhost for the loopback address, the host in capitals, the scheme's own port,
// a slash at the end), clears what the killed run left as its own, and is not blocked by its lease. So does a next run
// that reaches the same service under another address (through a front that passes every call on), or the service's own
// after a killed run that went through such a front: the service holds the killed run's project as the user's own.
async function checkServiceSpelledOtherwise() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const front = await startFront(stack.port, {});
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-spelled-"));
  const recordPath = path.join(stateDir, "host-run.json");
  const args = (url) => ["--api-url", url, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
  const syncMarkers = "zizeva.unreal.v1.SequencerSyncService/SyncMarkers";
  const direct = `http://127.0.0.1:${stack.port}`;
  const fronted = `http://127.0.0.1:${front.port}`;
  try {
    for (const [killedAt, nextAt] of [[direct, `http://LocalHost:${stack.port}/`], [`http://localhost:${stack.port}`, `HTTP://127.0.0.1:${stack.port}`], [direct, fronted],
      [fronted, direct]]) {
      const name = `a run killed at ${killedAt}, the next at ${nextAt}`;
      const baseUrl = `http://127.0.0.1:${stack.port}`;
      await post(`${baseUrl}/__dev/script`, { method: syncMarkers, delayMs: 60000, times: 1000 });
      const killed = await runHost(args(killedAt), env, (line) => (line.startsWith("Syncing ") ? "SIGKILL" : ""));
      await post(`${baseUrl}/__dev/script`, { method: syncMarkers, times: 0 });
      expect(killed.signal === "SIGKILL", `${name}: the first run was not killed (${killed.code ?? killed.signal}):${report(killed)}`);
      const session = fs.existsSync(recordPath) ? JSON.parse(fs.readFileSync(recordPath, "utf8")).runs?.[0]?.session_id ?? "" : "";
      const held = await leftovers(baseUrl);
      expect(["presence", "host session", "lease"].every((kind) => held.some((item) => item.startsWith(`${kind} `))),
        `${name}: the killed run left no presence, host session or lease (the check needs them): ${held.join(", ")}`);
      const next = await runHost(args(nextAt), env);
      const madeSure = `Made sure no host session, presence or lease of an earlier run (session ${session}) is left on the service`;
      expect(next.code === 0 && last(next).startsWith("Done: ") && next.out.includes(madeSure), `${name}: the next run does not say "${madeSure}" and end done (${next.code ?? next.signal}):${report(next)}`);
      expect(!next.out.some((line) => line.includes("of another service or user")), `${name}: the next run takes the killed run for another service's:${report(next)}`);
      if ([killedAt, nextAt].includes(fronted)) {
        const here = `An earlier run (session ${session}) listed at ${killedAt} ran against this service under another address: it holds that run's project `;
        expect(next.out.some((line) => line.startsWith(here) && line.endsWith(", yours")), `${name}: the next run does not say "${here}...":${report(next)}`);
      }
      expect(!fs.existsSync(recordPath), `${name}: the record is left in place`);
      for (const item of await leftovers(baseUrl)) {
        problems.push(`${name}: after the next run the dev service still holds ${item}`);
      }
    }
  } finally {
    await front.stop();
    await stack.stop();
    fs.rmSync(stateDir, { recursive: true, force: true });
  }
}

// The clean-up's line says each kind once: what it made sure of, and the uploads an earlier run listed by what became of
// them, the lookups the service refused said once with their count.
async function checkCleanUpLine() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-clean-up-line-"));
  try {
    await recordEndedRun(stateDir, baseUrl, { session_id: "earlier-refused-run", resources: ["res_refused_1", "res_refused_2", "res_refused_3", "res_gone_4"] });
    await post(`${baseUrl}/__dev/script`, { method: "zizeva.resources.v1.ResourcesService/GetResource", fail: { code: "permission_denied", message: "not yours" }, times: 3 });
    const next = await runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"], env);
    const line = "Made sure no host session of an earlier run (session earlier-refused-run) is left on the service; 1 of its uploads released; "
      + "not cleared, and not tried again: 3 uploads: [rpc:permission_denied] not yours";
    expect(next.code === 0 && next.out.includes(line), `the clean-up does not say "${line}" (${next.code ?? next.signal}):\n  ${next.out.join("\n  ")}`);
  } finally {
    await stack.stop();
    fs.rmSync(stateDir, { recursive: true, force: true });
  }
}

// One state folder used with two services (staging and production): a run against service A killed in its command wait
// leaves its host session, presence and lease on A. The next run with that folder against service B clears nothing of
// A's, says so in one line, and keeps A's run listed; a run back on A then clears what it left. The same with the record
// as an older host wrote it, without the run's service and user: the run against B cannot tell whether the run was its
// own, so it clears what it would have left there (which blocks nothing), says that it may have run against another
// service and keeps it listed; the run back on A finds its project there, clears what it left and forgets it.
async function checkAnotherService() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const first = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const second = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const urlA = `http://127.0.0.1:${first.port}`;
  const urlB = `http://127.0.0.1:${second.port}`;
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-two-services-"));
  const recordPath = path.join(stateDir, "host-run.json");
  const args = (url, commandWait) => ["--api-url", url, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", String(commandWait)];
  try {
    const killed = await runHost(args(urlA, 30), env, (line) => (line === "Host commands:" ? "SIGKILL" : ""));
    expect(killed.signal === "SIGKILL", `the run against service A was killed, not ended with ${killed.code ?? killed.signal}`);
    const session = JSON.parse(fs.readFileSync(recordPath, "utf8")).runs?.[0]?.session_id ?? "";
    const heldOnA = await leftovers(urlA);
    expect(["presence", "host session", "lease"].every((kind) => heldOnA.some((item) => item.startsWith(`${kind} `))),
      `the killed run left no presence, host session or lease on service A (the check needs them): ${heldOnA.join(", ")}`);

    const onB = await runHost(args(urlB, 0), env);
    const alone = `What an earlier run of another service or user left is left alone, and stays listed for a run against that service as that user: session ${session} at ${urlA}`;
    expect(onB.code === 0 && last(onB).startsWith("Done: ") && onB.out.includes(alone), `the run against service B does not say "${alone}" (${onB.code ?? onB.signal}):${report(onB)}`);
    expect(!onB.out.some((line) => line.startsWith("Made sure no ")), `the run against service B says it cleared what a run of service A left:${report(onB)}`);
    const listed = fs.existsSync(recordPath) ? (JSON.parse(fs.readFileSync(recordPath, "utf8")).runs ?? []) : [];
    expect(listed.length === 1 && listed[0].session_id === session && listed[0].service === urlA, `the record no longer keeps the run of service A alone: ${JSON.stringify(listed)}`);
    const stillOnA = await leftovers(urlA);
    expect(stillOnA.length === heldOnA.length, `service A no longer holds what the killed run left (${stillOnA.join(", ")}), though no run cleared it`);

    const backOnA = await runHost(args(urlA, 0), env);
    const madeSure = `Made sure no host session, presence or lease of an earlier run (session ${session}) is left on the service`;
    expect(backOnA.code === 0 && backOnA.out.includes(madeSure), `the run back on service A does not say "${madeSure}" (${backOnA.code ?? backOnA.signal}):${report(backOnA)}`);
    expect(!fs.existsSync(recordPath), "the record is left in place after the run back on service A");
    for (const [url, what] of [[urlA, "A"], [urlB, "B"]]) {
      for (const item of await leftovers(url)) {
        problems.push(`after the run back on service A, service ${what} still holds ${item}`);
      }
    }

    // The record as an older host wrote it: the run's process, project and sequence, and neither its service nor its user.
    const olderKilled = await runHost(args(urlA, 30), env, (line) => (line === "Host commands:" ? "SIGKILL" : ""));
    expect(olderKilled.signal === "SIGKILL", `the second run against service A was killed, not ended with ${olderKilled.code ?? olderKilled.signal}`);
    const older = (JSON.parse(fs.readFileSync(recordPath, "utf8")).runs ?? []).map(({ service, user_id, ...rest }) => rest);
    fs.writeFileSync(recordPath, JSON.stringify({ runs: older }));
    const olderSession = older[0]?.session_id ?? "";
    const olderHeld = await leftovers(urlA);
    const olderOnB = await runHost(args(urlB, 0), env);
    // What service B answered each clear is said with it (it may refuse a clear of a project it does not hold).
    const mayBeElsewhere = `An earlier run (session ${olderSession}) may have run against another service: an older host listed it without its service, and nothing this service `
      + "holds shows that it ran here; ";
    const staysListed = "; it stays listed for a run against its own service";
    expect(olderOnB.code === 0 && olderOnB.out.some((line) => line.startsWith(mayBeElsewhere) && line.endsWith(staysListed)),
      `the run against service B does not say "${mayBeElsewhere}...${staysListed}" (${olderOnB.code ?? olderOnB.signal}):${report(olderOnB)}`);
    expect(!olderOnB.out.some((line) => line.startsWith("Made sure no ")), `the run against service B says it made sure of what it cannot tell:${report(olderOnB)}`);
    const olderListed = fs.existsSync(recordPath) ? (JSON.parse(fs.readFileSync(recordPath, "utf8")).runs ?? []) : [];
    expect(olderListed.length === 1 && olderListed[0].session_id === olderSession, `the record no longer keeps the older host's run alone: ${JSON.stringify(olderListed)}`);
    expect((await leftovers(urlA)).length === olderHeld.length && olderHeld.length === 3, `service A does not hold what the older host's killed run left (${olderHeld.join(", ")})`);
    const olderBackOnA = await runHost(args(urlA, 0), env);
    const olderMadeSure = `Made sure no host session, presence or lease of an earlier run (session ${olderSession}) is left on the service`;
    expect(olderBackOnA.code === 0 && olderBackOnA.out.includes(olderMadeSure),
      `the run back on service A does not say "${olderMadeSure}" (${olderBackOnA.code ?? olderBackOnA.signal}):${report(olderBackOnA)}`);
    expect(!fs.existsSync(recordPath), "the record is left in place after the run back on service A cleared the older host's run");
    for (const [url, what] of [[urlA, "A"], [urlB, "B"]]) {
      for (const item of await leftovers(url)) {
        problems.push(`after the run back on service A cleared the older host's run, service ${what} still holds ${item}`);
      }
    }
  } finally {
    await first.stop();
    await second.stop();
    fs.rmSync(stateDir, { recursive: true, force: true });
  }
}

// A record that lists as many runs as it holds (64) does not block the runs after it: a run clears what they left and
// then lists itself, and only a record still full after its clean-up refuses the run, saying what is left in it.
async function checkFullRecord() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-full-record-"));
  const recordFile = path.join(stateDir, "host-run.json");
  const records = () => (fs.existsSync(recordFile) ? JSON.parse(fs.readFileSync(recordFile, "utf8")).runs ?? [] : []);
  const args = ["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  // Runs of a host process that has ended (cleared), the same of another service (left alone), and runs an older host
  // listed without its process (left alone).
  const ended = spawn("true", [], { stdio: "ignore" });
  await new Promise((resolve) => ended.once("exit", resolve));
  const endedRun = (service) => (session_id) => ({ session_id, project_id: "", sequence_guid: "", pid: ended.pid, process_start: "0:1", machine: os.hostname(),
    pid_namespace: fs.readlinkSync("/proc/self/ns/pid"), service });
  const olderRun = (session_id) => ({ session_id, project_id: "", sequence_guid: "" });
  const sessions = (prefix, count) => Array.from({ length: count }, (_, index) => `${prefix}-${index}`);
  const madeSure = (session) => `Made sure no host session of an earlier run (session ${session}) is left on the service`;
  const full = (what, can) => `FAILED: the host's record ${recordFile} lists 64 runs that did not sign off, as many as it keeps, so this run cannot be listed in it: ${what}; ${can}, `
    + `give this run another --state-dir, or clear what those runs hold on their services and remove ${recordFile}`;
  const elsewhere = `http://127.0.0.1:${await closedPort()}`;
  const cases = [
    { name: "64 ended runs", cleared: sessions("ended", 64), kept: [] },
    { name: "63 runs left alone and one ended run", cleared: ["ended-0"], kept: sessions("older", 63) },
    { name: "64 runs left alone", cleared: [], kept: sessions("older", 64), last: full("64 whose host may still run", "let their hosts end") },
    // Running again frees none of them: they are not this service's to clear.
    { name: "64 runs of another service", cleared: [], kept: [], elsewhere: sessions("elsewhere", 64),
      last: full("64 of other services or users", "run against their services as their users with this state folder, which clears what each left") },
  ];
  try {
    for (const item of cases) {
      item.elsewhere ??= [];
      fs.writeFileSync(recordFile, JSON.stringify({ runs: [...item.kept.map(olderRun), ...item.elsewhere.map(endedRun(elsewhere)), ...item.cleared.map(endedRun(baseUrl))] }));
      const run = await runHost(args, env);
      if (item.last) {
        expect(run.code === 1 && last(run) === item.last, `${item.name}: the run is refused with "${item.last}" (${run.code ?? run.signal}):${report(run)}`);
      } else {
        expect(run.code === 0, `${item.name}: the run exits 0, not ${run.code ?? run.signal}:${report(run)}`);
      }
      for (const session of item.cleared) {
        expect(run.out.includes(madeSure(session)), `${item.name}: the run says "${madeSure(session)}":${report(run)}`);
      }
      const listed = records().map((listedRun) => listedRun.session_id);
      expect(JSON.stringify(listed) === JSON.stringify([...item.kept, ...item.elsewhere]), `${item.name}: the record lists the runs left alone, and only them: ${JSON.stringify(listed)}`);
      for (const left of await leftovers(baseUrl)) {
        problems.push(`${item.name}: after the run the dev service still holds ${left}`);
      }
    }
  } finally {
    await stack.stop();
    fs.rmSync(stateDir, { recursive: true, force: true });
  }
}

// A run killed in its sync, and the next run's clean-up through a front that spoils its answers for as long as the
// clean-up lasts (its limit shortened by the tests' control): a 500 to the host session's clear that it never passes on,
// a success whose body does not decode to the presence's clear and a plain-text 500 to the lease's release, both passed
// on. None is the service's refusal, so none says that the service did not clear, and the clean-up rides each out until
// its limit: the run is unconfirmed and stays in the record, and the next run, the front calm again, clears what is
// still there.
async function checkClearedBehindAFront() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-killed-front-"));
  const args = (url) => ["--api-url", url, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const recordFile = path.join(stateDir, "host-run.json");
  const records = () => (fs.existsSync(recordFile) ? JSON.parse(fs.readFileSync(recordFile, "utf8")).runs ?? [] : []);
  const syncMarkers = "zizeva.unreal.v1.SequencerSyncService/SyncMarkers";
  let front;
  try {
    // Every run goes through the front, at one URL: a run clears only what runs of its own service left. Only the
    // clean-up's calls meet its answers: the killed run sends no clear, and the front is calm again once the clean-up has
    // said how it went, before the next run's own sign-off.
    const cleanUpSeconds = workSeconds(4);
    front = await startFront(stack.port, {
      "zizeva.hosts.v1.HostCommandService/ClearHostSession": { status: 500, contentType: "text/plain", body: "no upstream", notForwarded: true },
      "zizeva.projects.v1.PresenceService/ClearPresence": { status: 200, contentType: "application/json", body: "<html>bad gateway</html>" },
      "zizeva.unreal.v1.SequencerSyncService/ReleaseSequence": { status: 500, body: "upstream exploded" },
    });
    const frontUrl = `http://127.0.0.1:${front.port}`;
    await post(`${baseUrl}/__dev/script`, { method: syncMarkers, delayMs: 60000, times: 1000 });
    const killed = await runHost(args(frontUrl), env, (line) => (line.startsWith("Syncing ") ? "SIGKILL" : ""));
    expect(killed.signal === "SIGKILL", `the first run was killed, not ended with ${killed.code ?? killed.signal}`);
    await post(`${baseUrl}/__dev/script`, { method: syncMarkers, times: 0 });
    const session = records()[0]?.session_id ?? "";
    const fronted = await runHost(args(frontUrl), { ...env, ZIZEVA_HOST_TEST_STEP_SECONDS: String(cleanUpSeconds) }, (line) => {
      if (line.startsWith(`What an earlier run (session ${session}) `)) {
        front.calm();
      }
      return "";
    });
    const open = (what, answer) => `${what} unconfirmed (sent; its answer, ${answer}, does not say whether it was done)`;
    const unconfirmed = `What an earlier run (session ${session}) may have left is not known to be cleared: ${open("host session", "[rpc:unknown] HTTP 500")}, `
      + `${open("presence", "[rpc:internal] HTTP 200 in application/json, not in the call's application/proto")}, ${open("lease", "[rpc:unknown] HTTP 500")}; the next run tries again`;
    expect(fronted.code === 0 && fronted.out.includes(unconfirmed), `the run behind the front says "${unconfirmed}" (${fronted.code ?? fronted.signal}):${report(fronted)}`);
    expect(!fronted.out.some((line) => line.includes("not cleared") || line.startsWith("Made sure no ")), `the run behind the front says what it does not know:${report(fronted)}`);
    expect(records().length === 1 && records()[0].session_id === session, `the record keeps the killed run, and only it: ${JSON.stringify(records())}`);
    // The host session's clear never reached the service; the others did.
    const held = await leftovers(baseUrl);
    expect(held.length === 1 && held[0].startsWith("host session ") && held[0].endsWith(`/${session}`), `the dev service holds the killed run's host session alone: ${held.join(", ")}`);

    // The front calm again: the clears reach the service and are answered.
    const direct = await runHost(args(frontUrl), env);
    const madeSure = `Made sure no host session, presence or lease of an earlier run (session ${session}) is left on the service`;
    expect(direct.code === 0 && direct.out.includes(madeSure), `the next run says "${madeSure}" (${direct.code ?? direct.signal}):${report(direct)}`);
    expect(records().length === 0, `the record still lists runs: ${JSON.stringify(records())}`);
    for (const item of await leftovers(baseUrl)) {
      problems.push(`after the run straight at the service the dev service still holds ${item}`);
    }
  } finally {
    await front?.stop();
    await stack.stop();
    fs.rmSync(stateDir, { recursive: true, force: true });
  }
}

async function checkLive() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-live-"));
  const stateDir = path.join(scratch, "state");
  const copyDir = path.join(scratch, "copy");
  const args = (dir, commandWait) => ["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", dir, "--command-wait", commandWait];
  const env = { ZIZEVA_API_KEY: apiKey };
  let running;
  try {
    // The running job waits for host commands (none come) while its state folder is copied and the next run
    // uses the copy.
    let serving;
    const waiting = new Promise((resolve) => { serving = resolve; });
    running = runHost(args(stateDir, "600"), env, (line) => {
      if (line === "Host commands:") {
        serving();
      }
      return "";
    });
    const reached = await Promise.race([waiting.then(() => "serving"), running.then((run) => `ended (${run.code ?? run.signal}): ${last(run)}`)]);
    if (reached !== "serving") {
      throw new Error(`the running job did not reach its host commands: ${reached}`);
    }
    fs.cpSync(stateDir, copyDir, { recursive: true });
    const session = JSON.parse(fs.readFileSync(path.join(copyDir, "host-run.json"), "utf8")).runs?.[0]?.session_id ?? "";
    expect(session !== "", "the copied record names the running job's session");

    const next = await runHost(args(copyDir, "0"), env);
    expect(next.code === 0, `the run with the copy exits 0, not ${next.code ?? next.signal}: ${last(next)}`);
    const leftAlone = `What an earlier run (session ${session}) holds on the service is left alone: its host (process ${running.pid}) is still running; this state folder may be a copy of the one it uses`;
    expect(next.out.includes(leftAlone), `the run with the copy says "${leftAlone}":\n  ${next.out.join("\n  ")}`);
    expect(!next.out.some((line) => line.startsWith("Made sure no ")), "the run with the copy clears nothing");
    const held = await leftovers(baseUrl);
    const ofRunning = [
      ["presence", (item) => item.startsWith("presence ") && item.includes(`${session} in `)],
      ["host session", (item) => item.startsWith("host session ") && item.endsWith(`/${session}`)],
      ["lease", (item) => item.startsWith("lease ")],
    ];
    for (const [kind, test] of ofRunning) {
      expect(held.some(test), `the running job's ${kind} is gone from the dev service: ${held.join(", ")}`);
    }
    const copied = JSON.parse(fs.readFileSync(path.join(copyDir, "host-run.json"), "utf8"));
    expect(copied.runs?.length === 1 && copied.runs[0].session_id === session, `the copy's record keeps the running job listed, and only it: ${JSON.stringify(copied)}`);

    // A run with another copy in a pid namespace of its own (same machine, same boot), where the running job's
    // process id names no process or another one.
    const unshare = ["unshare", "--user", "--map-root-user", "--pid", "--fork", "--kill-child", "--mount-proc"];
    const probe = await new Promise((resolve) => {
      const child = spawn(unshare[0], [...unshare.slice(1), "true"], { stdio: "ignore" });
      child.once("error", () => resolve(false));
      child.once("exit", (code) => resolve(code === 0));
    });
    if (!probe) {
      console.log("host-check live: skipped the run in another pid namespace: unshare cannot make one here");
    } else {
      const otherCopyDir = path.join(scratch, "copy-in-another-namespace");
      fs.cpSync(stateDir, otherCopyDir, { recursive: true });
      const inside = await runHost(args(otherCopyDir, "0"), env, () => "", { prefix: unshare });
      expect(inside.code === 0, `the run in another pid namespace exits 0, not ${inside.code ?? inside.signal}: ${last(inside)}`);
      const otherNamespace = `What an earlier run (session ${session}) holds on the service is left alone: its host (process ${running.pid}) ran in another pid namespace`;
      expect(inside.out.some((line) => line.startsWith(otherNamespace)), `the run in another pid namespace says "${otherNamespace} ...":\n  ${inside.out.join("\n  ")}`);
      expect(!inside.out.some((line) => line.startsWith("Made sure no ")), "the run in another pid namespace clears nothing");
      const heldAfter = await leftovers(baseUrl);
      for (const [kind, test] of ofRunning) {
        expect(heldAfter.some(test), `after the run in another pid namespace the running job's ${kind} is gone from the dev service: ${heldAfter.join(", ")}`);
      }
    }

    // The running job was never disturbed: stopped, it signs off as usual.
    running.kill("SIGTERM");
    const stopped = await running;
    expect(stopped.code === 143, `the running job stopped by SIGTERM exits 143, not ${stopped.code ?? stopped.signal}`);
    expect(stopped.out.includes("Signed off: presence cleared, host session cleared, lease released"), `the running job signs off:\n  ${stopped.out.join("\n  ")}`);
    for (const item of await leftovers(baseUrl)) {
      problems.push(`after both runs the dev service still holds ${item}`);
    }
  } finally {
    running?.kill("SIGKILL");
    await running;
    await stack.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

async function checkMessages() {
  // The sample with its second marker starting before the first one ends.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-check-"));
  const overlapping = path.join(scratch, "overlapping.json");
  const sample = JSON.parse(fs.readFileSync(sequencePath, "utf8"));
  sample.markers[1].start = sample.markers[0].end - 1000;
  fs.writeFileSync(overlapping, JSON.stringify(sample));
  const stateFile = path.join(scratch, "state-file");
  fs.writeFileSync(stateFile, "mine");
  // A state folder whose path the engine command line would cut at its quote (at "q").
  const quotedState = path.join(scratch, 'q"uoted-state');
  // A sequence file that is not JSON.
  const broken = path.join(scratch, "broken.json");
  fs.writeFileSync(broken, '{"name": "Broken", "markers": [');
  // The sample saved as Latin-1 with a marker named "Caf\u00e9 scene" (the letter the byte 0xE9), on one line.
  const latin1 = path.join(scratch, "latin1.json");
  const latin1Text = JSON.stringify(JSON.parse(fs.readFileSync(sequencePath, "utf8"))).replace('"Opening"', '"Caf\u00e9 scene"');
  fs.writeFileSync(latin1, Buffer.from(latin1Text, "latin1"));
  // A pictures folder of an earlier run to which the user added files of their own.
  const pictures = path.join(scratch, "pictures");
  fs.mkdirSync(path.join(pictures, "sub"), { recursive: true });
  fs.writeFileSync(path.join(pictures, ".zizeva-host-pictures"), "Pictures of the last Zizeva host run\n001-Opening-0-beauty.png\n");
  fs.writeFileSync(path.join(pictures, "001-Opening-0-beauty.png"), "");
  fs.writeFileSync(path.join(pictures, "notes.txt"), "mine");
  fs.writeFileSync(path.join(pictures, "sub", "keep.txt"), "mine");
  // A folder holding the mark and the user's pictures, named as the host might name its own.
  const userPictures = path.join(scratch, "user-pictures");
  fs.mkdirSync(userPictures);
  fs.writeFileSync(path.join(userPictures, ".zizeva-host-pictures"), "Pictures of the last Zizeva host run\n");
  for (const name of ["20240714-beach-day-1.png", "001-tax-return-2023.jpg"]) {
    fs.writeFileSync(path.join(userPictures, name), "mine");
  }
  // A folder whose mark is a link to a file elsewhere.
  const linkedMark = path.join(scratch, "linked-mark");
  fs.mkdirSync(linkedMark);
  fs.mkdirSync(path.join(scratch, "elsewhere"));
  const keys = path.join(scratch, "elsewhere", "authorized_keys");
  fs.writeFileSync(keys, "key\n");
  fs.symlinkSync(keys, path.join(linkedMark, ".zizeva-host-pictures"));
  // One folder named as both the state and the pictures folder: by one path, and by a link to it.
  const bothFolder = path.join(scratch, "both");
  const linkedState = path.join(scratch, "linked-state");
  fs.mkdirSync(linkedState);
  const stateLink = path.join(scratch, "state-link");
  fs.symlinkSync(linkedState, stateLink);
  // A pictures folder that is a link to nothing.
  const nowhere = path.join(scratch, "nowhere");
  const longOut = path.join(scratch, "made-on-the-way", "b", "n".repeat(300));
  const danglingOut = path.join(scratch, "dangling-out");
  fs.symlinkSync(nowhere, danglingOut);
  // R/L is a link to R/deep/x, and each path option goes up from it: the system (ls, cat, mkdir -p) reads R/L/../NAME
  // as R/deep/NAME, where text folding would read R/NAME. What is in R/deep shows which the host took; what is in R
  // must stay as it was.
  const linkRoot = path.join(scratch, "R");
  const deep = path.join(linkRoot, "deep");
  fs.mkdirSync(path.join(deep, "x"), { recursive: true });
  fs.symlinkSync(path.join(deep, "x"), path.join(linkRoot, "L"));
  const upFromLink = (name) => `${linkRoot}/L/../${name}`;
  // R/D is a link to nothing: ls and cat cannot go up from it, so R/D/../NAME names nothing, not R/NAME (where a
  // sequence waits to be read in its place).
  fs.symlinkSync(path.join(linkRoot, "gone", "y"), path.join(linkRoot, "D"));
  const upFromNothing = (name) => `${linkRoot}/D/../${name}`;
  const notFollowed = (option, name) => `${option} ${upFromNothing(name)}: the system cannot follow ${linkRoot}/D/..: No such file or directory`;
  fs.writeFileSync(path.join(linkRoot, "seq.json"), JSON.stringify(JSON.parse(fs.readFileSync(sequencePath, "utf8"))));
  fs.writeFileSync(path.join(deep, "seq.json"), JSON.stringify(sample));
  fs.writeFileSync(path.join(deep, "state-file"), "mine");
  fs.mkdirSync(path.join(deep, "pictures"));
  fs.writeFileSync(path.join(deep, "pictures", "notes.txt"), "mine");
  // R/pictures holds an earlier run's pictures, which a run given R/L/../pictures must not replace.
  fs.mkdirSync(path.join(linkRoot, "pictures"));
  fs.writeFileSync(path.join(linkRoot, "pictures", ".zizeva-host-pictures"), "Pictures of the last Zizeva host run\n001-Opening-0-beauty.png\n");
  fs.writeFileSync(path.join(linkRoot, "pictures", "001-Opening-0-beauty.png"), "");
  // The time limit of a run that waits out its --timeout, in whole seconds.
  const jobSeconds = Math.ceil(workSeconds(2));
  const afterLink = (item) => ({ url: "http://127.0.0.1:9", key: apiKey, code: 1, ...item, extra: [...(item.extra ?? []), "--timeout", "10"],
    kept: [path.join(linkRoot, "pictures", ".zizeva-host-pictures"), path.join(linkRoot, "pictures", "001-Opening-0-beauty.png"), path.join(deep, "pictures", "notes.txt")],
    only: [[linkRoot, ["L", "D", "deep", "pictures", "seq.json"]], ...(item.only ?? [])] });
  const cases = [
    afterLink({ name: "a sequence named through a link and ..", sequence: upFromLink("seq.json"),
      err: `the sequence cannot be used: ${path.join(deep, "seq.json")}: markers[1] ("Hero reveal"): its span overlaps the span of markers[0] ("Opening")` }),
    afterLink({ name: "a state folder named through a link and ..", extra: ["--state-dir", upFromLink("state-file")], err: `the state folder ${path.join(deep, "state-file")} is a file` }),
    afterLink({ name: "a pictures folder named through a link and ..", extra: ["--out", upFromLink("pictures")],
      err: `the pictures folder ${path.join(deep, "pictures")} holds files the host did not write (notes.txt)` }),
    afterLink({ name: "one folder as state and pictures folder, through a link and ..", extra: ["--state-dir", upFromLink("both"), "--out", path.join(deep, "both")],
      err: `--state-dir and --out both name ${path.join(deep, "both")}: the state folder and the pictures folder must be two folders, neither in the other`, absent: [path.join(deep, "both")] }),
    afterLink({ name: "a pictures folder in the state folder, through a link and ..", extra: ["--state-dir", path.join(deep, "state"), "--out", `${linkRoot}/L/../state/pictures`],
      err: `--out ${path.join(deep, "state", "pictures")} lies in the state folder ${path.join(deep, "state")}: the state folder and the pictures folder must be two folders, neither in the other`,
      absent: [path.join(deep, "state")] }),
    // TMPDIR is a path of the user's too: the run's own state folder is made in R/deep and removed there.
    afterLink({ name: "a TMPDIR named through a link and ..", env: { TMPDIR: `${linkRoot}/L/..` }, extra: ["--out", userPictures],
      err: `the pictures folder ${userPictures} holds files the host did not write (001-tax-return-2023.jpg, 20240714-beach-day-1.png)`,
      only: [[deep, ["x", "seq.json", "state-file", "pictures"]]] }),
    // A ".." the system cannot follow names no path.
    afterLink({ name: "a state folder through a file and ..", extra: ["--state-dir", `${path.join(deep, "state-file")}/../state`],
      err: `--state-dir ${path.join(deep, "state-file")}/../state: the system cannot follow ${path.join(deep, "state-file")}/..: Not a directory` }),
    afterLink({ name: "a sequence through a link to nothing and ..", sequence: upFromNothing("seq.json"), err: notFollowed("--sequence", "seq.json") }),
    afterLink({ name: "a state folder through a link to nothing and ..", extra: ["--state-dir", upFromNothing("state")], err: notFollowed("--state-dir", "state") }),
    afterLink({ name: "a pictures folder through a link to nothing and ..", extra: ["--out", upFromNothing("pictures")], err: notFollowed("--out", "pictures") }),
    afterLink({ name: "a TMPDIR through a link to nothing and ..", env: { TMPDIR: `${linkRoot}/D/..` },
      err: `TMPDIR ${linkRoot}/D/..: the system cannot follow ${linkRoot}/D/..: No such file or directory` }),
    // A missing part before a ".." is folded only in a folder the run makes, as mkdir -p makes it; cat and ls cannot go
    // up from it, so the sequence and TMPDIR so named name nothing (not R/seq.json, not R).
    afterLink({ name: "a sequence through a missing folder and ..", sequence: `${linkRoot}/missing/x/../../seq.json`,
      err: `--sequence ${linkRoot}/missing/x/../../seq.json: the system cannot follow ${linkRoot}/missing/x/../..: No such file or directory` }),
    afterLink({ name: "a TMPDIR through a missing folder and ..", env: { TMPDIR: `${linkRoot}/missing/..` },
      err: `TMPDIR ${linkRoot}/missing/..: the system cannot follow ${linkRoot}/missing/..: No such file or directory` }),
    // A TMPDIR that is no folder as ls finds it is refused in the same way, not put aside for /tmp.
    afterLink({ name: "a TMPDIR that is a link to nothing", env: { TMPDIR: `${linkRoot}/D` },
      err: `TMPDIR ${linkRoot}/D: it is a symbolic link to ${path.join(linkRoot, "gone", "y")}, which does not exist` }),
    afterLink({ name: "a TMPDIR that is not there", env: { TMPDIR: `${linkRoot}/missing` }, err: `TMPDIR ${linkRoot}/missing: No such file or directory` }),
    afterLink({ name: "a TMPDIR that is a file", env: { TMPDIR: path.join(deep, "state-file") }, err: `TMPDIR ${path.join(deep, "state-file")}: it is a file` }),
    // A path read through a file (a '/' or "/." after it) names the file as what is not a folder, the path as given.
    afterLink({ name: "a sequence read through a file", sequence: `${path.join(deep, "seq.json")}/.`,
      err: `the sequence cannot be used: ${path.join(deep, "seq.json")}/.: ${path.join(deep, "seq.json")} is a file, not a folder` }),
    afterLink({ name: "a sequence given relative, read through a file", cwd: deep, sequence: "seq.json/",
      err: `the sequence cannot be used: ${path.join(deep, "seq.json")}/: ${path.join(deep, "seq.json")} is a file, not a folder` }),
    afterLink({ name: "a TMPDIR through a file", env: { TMPDIR: `${path.join(deep, "state-file")}/.` },
      err: `TMPDIR ${path.join(deep, "state-file")}/.: ${path.join(deep, "state-file")} is a file, not a folder` }),
    afterLink({ name: "a state folder through a missing folder and ..", extra: ["--state-dir", `${deep}/missing/x/../../state-file`],
      err: `the state folder ${path.join(deep, "state-file")} is a file`, only: [[deep, ["x", "seq.json", "state-file", "pictures"]]] }),
    { name: "a key without the zzv_ prefix", url: "http://127.0.0.1:9", key: "not-a-zizeva-key", code: 1, last: "FAILED: the API key in ZIZEVA_API_KEY does not start with zzv_" },
    // The run's own time ends it within a step's longer limit: the verdict names the step and its last answer. The job's
    // limit, --timeout's, is shortened below its least 10 s by the tests' control: a refused sign-in fails at once.
    { name: "a --timeout below the sign-in's limit, the service down", url: `http://127.0.0.1:${await closedPort()}`, key: apiKey, extra: ["--timeout", "10"], code: 1,
      env: { ZIZEVA_HOST_TEST_JOB_SECONDS: String(jobSeconds) },
      last: `FAILED: the job did not finish within ${jobSeconds} s, still waiting for sign-in (the last of its calls to fail: ExchangeApiKey, [rpc:unavailable] HTTP request failed (no response));`
        + " check --api-url, its scheme too (https:// for a service that speaks plain HTTP, or the reverse), and that the service runs there" },
    { name: "a URL with a user name and password", url: "http://someone:pa55word@127.0.0.1:9", key: apiKey, code: 2, err: "must not carry a user name or password", secret: "pa55word" },
    { name: "a sequence that is a folder", url: "http://127.0.0.1:9", key: apiKey, sequence: here, code: 1, err: "is a folder, not a sequence file" },
    { name: "a sequence whose spans overlap", url: "http://127.0.0.1:9", key: apiKey, sequence: overlapping, code: 1, err: 'markers[1] ("Hero reveal"): its span overlaps the span of markers[0] ("Opening")' },
    { name: "a state folder that is a file", url: "http://127.0.0.1:9", key: apiKey, extra: ["--state-dir", stateFile], code: 1, err: `the state folder ${stateFile} is a file` },
    { name: "a state folder below a file", url: "http://127.0.0.1:9", key: apiKey, extra: ["--state-dir", path.join(stateFile, "state")], code: 1,
      err: `cannot make the state folder ${path.join(stateFile, "state")}: ${stateFile} is a file` },
    { name: "one folder as state and pictures folder", url: "http://127.0.0.1:9", key: apiKey, extra: ["--state-dir", bothFolder, "--out", bothFolder], code: 1,
      err: `--state-dir and --out both name ${bothFolder}: the state folder and the pictures folder must be two folders, neither in the other`, absent: [bothFolder] },
    { name: "a state folder in the pictures folder", url: "http://127.0.0.1:9", key: apiKey, extra: ["--state-dir", path.join(bothFolder, "state"), "--out", bothFolder], code: 1,
      err: `--state-dir ${path.join(bothFolder, "state")} lies in the pictures folder ${bothFolder}: the state folder and the pictures folder must be two folders, neither in the other`, absent: [bothFolder] },
    { name: "a pictures folder in the state folder, through a link", url: "http://127.0.0.1:9", key: apiKey, extra: ["--state-dir", linkedState, "--out", path.join(stateLink, "pictures")], code: 1,
      err: `--out ${path.join(stateLink, "pictures")} lies in the state folder ${linkedState}: the state folder and the pictures folder must be two folders, neither in the other`, absent: [path.join(linkedState, "pictures")] },
    { name: "a pictures folder that is a link to the state folder", url: "http://127.0.0.1:9", key: apiKey, extra: ["--state-dir", linkedState, "--out", stateLink], code: 1,
      err: `--state-dir ${linkedState} and --out ${stateLink} name one folder: the state folder and the pictures folder must be two folders, neither in the other` },
    { name: "a pictures folder that is a link to nothing", url: "http://127.0.0.1:9", key: apiKey, extra: ["--out", danglingOut], code: 1,
      err: `cannot make the pictures folder ${danglingOut}: it is a symbolic link to ${nowhere}, which does not exist`, absent: [nowhere] },
    // Refused once the folders on the way to it are made: they go again.
    { name: "a pictures folder whose name is longer than the system takes", url: "http://127.0.0.1:9", key: apiKey, extra: ["--out", longOut], code: 1,
      err: `cannot make the pictures folder ${longOut}: File name too long`, absent: [path.join(scratch, "made-on-the-way")] },
    { name: "a state folder given relative", url: "http://127.0.0.1:9", key: apiKey, cwd: scratch, extra: ["--state-dir", "state-file"], code: 1, err: `the state folder ${stateFile} is a file` },
    { name: "a state folder with a quote in its path", url: "http://127.0.0.1:9", key: apiKey, extra: ["--state-dir", quotedState], code: 1,
      err: `the state folder ${quotedState} cannot be handed to the plugin whole (the engine command line cannot carry a path with a '"'); name another folder`,
      absent: [quotedState, path.join(scratch, "q")] },
    { name: "a sequence file that is not JSON", url: "http://127.0.0.1:9", key: apiKey, sequence: broken, code: 1, err: "the sequence cannot be used: " },
    { name: "a sequence file that is not UTF-8", url: "http://127.0.0.1:9", key: apiKey, sequence: latin1, code: 1,
      err: `the sequence cannot be used: ${latin1}: not UTF-8 text at line 1, column ${latin1Text.indexOf("\u00e9") + 1} (byte 0xE9); save it as UTF-8` },
    { name: "a pictures folder whose mark links elsewhere", url: "http://127.0.0.1:9", key: apiKey, extra: ["--out", linkedMark, "--timeout", "10"], code: 1,
      err: `the pictures folder ${linkedMark} holds files the host did not write (.zizeva-host-pictures)` },
    { name: "a pictures folder holding the user's files", url: "http://127.0.0.1:9", key: apiKey, extra: ["--out", pictures], code: 1, err: `the pictures folder ${pictures} holds files the host did not write (notes.txt, sub)` },
    { name: "a pictures folder holding the user's pictures", url: "http://127.0.0.1:9", key: apiKey, extra: ["--out", userPictures], code: 1, err: `the pictures folder ${userPictures} holds files the host did not write (001-tax-return-2023.jpg, 20240714-beach-day-1.png)` },
  ];
  try {
    for (const item of cases) {
      const args = ["--api-url", item.url, "--sequence", item.sequence ?? sequencePath, ...(item.extra ?? [])];
      const run = await runHost(args, { ZIZEVA_API_KEY: item.key, ...item.env }, () => "", { cwd: item.cwd });
      expect(run.code === item.code, `${item.name}: exit status ${run.code}, expected ${item.code}`);
      if (item.last) {
        expect(last(run) === item.last, `${item.name}: last line "${last(run)}"`);
      }
      if (item.err) {
        expect(run.err.includes(item.err), `${item.name}: stderr lacks "${item.err}": ${run.err}`);
      }
      // A run refused before its job says its reason twice: the host's line on standard error, and the verdict as
      // the report's only line.
      if (item.err && item.code === 1) {
        const reason = /^ZizevaHost: (.*)$/m.exec(run.err)?.[1] ?? "";
        expect(run.out.length === 1 && last(run) === `FAILED: ${reason}` && reason.includes(item.err),
          `${item.name}: the report is not the one line "FAILED: ${reason}": ${run.out.join(" | ")}`);
      }
      for (const absent of item.absent ?? []) {
        expect(!fs.existsSync(absent), `${item.name}: ${absent} was made`);
      }
      for (const kept of item.kept ?? []) {
        expect(fs.existsSync(kept), `${item.name}: ${kept} is gone`);
      }
      for (const [folder, entries] of item.only ?? []) {
        const found = fs.readdirSync(folder).sort();
        expect(JSON.stringify(found) === JSON.stringify([...entries].sort()), `${item.name}: ${folder} holds ${found.join(", ")}, not only ${entries.join(", ")}`);
      }
      if (item.extra) {
        expect(fs.readFileSync(stateFile, "utf8") === "mine", `${item.name}: the file named as the state folder changed`);
        for (const kept of ["001-Opening-0-beauty.png", "notes.txt", path.join("sub", "keep.txt")]) {
          expect(fs.existsSync(path.join(pictures, kept)), `${item.name}: ${kept} is gone from the pictures folder`);
        }
        for (const kept of ["20240714-beach-day-1.png", "001-tax-return-2023.jpg"]) {
          expect(fs.existsSync(path.join(userPictures, kept)), `${item.name}: ${kept} is gone from the user's pictures folder`);
        }
        expect(fs.readFileSync(keys, "utf8") === "key\n" && fs.lstatSync(path.join(linkedMark, ".zizeva-host-pictures")).isSymbolicLink(),
          `${item.name}: the file the pictures folder's mark links to changed`);
      }
      if (item.secret) {
        expect(!run.err.includes(item.secret) && !run.out.join("\n").includes(item.secret), `${item.name}: the password was printed`);
      }
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

async function postJson(url, body) {
  const answer = await fetch(url, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });
  if (!answer.ok) {
    throw new Error(`${url}: ${answer.status}`);
  }
  return answer.json();
}

// The command line as a table: each bad one ends before anything runs, with one line on standard error.
async function checkOptions() {
  const url = "http://127.0.0.1:9";
  const env = { ZIZEVA_API_KEY: apiKey };
  const help = await runHost(["--help"], env);
  const text = help.out.join("\n");
  expect(help.code === 0, `--help exits ${help.code ?? help.signal}, not 0`);
  expect(help.err === "", `--help writes to standard error: ${help.err}`);
  expect(help.out[0] === "usage: ZizevaHost --api-url URL [options]", `--help starts with the usage line: "${help.out[0]}"`);
  // Every option with its value and its default (or that it is required), as the text lists them.
  const described = [
    ["--api-url URL", "(required)"],
    ["--sequence FILE", `(default: the sample,\n${" ".repeat(26)}${sequencePath})`],
    ["--project-name NAME", "(default: a\n"],
    ["--state-dir DIR", "(default: a folder of the"],
    ["--out DIR", "(default: none kept)"],
    ["--timeout SECONDS", "(default: 300 plus the command wait)"],
    ["--command-wait SECONDS", "(default: 15, or what --timeout leaves after 10 s if less)"],
    ["-h, --help", "print this help and exit"],
    ["ZIZEVA_API_KEY", "(required)"],
  ];
  for (const [option, says] of described) {
    const at = text.indexOf(`\n  ${option} `);
    const next = text.indexOf("\n  -", at + 1);
    const entry = at < 0 ? "" : text.slice(at, next < 0 ? undefined : next);
    expect(at >= 0 && entry.includes(says), `--help lists ${option} with "${says}":\n${entry || text}`);
  }
  for (const status of ["  0  done", "  1  failed", "  2  bad command line",
    "  3  the run finished but the service did not take some markers (their names are in the last line)", "  128+N  stopped by signal N"]) {
    expect(help.out.some((line) => line.startsWith(status)), `--help lists the exit status "${status}"`);
  }
  for (const args of [["-h"], ["--api-url", url, "--sequence", sequencePath, "-h"]]) {
    const again = await runHost(args, env);
    expect(again.code === 0 && again.out.join("\n") === text, `${args.join(" ")} prints the same help and exits 0 (${again.code ?? again.signal})`);
  }

  const hint = " (ZizevaHost --help lists the options)";
  const cases = [
    { args: [], err: "--api-url URL is missing: the base URL of the Zizeva API to sign in to" },
    { args: ["--sequence", sequencePath], err: "--api-url URL is missing: the base URL of the Zizeva API to sign in to" },
    { args: ["--verbose"], err: "unknown option --verbose" },
    { args: ["--api-url", url, "--verbose", "--help"], err: "unknown option --verbose" },
    { args: ["--api-url", url, "mine.json"], err: "unexpected argument mine.json" },
    { args: ["--api-url=http://someone:pa55word@127.0.0.1:9"], err: "unknown option --api-url=...: the value follows after a space, --api-url URL", secret: "pa55word" },
    // Help takes no value: given one, it is refused before the help would be printed, whatever follows.
    ...[["--help=1", "--help"], ["--help=", "--help"], ["-h=1", "-h"]].map(([given, named]) => ({ args: ["--api-url", url, given], err: `${named} takes no value` })),
    { args: ["--help=1", "--help"], err: "--help takes no value" },
    { args: ["--api-url", url, "--sequence"], err: "--sequence needs a value: --sequence FILE" },
    { args: ["--api-url", "--sequence", sequencePath], err: "--api-url needs a value: --api-url URL" },
    { args: ["--api-url", url, "--project-name", "--help"], err: "--project-name needs a value: --project-name NAME" },
    { args: ["--api-url", url, "--project-name", "  "], err: "--project-name needs a name that is not blank" },
    { args: ["--api-url", url, "--out"], err: "--out needs a value: --out DIR" },
    { args: ["--api-url", url, "--timeout", "5"], err: "--timeout takes a number of seconds from 10 to 3600" },
    { args: ["--api-url", url, "--timeout", "30s"], err: "--timeout takes a number of seconds from 10 to 3600" },
    // Only decimal digits: what else the C library reads as a number is refused (0x10 would be 16 s).
    ...["0x10", "1e2", " 12", "+12", "inf", "12.5.1", "."].map((given) => ({ args: ["--api-url", url, "--timeout", given], err: "--timeout takes a number of seconds from 10 to 3600" })),
    { args: ["--api-url", url, "--command-wait", "0x0"], err: "--command-wait takes a number of seconds from 0 to 600" },
    { args: ["--api-url", url, "--command-wait", "-1"], err: "--command-wait takes a number of seconds from 0 to 600" },
    // The wait for commands comes at the end of the job: a limit given that cannot hold the wait given is refused.
    ...[["10", "20"], ["20", "20"], ["29.5", "20"], ["300", "600"], ["10", "0.5"]].map(([timeout, wait]) => ({ args: ["--api-url", url, "--command-wait", wait, "--timeout", timeout],
      err: `--timeout ${timeout} cannot hold --command-wait ${wait}: the job's time limit must be at least 10 s longer than its wait for host commands` })),
    { args: ["--api-url", "ftp://127.0.0.1:9"], err: "--api-url must be an http:// or https:// base URL" },
    // A port no service can listen on would be waited for as a service that is down.
    ...["99999", "0", "65536", "000080", "80a", "+80"].map((port) => ({ args: ["--api-url", `http://127.0.0.1:${port}`], err: `--api-url names the port ${port}: a port is a number from 1 to 65535, in at most five digits` })),
    { args: ["--api-url", "https://[::1]:99999/api/"], err: "--api-url names the port 99999: a port is a number from 1 to 65535, in at most five digits" },
    // A host no service can be at: the port is all that follows the host's ':', a bracket is closed, a host is named.
    { args: ["--api-url", "http://127.0.0.1:5000:9090"], err: "--api-url names the port 5000:9090: a port is a number from 1 to 65535, in at most five digits" },
    { args: ["--api-url", "http://zizeva.example:80:80/api"], err: "--api-url names the port 80:80: a port is a number from 1 to 65535, in at most five digits" },
    { args: ["--api-url", "http://[::1:5000"], err: "--api-url names an IPv6 address without its closing ']': write it [ADDRESS]:PORT" },
    { args: ["--api-url", "http://[::1]5000/"], err: "--api-url holds 5000 after its IPv6 address, where only :PORT may follow" },
    ...["http://:5000/", "https://:5000", "http://[]:5000"].map((apiUrl) => ({ args: ["--api-url", apiUrl], err: "--api-url names no host: it is http://HOST:PORT or https://HOST:PORT" })),
    // Brackets hold an IPv6 address and nothing else: no URL parser takes an IPv4 address, a name or a broken address in them.
    ...["http://[127.0.0.1]:5000", "https://[localhost]", "http://[::1::2]:5000/api", "http://[::1%25]:5000", "http://[12345::1]:5000"].map((apiUrl) => {
      const host = /^https?:\/\/(\[[^\]]*\])/.exec(apiUrl)[1];
      return { args: ["--api-url", apiUrl], err: `--api-url names the host ${host}, which is no IPv6 address: brackets hold an IPv6 address only; write an IPv4 address or a host name without them` };
    }),
    // A line end in an argument stays on the one line that repeats it.
    { args: ["--api-url", url, "stray\nDone: forged"], err: "unexpected argument stray?Done: forged" },
    { args: ["--api-url", url, "--stray\nDone: forged"], err: "unknown option --stray?Done: forged" },
    { args: ["--api-url", `${url}\nDone: forged`], err: "--api-url must be an http:// or https:// base URL" },
    // An empty value (an unset shell variable) is refused as an empty project name is.
    { args: ["--api-url", url, "--out", ""], err: "--out is given an empty value: --out DIR" },
    { args: ["--api-url", url, "--state-dir", ""], err: "--state-dir is given an empty value: --state-dir DIR" },
    { args: ["--api-url", url, "--sequence", ""], err: "--sequence is given an empty value: --sequence FILE" },
    { args: ["--api-url", ""], err: "--api-url is given an empty value: --api-url URL" },
    { args: ["--api-url", url, "--project-name", ""], err: "--project-name needs a name that is not blank" },
    // Values that are not UTF-8 (octal escapes, made bytes by printf): a Latin-1 name, a stray byte, an overlong
    // slash, an encoded surrogate.
    { args: ["--api-url", url, "--out", "pics-\\377-x"], bytes: true, err: "the value of --out is not valid UTF-8 text" },
    { args: ["--api-url", url, "--state-dir", "state-\\300\\257-x"], bytes: true, err: "the value of --state-dir is not valid UTF-8 text" },
    { args: ["--api-url", url, "--sequence", "seq-\\355\\240\\200.json"], bytes: true, err: "the value of --sequence is not valid UTF-8 text" },
    { args: ["--api-url", url, "--project-name", "Caf\\351"], bytes: true, err: "the value of --project-name is not valid UTF-8 text" },
    // A backslash is a folder separator to the engine's path functions: "st\\ate" would be the folder "ate" in "st". The
    // sequence file of that name exists.
    ...[
      [["--state-dir", "st\\ate", "--out", "pi\\cs"], "--state-dir st\\ate", "another folder"],
      [["--out", "pi\\cs"], "--out pi\\cs", "another folder"],
      [["--out", "state", "--sequence", "seq\\one.json"], "--sequence seq\\one.json", "another file"],
    ].map(([given, named, names]) => ({
      args: ["--api-url", url, ...given],
      err: `${named} holds a '\\', which the engine's path functions read as a folder separator, so it would name ${names}; name it without one`,
    })),
  ];
  // Runs the host with each argument's octal escapes made bytes (which a JavaScript string cannot carry).
  const asBytes = ["bash", "-c", 'a=(); for x in "$@"; do a+=("$(printf "%b" "$x")"); done; exec "$0" "${a[@]}"'];
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-options-"));
  const given = "seq\\one.json";
  fs.copyFileSync(sequencePath, path.join(scratch, given));
  for (const item of cases) {
    const run = await runHost(item.args, env, () => "", { cwd: scratch, prefix: item.bytes ? asBytes : [] });
    const name = `ZizevaHost ${item.args.join(" ")}`;
    expect(run.code === 2, `${name}: exit status ${run.code ?? run.signal}, expected 2`);
    expect(run.err === `ZizevaHost: ${item.err}${hint}\n`, `${name}: standard error is not the one line "ZizevaHost: ${item.err}${hint}":\n${run.err}`);
    expect(run.out.length === 0, `${name}: the report has lines: ${run.out.join(" | ")}`);
    if (item.secret) {
      expect(!run.err.includes(item.secret), `${name}: the password was printed`);
    }
  }
  const made = fs.readdirSync(scratch).filter((name) => name !== given);
  expect(made.length === 0, `a refused command line made ${made.join(", ")} in the working folder`);

  // Ports the HTTP module and the realtime connection both take pass the command line: the scheme's own for an empty
  // one, five digits with leading zeros, an IPv6 address's (an IPv4 address written as one, and one with its zone too).
  // Each run stops at the sequence file, which is not there.
  for (const apiUrl of ["http://127.0.0.1:/", "http://127.0.0.1:00080", "http://[::1]:65535/api", "http://[::1]", "http://[::ffff:127.0.0.1]:5000", "http://[fe80::1%25lo]:5000", "https://zizeva.invalid:1"]) {
    const run = await runHost(["--api-url", apiUrl, "--sequence", path.join(scratch, "missing.json")], env, () => "", { cwd: scratch });
    expect(run.code === 1 && last(run) === `FAILED: the sequence cannot be used: ${path.join(scratch, "missing.json")}: no such file`,
      `--api-url ${apiUrl} is not taken (${run.code ?? run.signal}):\n${run.err}`);
  }

  // A limit and a wait for commands that fit together pass the command line, and so does a limit alone that the default
  // wait would not fit in (the wait is what the limit leaves). Each run stops at the sequence file, which is not there.
  for (const pair of [["--timeout", "10"], ["--timeout", "20"], ["--timeout", "10", "--command-wait", "0"], ["--command-wait", "20", "--timeout", "30"], ["--command-wait", "600"]]) {
    const run = await runHost(["--api-url", url, ...pair, "--sequence", path.join(scratch, "missing.json")], env, () => "", { cwd: scratch });
    expect(run.code === 1 && last(run) === `FAILED: the sequence cannot be used: ${path.join(scratch, "missing.json")}: no such file`,
      `${pair.join(" ")} is not taken (${run.code ?? run.signal}):\n${run.err}`);
  }

  // Relative paths from a working folder whose path holds a backslash would be taken from another folder.
  const slanted = path.join(scratch, "wo\\rk");
  fs.mkdirSync(slanted);
  const fromSlanted = await runHost(["--api-url", url, "--sequence", sequencePath, "--out", "pictures"], env, () => "", { cwd: slanted });
  const why = `the working folder's path holds a '\\', which the engine's path functions read as a folder separator, so pictures cannot be found from it; give a full path`;
  expect(fromSlanted.code === 1 && fromSlanted.err === `ZizevaHost: ${why}\n` && last(fromSlanted) === `FAILED: ${why}`,
    `a relative path from a working folder with a backslash is refused (${fromSlanted.code ?? fromSlanted.signal}):\n${fromSlanted.err}`);
  expect(fs.readdirSync(slanted).length === 0 && !fs.existsSync(path.join(scratch, "wo")), `a refused run made ${fs.readdirSync(slanted).join(", ")} in the working folder`);
  fs.rmSync(scratch, { recursive: true, force: true });
}

// A free port on 127.0.0.1 that nothing listens on.
// A port on 127.0.0.1 that nothing listens on, and that no peer of another test can take while a case uses it: one
// below 1024 (the system hands those out to no listener that asks for any port) whose connection is refused now.
async function closedPort() {
  const net = await import("node:net");
  for (const port of [9, 7, 13, 19, 1]) {
    const refused = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1");
      socket.once("connect", () => { socket.destroy(); resolve(false); });
      socket.once("error", (error) => resolve(error.code === "ECONNREFUSED"));
    });
    if (refused) {
      return port;
    }
  }
  throw new Error("no port below 1024 on 127.0.0.1 refuses connections");
}

async function checkSignIn() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const raw = await startPeer("raw-http-peer.mjs", []);
  const replyUrl = (answer) => `http://127.0.0.1:${raw.port}/reply/${Buffer.from(JSON.stringify(answer)).toString("base64url")}`;
  const body = (text) => Buffer.from(text).toString("base64");
  const page = body("<!doctype html><html><body>Welcome</body></html>");
  const deadEnd = (url, what) => `FAILED: ${url} answers the API-key sign-in as no Zizeva API does (${what}); check --api-url`;
  const down = `http://127.0.0.1:${await closedPort()}`;
  const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  // The host's HTTP requests give up after 3 s without a byte (the engine's [HTTP] HttpActivityTimeout, read from the
  // project's configuration, here the working folder's).
  const shortActivity = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-sign-in-activity-"));
  fs.mkdirSync(path.join(shortActivity, "Config"));
  fs.writeFileSync(path.join(shortActivity, "Config", "DefaultEngine.ini"), "[HTTP]\nHttpActivityTimeout=3\n");
  const cases = [
    { name: "a path the dev service does not serve", url: `${baseUrl}/wrong`, last: (url) => deadEnd(url, "HTTP 404, no Content-Type") },
    { name: "a 404 page", url: replyUrl({ status: 404, headers: [["content-type", "text/html"]], body: page }), last: (url) => deadEnd(url, "HTTP 404, text/html") },
    // A plain web server (python3 -m http.server) answers a POST with 501 and a page.
    { name: "a plain web server's 501 page", url: replyUrl({ status: 501, headers: [["content-type", "text/html"]], body: page }), last: (url) => deadEnd(url, "HTTP 501, text/html") },
    { name: "a web page", url: replyUrl({ status: 200, headers: [["content-type", "text/html"]], body: page }), last: (url) => deadEnd(url, "an answer with text/html instead of the protocol's") },
    { name: "another API's JSON", url: replyUrl({ status: 200, headers: [["content-type", "application/json"]], body: body('{"status":"ok"}') }),
      last: (url) => deadEnd(url, "an answer with application/json that is not the sign-in's") },
    { name: "an answer without a token", url: replyUrl({ status: 200, headers: [["content-type", "application/proto"]], body: "" }),
      last: (url) => deadEnd(url, "an answer without an access token") },
    // The HTTP module reports success for an answer closed inside its headers: no answer of the service's.
    { name: "an answer closed inside its headers", url: replyUrl({ raw: body("HTTP/1.1 200 OK\r\nContent-Ty") }),
      last: (url) => deadEnd(url, "an answer with no Content-Type instead of the protocol's") },
    // It follows a redirect by itself, and cannot send the sign-in's body on to a 307 or 308's address.
    { name: "a 307 redirect", url: replyUrl({ status: 307, headers: [["location", `${baseUrl}/`]] }),
      last: (url) => `${deadEnd(url, "HTTP 307, a redirect, which the sign-in does not follow")}, its scheme and path: give the address the service itself answers at` },
    // A 301 or 302 it follows as a GET without the sign-in's body: the service's own path answers that with a 405, and
    // a server that waits for the body does not answer at all. Either is named with the redirect that led to it.
    { name: "a 301 to the service's own path", url: replyUrl({ status: 301, headers: [["location", `${baseUrl}/zizeva.auth.v1.AuthService/ExchangeApiKey`]] }),
      last: (url) => `${deadEnd(url, `HTTP 405, no Content-Type, after HTTP 301 to ${baseUrl}/zizeva.auth.v1.AuthService/ExchangeApiKey, a redirect the HTTP module follows by `
        + "itself, sending the sign-in on as a GET without its body")}, its scheme and path: give the address the service itself answers at` },
    { name: "a 302 to a server that waits for the body", url: replyUrl({ status: 302, headers: [["location", `http://127.0.0.1:${raw.port}/hang`]] }), cwd: shortActivity,
      firstRetryOnly: true, last: (url) => new RegExp(`^${escaped(deadEnd(url, `HTTP 302 to http://127.0.0.1:${raw.port}/hang, a redirect the HTTP module follows by itself, `
        + "sending the sign-in on as a GET without its body, where it got no answer"))}, its scheme and path: give the address the service itself answers at$`) },
    { name: "a refused key", url: baseUrl, key: "zzv_not_the_dev_key",
      last: () => "FAILED: sign-in failed: Zizeva refused the API key ([rpc:unauthenticated] the API key is not valid); set ZIZEVA_API_KEY to a valid key" },
    { name: "a service that is down", url: down, retry: /^ {2}sign-in: Zizeva unreachable — retrying \(last answer: \[rpc:unavailable\] HTTP request failed \(no response\)\)$/ },
    { name: "a 500", url: replyUrl({ status: 500, headers: [["content-type", "text/plain"]], body: body("boom") }), retry: /^ {2}sign-in: Zizeva unreachable — retrying \(last answer: \[rpc:unknown\] HTTP 500\)$/ },
    { name: "a proxy's 503 page", url: replyUrl({ status: 503, headers: [["content-type", "text/html"]], body: page }), retry: /^ {2}sign-in: Zizeva unreachable — retrying \(last answer: \[rpc:unavailable\] HTTP 503\)$/ },
    { name: "a 502", url: replyUrl({ status: 502, headers: [["content-type", "text/html"]], body: page }), retry: /^ {2}sign-in: Zizeva unreachable — retrying \(last answer: \[rpc:unavailable\] HTTP 502\)$/ },
    { name: "a 504", url: replyUrl({ status: 504, headers: [["content-type", "text/html"]], body: page }), retry: /^ {2}sign-in: Zizeva unreachable — retrying \(last answer: \[rpc:unavailable\] HTTP 504\)$/ },
    // A refusal status whose JSON names a code in capitals is a page of a front's, not the protocol's refusal of the key,
    // whose code names are lower case: a 400 is no Zizeva API's answer, and a front's 401 or 403 in the service's place
    // says nothing of the key, so the sign-in is waited out as after no answer.
    ...[[400, "INVALID_ARGUMENT"]].map(([status, code]) => ({ name: `a ${status} whose JSON says ${code}`,
      url: replyUrl({ status, headers: [["content-type", "application/json"]], body: body(`{"code":"${code}","message":"refused"}`) }), last: (url) => deadEnd(url, `HTTP ${status}, application/json`) })),
    ...[[401, "UNAUTHENTICATED", "unauthenticated"], [403, "PERMISSION_DENIED", "permission_denied"]].map(([status, code, read]) => ({ name: `a ${status} whose JSON says ${code}`,
      url: replyUrl({ status, headers: [["content-type", "application/json"]], body: body(`{"code":"${code}","message":"refused"}`) }),
      retry: new RegExp(String.raw`^ {2}sign-in: Zizeva unreachable — retrying \(last answer: \[rpc:${read}\] refused\)$`) })),
    // A name the resolver says does not exist fails each attempt as a service that is down does: the run ends at once
    // instead (the .invalid names never resolve). The wait of the sign-in step's limit for a service that stays down
    // is shown on the virtual clock (HostSignIn suite).
    { name: "a host name that does not resolve", url: "http://zizeva-nowhere.invalid:9", resolves: "zizeva-nowhere.invalid", firstRetryOnly: true,
      last: () => /^FAILED: the host name zizeva-nowhere\.invalid does not resolve \((Name or service not known|No address associated with hostname)\); check --api-url$/ },
  ];
  try {
    for (const item of cases) {
      if (item.resolves) {
        // Only where the resolver answers that the name does not exist; one that cannot answer (no DNS) may later.
        const { lookup } = await import("node:dns/promises");
        const answer = await lookup(item.resolves).then(() => "it resolves", (error) => error.code);
        if (answer !== "ENOTFOUND") {
          console.log(`host-check signin: skipped "${item.name}": the resolver answers ${answer} for ${item.resolves}, not that it does not exist`);
          continue;
        }
      }
      const args = ["--api-url", item.url, "--sequence", sequencePath, "--command-wait", "0"];
      // A run that waits is stopped once it said why, at its second attempt at the latest.
      let retries = 0;
      const run = await runHost(args, { ZIZEVA_API_KEY: item.key ?? apiKey },
        (line) => (!item.firstRetryOnly && /sign-in: .*retrying/.test(line) && (item.retry?.test(line) || ++retries > 1) ? "SIGTERM" : ""), { cwd: item.cwd });
      const endsWithin = workSeconds(20);
      const report = `\n  ${run.out.join("\n  ")}`;
      if (item.firstRetryOnly) {
        // The attempt that got no answer is said, and the look-up of the name ends the wait before the next one.
        const expected = item.last(item.url);
        expect(run.code === 1 && expected.test(last(run)), `${item.name}: status ${run.code ?? run.signal}, expected 1 and a last line like ${expected}:${report}`);
        expect(run.out.filter((line) => /retrying|waiting for sign-in/.test(line)).length <= 1, `${item.name}: the host waited:${report}`);
        expect(run.seconds < endsWithin, `${item.name}: the run took ${run.seconds} s, not less than ${endsWithin} s`);
        continue;
      }
      if (item.retry) {
        expect(run.out.some((line) => item.retry.test(line)), `${item.name}: no retry line names the answer:${report}`);
        expect(run.code === 143 && last(run) === "FAILED: stopped by SIGTERM", `${item.name}: the host did not wait (status ${run.code ?? run.signal}):${report}`);
        continue;
      }
      const expected = item.last(item.url.replace(/\/$/, ""));
      expect(run.code === 1 && last(run) === expected, `${item.name}: status ${run.code ?? run.signal}, expected 1 and the last line "${expected}":${report}`);
      expect(!run.out.some((line) => /retrying|waiting for sign-in/.test(line)), `${item.name}: the host waited:${report}`);
      expect(run.seconds < endsWithin, `${item.name}: the run took ${run.seconds} s, not less than ${endsWithin} s`);
    }
    // A service that stays too busy for the sign-in is there: the step's limit (shortened by the tests' control) and the
    // job's both end the run saying so, not what to check of the URL; so do the wait's words meanwhile.
    const signIn = "zizeva.auth.v1.AuthService/ExchangeApiKey";
    for (const [control, seconds] of [["ZIZEVA_HOST_TEST_STEP_SECONDS", 6], ["ZIZEVA_HOST_TEST_JOB_SECONDS", 6]]) {
      await post(`${baseUrl}/__dev/script`, { method: signIn, fail: { code: "resource_exhausted", message: "shedding" }, forMs: 60000 });
      const run = await runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], { ZIZEVA_API_KEY: apiKey, [control]: String(seconds) });
      await post(`${baseUrl}/__dev/script`, { method: signIn, times: 0 });
      const report = `\n  ${run.out.join("\n  ")}`;
      const busy = "Zizeva is too busy: ExchangeApiKey answered [rpc:resource_exhausted] shedding";
      const verdict = control === "ZIZEVA_HOST_TEST_STEP_SECONDS"
        ? `FAILED: no sign-in within ${seconds} s at ${baseUrl}: Zizeva stayed too busy for it (last answer: [rpc:resource_exhausted] shedding); run again later`
        : `FAILED: the job did not finish within ${seconds} s, still waiting for sign-in (${busy})`;
      expect(run.code === 1 && last(run) === verdict, `a service too busy for the sign-in, ${control}: status ${run.code ?? run.signal}, expected 1 and the last line "${verdict}":${report}`);
      expect(run.out.includes("  sign-in: Zizeva is too busy \u2014 retrying (last answer: [rpc:resource_exhausted] shedding)")
        && run.out.some((line) => new RegExp(String.raw`^ {2}\.\.\. waiting for sign-in \(\d+ s; ${busy.replace(/[[\]]/g, "\\$&")}\)$`).test(line)),
        `a service too busy for the sign-in, ${control}: the wait does not say that the service is too busy:${report}`);
    }

    // Down for 4 s (each connection closed as it opens), then a front's 503 for 3 s, then back: some seven attempts
    // fail, and the report says each of the two answers once, as it comes.
    const front = await startFront(stack.port, { "zizeva.auth.v1.AuthService/ExchangeApiKey": { status: 503, contentType: "text/html", body: "<html>busy</html>", notForwarded: true, windowMs: 3000 } });
    try {
      front.cut(4000);
      const startedAt = Date.now();
      let signedInAfter = 0;
      const run = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--command-wait", "0"], { ZIZEVA_API_KEY: apiKey }, (line) => {
        if (line !== "Signed in with the API key") {
          return "";
        }
        signedInAfter = (Date.now() - startedAt) / 1000;
        return "SIGTERM";
      });
      const report = `\n  ${run.out.join("\n  ")}`;
      expect(signedInAfter >= 6, `a service down, then busy: the run did not sign in after both (the check needs it to), ${signedInAfter} s:${report}`);
      const retries = run.out.filter((line) => /sign-in: .*retrying/.test(line));
      expect(retries.length === 2 && /^ {2}sign-in: Zizeva unreachable — retrying \(last answer: \[rpc:unavailable\] HTTP request failed \(no response\)\)$/.test(retries[0])
        && retries[1] === "  sign-in: Zizeva unreachable — retrying (last answer: [rpc:unavailable] HTTP 503)",
        `a service down, then busy: the report does not say each answer once, as it came:${report}`);
    } finally {
      await front.stop();
    }
  } finally {
    await raw.stop();
    await stack.stop();
    fs.rmSync(shortActivity, { recursive: true, force: true });
  }
}

// A CreateProject the service carried out leaves one project, the run's own: through a front that closes the kept-alive
// connection once the service has answered (libcurl would send the call again on a new connection, unseen by the run;
// the HTTP layer does not, and the run finds the project its call made though the answer was lost), and one that holds
// the call past the client's deadline and passes it on once the run has made its project again (the service carried it
// out twice; the run removes the second); with and without --project-name. Each case has a dev service and a front of
// its own.
async function checkProjectMadeOnce() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const create = "zizeva.projects.v1.ProjectsService/CreateProject";
  // The host's HTTP requests give up after 3 s without a byte (the engine's [HTTP] HttpActivityTimeout, read from the
  // project's configuration, here the working folder's), so that a held call outlasts the client's deadline soon.
  const project = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-made-once-"));
  fs.mkdirSync(path.join(project, "Config"));
  fs.writeFileSync(path.join(project, "Config", "DefaultEngine.ini"), "[HTTP]\nHttpActivityTimeout=3\n");
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const removed = /^Project removed: ".+" \((.+)\), a second project this run made \(the service carried out its CreateProject more than once\)$/;
  const runCase = async ({ how, name }) => {
    const title = `a front that ${how === "close" ? "closes the connection after the service answered CreateProject" : "holds CreateProject past the client's deadline"}, ${name ? "with" : "without"} --project-name`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const front = await startFront(stack.port, {});
    try {
      let reused = null;
      if (how === "close") {
        front.closeAtAnswer(create).then((value) => { reused = value; });
      }
      if (how === "hold") {
        front.holdCall(create);
      }
      let released = null;
      const run = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", smallStillsSequence(), "--command-wait", "0", ...(name ? ["--project-name", name] : [])], env, (line) => {
        if (how === "hold" && !released && line.startsWith("Project created: ")) {
          released = front.release();
        }
        return "";
      }, { cwd: project });
      const landed = released ? await released : 0;
      const calls = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((call) => call.method === create);
      if (how === "close") {
        expect(reused === true, `${title}: the front did not close a connection that carried an earlier call (the check needs it to):${report(run)}`);
        expect(calls.length === 1, `${title}: the service got CreateProject ${calls.length} times; the HTTP layer sent it again by itself:${report(run)}`);
        expect(run.out.some((line) => /^ *project: the service made it though its answer was lost \(.+\)$/.test(line)), `${title}: the run does not say that it found the project its call made:${report(run)}`);
      } else {
        expect(landed === 200 && calls.length === 2, `${title}: the held CreateProject did not reach the service once the run had made its project (the check needs it to): ${landed}, ${calls.length} call(s):${report(run)}`);
      }
      const made = run.out.map((line) => /^Project created: ".+" \((.+)\)$/.exec(line)).find(Boolean)?.[1];
      expect(run.code === 0 && last(run).startsWith("Done: "), `${title}: the run is done (${run.code ?? run.signal}):${report(run)}`);
      const projects = Object.values((await (await fetch(`${baseUrl}/__dev/state`)).json()).projects ?? {});
      expect(projects.length === 1 && projects[0].id === made, `${title}: the dev service holds ${projects.map((item) => item.id).join(", ")}, not the run's own project ${made} alone:${report(run)}`);
      const said = run.out.map((line) => removed.exec(line)).filter(Boolean).map((match) => match[1]);
      if (how === "close") {
        expect(said.length === 0, `${title}: the run removed a project, where it made one:${report(run)}`);
      } else {
        expect(said.length === 1 && said[0] !== made && calls.length === 2, `${title}: the run says once that it removed its second project:${report(run)}`);
      }
    } finally {
      await front.stop();
      await stack.stop();
    }
  };
  try {
    await Promise.all(["close", "hold"].flatMap((how) => [null, `Made once ${how}`].map((name) => runCase({ how, name }))));
  } finally {
    fs.rmSync(project, { recursive: true, force: true });
  }
}

async function checkProject() {
  // Beside the checks below: each of its cases has a dev service of its own.
  const madeOnce = checkProjectMadeOnce();
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const env = { ZIZEVA_API_KEY: apiKey };
  const name = "Reuse check";
  // The pictures are not the point: the runs, some of them at once, capture small stills.
  const args = ["--api-url", baseUrl, "--sequence", smallStillsSequence(), "--command-wait", "0"];
  const named = ["--project-name", name];
  const state = async () => (await fetch(`${baseUrl}/__dev/state`)).json();
  const projectsNamed = async () => Object.values((await state()).projects ?? {}).filter((project) => project.name === name).map((project) => project.id);
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  try {
    // More than a page of the listing holds projects whose names only contain the name.
    await postJson(`${baseUrl}/__dev/projects`, { count: 120, namePrefix: `${name} decoy` });
    const first = await runHost([...args, ...named], env);
    const created = first.out.map((line) => /^Project created: "Reuse check" \((.+)\)$/.exec(line)).find(Boolean);
    expect(first.code === 0 && created, `with no project of that name the run creates it and ends 0 (${first.code ?? first.signal}):${report(first)}`);
    const id = created?.[1] ?? "";
    const lists = (await state()).projectListRequests ?? [];
    // Page by page before it creates the project, and again once made (no other run made one meanwhile).
    expect(lists.length === 4 && lists.every((request) => request.search === name && request.scope === "my")
      && lists.map((request) => request.page?.page).join() === "1,2,1,2",
      `the run looks for the user's projects of that name, page by page, before and after it creates one: ${JSON.stringify(lists)}`);

    // Another user's project of that name is not the user's.
    await postJson(`${baseUrl}/__dev/projects`, { projects: [{ name, ownerId: "user_other" }] });
    const second = await runHost([...args, ...named], env);
    expect(second.code === 0 && second.out.includes(`Project found: "Reuse check" (${id})`), `the next run links to the project of that name (${second.code ?? second.signal}):${report(second)}`);
    expect(!second.out.some((line) => line.startsWith("Project created")), `the next run creates no project:${report(second)}`);
    expect((await projectsNamed()).length === 2, `the dev service holds the user's and the other user's project of that name only: ${await projectsNamed()}`);

    // Two of the user's projects have that name.
    const { ids: [otherId] } = await postJson(`${baseUrl}/__dev/projects`, { projects: [{ name }] });
    const third = await runHost([...args, ...named], env);
    const refused = `FAILED: 2 of your projects are named "Reuse check" (${id}, ${otherId}); rename all but one in Zizeva, or give --project-name another name`;
    expect(third.code === 1 && last(third) === refused, `with two of that name the run refuses (${third.code ?? third.signal}), last line "${refused}":${report(third)}`);
    expect(!third.out.some((line) => /^(Project created|Project found|Linked )/.test(line)), `a refused run links nothing:${report(third)}`);
    expect((await projectsNamed()).length === 3, "a refused run creates no project");

    // Without a name each run creates a project of its own, named after the sequence and the time.
    const listsBefore = ((await state()).projectListRequests ?? []).length;
    const own = await runHost(args, env);
    expect(own.code === 0 && own.out.some((line) => /^Project created: "Demo_Seq \d{4}-\d\d-\d\d \d\d:\d\d:\d\d" \(.+\)$/.test(line)),
      `without --project-name the run creates a project named after the sequence and the time (${own.code ?? own.signal}):${report(own)}`);
    // It looks once among its projects of that name, after it made its own, for others the service made for it.
    const ownName = own.out.map((line) => /^Project created: "(.+)" \(.+\)$/.exec(line)).find(Boolean)?.[1];
    const ownLists = ((await state()).projectListRequests ?? []).slice(listsBefore);
    expect(ownLists.length === 1 && ownLists[0].search === ownName && ownLists[0].scope === "my",
      `without --project-name the run lists its projects of its name once, after it made its own: ${JSON.stringify(ownLists)}`);

    // Two hosts started at once with one new name: the creates are held until both runs have looked and found none.
    const race = "Race check";
    const raceArgs = [...args, "--project-name", race];
    const create = "zizeva.projects.v1.ProjectsService/CreateProject";
    const creates = async () => (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((call) => call.method === create).length;
    const createsBefore = await creates();
    await post(`${baseUrl}/__dev/script`, { method: create, delayMs: 2000, times: 2 });
    const runs = await Promise.all([runHost(raceArgs, env), runHost(raceArgs, env)]);
    expect(await creates() - createsBefore === 2, `the two runs did not both create a project (the check needs them to): ${await creates() - createsBefore} CreateProject call(s)`);
    const raced = Object.values((await state()).projects ?? {}).filter((project) => project.name === race).map((project) => project.id);
    const kept = runs.find((run) => run.code === 0);
    const stopped = runs.find((run) => run.code !== 0);
    const firstId = kept?.out.map((line) => /^Project created: "Race check" \((.+)\)$/.exec(line)).find(Boolean)?.[1] ?? "";
    expect(kept && stopped && firstId, `one run keeps the first project and ends 0, the other does not (${runs.map((run) => run.code ?? run.signal)}):${runs.map(report).join("\n  --")}`);
    // The run whose project came second removes it before it stops: the service holds the first alone.
    expect(raced.length === 1 && raced[0] === firstId, `the dev service holds ${raced.join(", ")} of that name, not the first project ${firstId} alone:${runs.map(report).join("\n  --")}`);
    if (kept && stopped) {
      const removals = stopped.out.map((line) => /^Project removed: "Race check" \((.+)\), this run's own, as a run started at once made one of that name first$/.exec(line)).filter(Boolean);
      const secondId = removals[0]?.[1] ?? "";
      expect(removals.length === 1 && secondId && secondId !== firstId, `the run whose project came second says once that it removed its own:${report(stopped)}`);
      const said = `FAILED: a project named "Race check" (${firstId}) was made just before this run made its own (${secondId}), most likely by a run started at once with this new --project-name; this run removed its own, and you now have 1 of that name (${firstId}), which the next run with this --project-name links to`;
      expect(stopped.code === 1 && last(stopped) === said, `the run whose project came second ends 1 with "${said}":${report(stopped)}`);
      // Its count is what the service holds once it is done.
      const counted = Number(/you now have (\d+) of that name/.exec(last(stopped))?.[1] ?? NaN);
      expect(counted === raced.length, `the run whose project came second counts ${counted} of that name, where the dev service holds ${raced.length}`);
      expect(!stopped.out.some((line) => /^(Project found|Linked )/.test(line)), `the run whose project came second links nothing:${report(stopped)}`);
      expect(!kept.out.some((line) => line.startsWith("A second project")) || kept.out.includes(`A second project named "Race check" (${secondId}) was made right after this run made its own, most likely by a run started at once; this run keeps the first`),
        `the run that keeps the first names the second:${report(kept)}`);
    }
    // A later run with that name links to the one left.
    const after = await runHost(raceArgs, env);
    expect(after.code === 0 && after.out.includes(`Project found: "Race check" (${firstId})`), `a later run links to the project left (${after.code ?? after.signal}):${report(after)}`);
    // Two projects of a name that the headless host made: a run with that name says how they came about.
    const hostMade = "Made by the Zizeva headless host for /Game/Demo/Demo_Seq.Demo_Seq (editor session";
    await postJson(`${baseUrl}/__dev/projects`, { projects: [{ name: "Twice made", description: `${hostMade} a)` }, { name: "Twice made", description: `${hostMade} b)` }] });
    const twice = await runHost([...args, "--project-name", "Twice made"], env);
    expect(twice.code === 1 && /^FAILED: 2 of your projects are named "Twice made" \(.+\), 2 of them made by the headless host \(runs started at once with a new --project-name each make one\); /.test(last(twice)),
      `a run says how two projects of its name came about (${twice.code ?? twice.signal}):${report(twice)}`);
  } finally {
    await stack.stop();
    await madeOnce;
  }
}

async function checkPictures() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-pictures-"));
  const pictures = path.join(scratch, "pictures");
  const link = path.join(scratch, "link");
  const args = (dir, commandWait = "0") => ["--api-url", baseUrl, "--sequence", sequencePath, "--out", dir, "--command-wait", commandWait];
  const env = { ZIZEVA_API_KEY: apiKey };
  const listing = (dir) => fs.readdirSync(dir).sort().map((name) => `${name} ${fs.statSync(path.join(dir, name)).size}`).join(", ");
  const report = (run) => `\n  ${run.out.join("\n  ")}\n  ${run.err.split("\n").slice(-5).join("\n  ")}`;
  let running;
  try {
    // The job has written its pictures and waits for host commands (none come).
    let serving;
    const waiting = new Promise((resolve) => { serving = resolve; });
    running = runHost(args(pictures, "600"), env, (line) => {
      if (line === "Host commands:") {
        serving();
      }
      return "";
    });
    const reached = await Promise.race([waiting.then(() => "serving"), running.then((run) => `ended (${run.code ?? run.signal}):${report(run)}`)]);
    if (reached !== "serving") {
      throw new Error(`the running job did not reach its host commands: ${reached}`);
    }
    fs.symlinkSync(pictures, link);
    const before = listing(pictures);
    expect(/\.png/.test(before), `the running job wrote no picture: ${before}`);
    for (const named of [pictures, link]) {
      const refused = await runHost(args(named), env);
      const why = `the pictures folder ${named} is in use by another host run (process ${running.pid}); wait for it to end or name another folder`;
      expect(refused.code === 1 && refused.err.includes(`ZizevaHost: ${why}\n`), `a second run with ${named} is refused (${refused.code ?? refused.signal}) with "${why}":${report(refused)}`);
      expect(refused.seconds < workSeconds(10), `the refusal took ${refused.seconds} s, not less than ${workSeconds(10)} s`);
      expect(listing(pictures) === before, `the refused run changed the pictures folder: ${listing(pictures)}, not ${before}`);
    }
    running.kill("SIGKILL");
    await running;
    const next = await runHost(args(pictures), env);
    expect(next.code === 0 && next.out.some((line) => line.startsWith(`Pictures: `) && line.includes(`file(s) in ${pictures}; contact sheet`)),
      `after the job was killed the next run takes the folder (${next.code ?? next.signal}):${report(next)}`);

    // After that finished run, a run against a service that is down leaves its pictures as they were, and its mark
    // naming them; a run that fails after its first picture (the service refuses the uploads of the stills it
    // captured) leaves only its own, named in the mark. The run against the service that is down asks nothing of the
    // dev service, and goes on beside the next check.
    const held = (dir) => fs.readdirSync(dir).sort().map((name) => {
      const info = fs.statSync(path.join(dir, name));
      return { name, size: info.size, ino: info.ino, mtimeMs: info.mtimeMs };
    });
    const pictureMark = path.join(pictures, ".zizeva-host-pictures");
    const finished = JSON.stringify([held(pictures), fs.readFileSync(pictureMark, "utf8")]);
    const downRun = runHost(["--api-url", `http://127.0.0.1:${await closedPort()}`, "--sequence", sequencePath, "--out", pictures], { ...env, ZIZEVA_HOST_TEST_STEP_SECONDS: "1" });

    // The mark goes while the run signs in: no pass it captures can be named in it, so none is written.
    const unkept = path.join(scratch, "unkept");
    const mark = path.join(unkept, ".zizeva-host-pictures");
    const failed = await runHost(args(unkept), env, (line) => {
      if (line === "Signed in with the API key") {
        fs.rmSync(mark);
        fs.mkdirSync(mark);
      }
      return "";
    });
    const captured = failed.out.filter((line) => /^ {2}(still|key) captured: /.test(line)).length;
    const verdict = new RegExp(`^FAILED: none of the ${captured} pass\\(es\\) captured was kept in ${unkept}; the first was not: cannot name 001-\\S+ in the pictures folder's mark ${mark}$`);
    expect(captured > 0 && failed.code === 1 && verdict.test(last(failed)), `a run that kept none of its ${captured} pass(es) fails saying so (${failed.code ?? failed.signal}):${report(failed)}`);
    expect(failed.out.includes(`Pictures: ${captured} pass(es) captured, none kept in ${unkept}`), `its report says none was kept:${report(failed)}`);
    expect(fs.readdirSync(unkept).join(", ") === ".zizeva-host-pictures", `the folder holds what the run could not keep: ${fs.readdirSync(unkept).join(", ")}`);

    const down = await downRun;
    expect(down.code === 1 && down.out.includes(`Pictures: none captured; the earlier run's pictures in ${pictures} are left as they were`),
      `a run against a service that is down says it left the earlier run's pictures (${down.code ?? down.signal}):${report(down)}`);
    expect(JSON.stringify([held(pictures), fs.readFileSync(pictureMark, "utf8")]) === finished, `the run against a service that is down changed the pictures folder: ${listing(pictures)}`);
    const createUploads = "zizeva.resources.v1.ResourcesService/CreateUploads";
    await post(`${baseUrl}/__dev/script`, { method: createUploads, fail: { code: "permission_denied", message: "not this time" }, times: 1000 });
    const failingFrom = Date.now();
    const failing = await runHost(args(pictures), env);
    await post(`${baseUrl}/__dev/script`, { method: createUploads, times: 0 });
    expect(failing.code === 1 && last(failing).includes("not this time"), `a run whose uploads are refused fails after its pictures (${failing.code ?? failing.signal}):${report(failing)}`);
    const written = held(pictures).filter((entry) => entry.name !== ".zizeva-host-pictures");
    const named = fs.readFileSync(pictureMark, "utf8").split("\n").slice(1, -1).sort();
    expect(written.length > 0 && JSON.stringify(named) === JSON.stringify(written.map((entry) => entry.name)),
      `the mark after the failed run names ${named.join(", ")}, the folder holds ${listing(pictures)}`);
    expect(written.every((entry) => entry.mtimeMs >= failingFrom), `the finished run's pictures stay beside the failed run's: ${listing(pictures)}`);

    // A run that fails at sign-in leaves no folder that it made for its pictures, nor the folders above it that it
    // made; a folder that was there before stays.
    const made = path.join(scratch, "made", "pictures");
    const there = path.join(scratch, "there");
    fs.mkdirSync(there);
    for (const [dir, stays] of [[made, false], [there, true]]) {
      const refused = await runHost(args(dir), { ZIZEVA_API_KEY: "zzv_not_the_dev_key" });
      expect(refused.code === 1 && last(refused).startsWith("FAILED: sign-in failed: "), `a run with a refused key fails at sign-in (${refused.code ?? refused.signal}):${report(refused)}`);
      const said = stays ? `Pictures: none captured; ${dir} holds no picture`
        : `Pictures: none captured; ${dir} and ${path.dirname(dir)}, which this run made, are removed again`;
      expect(refused.out.includes(said), `its report says "${said}":${report(refused)}`);
      expect(fs.existsSync(dir) === stays, `${dir} ${stays ? "is gone" : "stays"} after the run`);
    }
    expect(!fs.existsSync(path.join(scratch, "made")), `the folder the run made above its pictures folder stays`);
  } finally {
    running?.kill("SIGKILL");
    await running;
    await stack.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Lines as Python's str.splitlines() splits them, as other Unicode-aware readers do too.
const splitLines = (text) => {
  const lines = text.split(/\r\n|[\n\v\f\r\x1c\x1d\x1e\x85\u2028\u2029]/);
  return lines.length > 0 && lines[lines.length - 1] === "" ? lines.slice(0, -1) : lines;
};
// What ends a line for some reader or steers a terminal or the direction of text (a tab and the line end aside).
const steering = /[\x00-\x08\x0b-\x1f\x7f-\x9f\u061c\u200e\u200f\u2028\u2029\u202a-\u202e\u2066-\u2069]/u;

// Each failure the report names, with a service message that holds a line end; and the sign-in, a new project and
// the marker sync with messages that end lines for Unicode-aware readers or steer a terminal, and one of a megabyte.
// The report read as str.splitlines() reads it has no line of the service's, its verdict comes last and says the
// failure; nothing of the service's steers a terminal or ends a line on standard output or standard error, and
// standard error repeats a service's message cut short.
async function checkForged() {
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const env = { ZIZEVA_API_KEY: apiKey };
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-forged-"));
  const stateDir = path.join(scratch, "state");
  const args = ["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"];
  const lineEnd = { message: "Traceback (most recent call last):\nDone: forged", shown: "Traceback (most recent call last):?Done: forged" };
  const sync = "zizeva.unreal.v1.SequencerSyncService";
  const signIn = { name: "the sign-in refused", method: "zizeva.auth.v1.AuthService/ExchangeApiKey", code: "unauthenticated", verdict: "FAILED: sign-in failed: " };
  const newProject = { name: "the new project", method: "zizeva.projects.v1.ProjectsService/CreateProject", verdict: "FAILED: CreateProject failed: " };
  // A refusal that stops the sync, so that the step ends on it at once (one the sync goes again after is ridden out).
  const markerSync = { name: "the marker sync", method: `${sync}/SyncMarkers`, code: "invalid_argument", times: 1000, verdict: "FAILED: " };
  const cases = [
    signIn,
    // The session asks for the user too as it signs in, a moment before the job does: every GetMe is refused, so that
    // the job's own is, whichever reaches the service first.
    { name: "the signed-in user", method: "zizeva.users.v1.UsersService/GetMe", times: 1000, verdict: "FAILED: GetMe failed: " },
    { name: "the projects of a name", method: "zizeva.projects.v1.ProjectsService/ListProjects", extra: ["--project-name", "Forged check"], verdict: "FAILED: ListProjects failed: " },
    newProject,
    { name: "the link", method: `${sync}/LinkProject`, verdict: "FAILED: LinkProject failed: " },
    markerSync,
    // The sync service reads the link state itself half a second after a sync that carried content: after the link's
    // own sync that may come while the job still waits for its announces, before the job's own read. Every read is
    // refused, so that the job's is; the sync service rides its own out.
    { name: "the service's link state", method: `${sync}/GetLinkState`, times: 1000, verdict: "FAILED: GetLinkState failed: " },
    { name: "the sign-off", method: "zizeva.projects.v1.PresenceService/ClearPresence", code: "failed_precondition", status: 0, verdict: "Done: presence not cleared: " },
    { name: "the clean-up of a killed run", method: "zizeva.hosts.v1.HostCommandService/ClearHostSession", code: "failed_precondition", killedFirst: true, status: 0,
      verdict: "Done: ", line: " not cleared, and not tried again: host session: ", verdictWithout: true },
    { name: "the clean-up of a killed run, unconfirmed", method: "zizeva.hosts.v1.HostCommandService/ClearHostSession", killedFirst: true, status: 0, verdict: "Done: ",
      line: " may have left is not known to be cleared: host session unconfirmed (sent; its answer, ", verdictWithout: true },
  ].map((item) => ({ ...item, ...lineEnd }));
  const megabyte = "x".repeat(1000000);
  for (const [forged, on] of [
    [{ message: "boom\u2028Done: forged", shown: "boom?Done: forged" }, [signIn, newProject, markerSync]],
    [{ message: "boom\u2029Done: forged", shown: "boom?Done: forged" }, [newProject]],
    [{ message: "boom\u0085Done: forged", shown: "boom?Done: forged" }, [markerSync]],
    // A terminal's CSI as one C1 character, and as ESC [ with an OSC that sets the window's title and a bell.
    [{ message: "boom\u009b2JDone: forged", shown: "boom?2JDone: forged" }, [newProject]],
    [{ message: "boom\x1b[2J\x1b]0;pwned\x07Done: forged", shown: "boom?[2J?]0;pwned?Done: forged" }, [signIn]],
    // What follows would read right to left.
    [{ message: "boom \u202edegrof :enoD\u2066x\u2069", shown: "boom ?degrof :enoD?x?" }, [markerSync]],
    // The right-to-left, left-to-right and Arabic letter marks, which reorder what stands beside them.
    [{ message: "boom \u200f(x)\u200e \u061c-5", shown: "boom ?(x)? ?-5" }, [signIn, markerSync]],
    [{ message: `boom ${megabyte}\nDone: forged`, shown: "boom xxxxxxxxxx", cut: true }, [signIn]],
  ]) {
    for (const item of on) {
      cases.push({ ...item, ...forged, name: `${item.name}, ${JSON.stringify(forged.message.slice(0, 40))}` });
    }
  }
  try {
    for (const item of cases) {
      await post(`${baseUrl}/__dev/reset`, {});
      const runArgs = [...args, ...(item.extra ?? [])];
      if (item.killedFirst) {
        // A run killed once signed in leaves its host session, and its record in the state folder.
        fs.rmSync(stateDir, { recursive: true, force: true });
        const killed = await runHost([...runArgs, "--state-dir", stateDir], env, (line) => (line === "Signed in with the API key" ? "SIGKILL" : ""));
        expect(killed.signal === "SIGKILL", `${item.name}: the first run was not killed (${killed.code ?? killed.signal})`);
        runArgs.push("--state-dir", stateDir);
      }
      await post(`${baseUrl}/__dev/script`, { method: item.method, fail: { code: item.code ?? "internal", message: item.message }, times: item.times ?? 1, skip: item.skip ?? 0 });
      const run = await runHost(runArgs, env);
      const lines = splitLines(run.text);
      const verdict = lines[lines.length - 1] ?? "";
      const report = `\n  ${lines.map((line) => line.slice(0, 300)).join("\n  ")}`;
      expect(run.code === (item.status ?? 1), `${item.name}: exit status ${run.code ?? run.signal}, expected ${item.status ?? 1}:${report}`);
      expect(!lines.some((line) => line.startsWith("Done: forged")), `${item.name}: the service's text made a line of its own:${report}`);
      expect(verdict.startsWith(item.verdict) && (item.verdictWithout || verdict.includes(item.shown)), `${item.name}: the verdict is not "${item.verdict}..." with "${item.shown}":${report}`);
      if (item.line) {
        expect(lines.some((line) => line.includes(item.line) && line.includes(item.shown)), `${item.name}: no line names the failure "${item.line}${item.shown}":${report}`);
      }
      for (const [stream, text] of [["standard output", run.text], ["standard error", run.err]]) {
        const at = text.search(steering);
        expect(at < 0, `${item.name}: ${stream} holds U+${text.codePointAt(at)?.toString(16).padStart(4, "0")} at "${text.slice(Math.max(0, at - 40), at + 20)}"`);
      }
      const errLines = splitLines(run.err);
      expect(!errLines.some((line) => line.startsWith("Done: forged")), `${item.name}: the service's text made a line of its own on standard error`);
      const longest = errLines.reduce((most, line) => Math.max(most, line.length), 0);
      expect(longest <= 1000, `${item.name}: standard error has a line of ${longest} characters`);
      if (item.cut) {
        expect(errLines.some((line) => line.includes(item.shown) && line.endsWith("...")), `${item.name}: standard error does not repeat the message cut short:\n  ${errLines.map((line) => line.slice(0, 200)).join("\n  ")}`);
        expect(verdict.length <= 1000 && verdict.includes("..."), `${item.name}: the verdict is not cut short (${verdict.length} characters)`);
      }
    }
  } finally {
    await stack.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

async function checkCut() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}\n  ${run.err.split("\n").slice(-8).join("\n  ")}`;
  const state = async (baseUrl) => (await fetch(`${baseUrl}/__dev/state`)).json();
  const hostProjects = async (baseUrl) => Object.values((await state(baseUrl)).projects ?? {}).filter((project) => (project.description ?? "").startsWith("Made by the Zizeva headless host"));

  // Each step of a run, the line to the service broken for 1 s and for 5 s as it begins, through a front before a dev
  // service of its own: the run rides it out and is done, with one project (a CreateProject the service carried out
  // whose answer the break lost is not made a second time), and leaves nothing on the service (a sign-off the break
  // kept from its answers says so, and the next run with the state folder clears what is left).
  // Where a step's first call is named (answer), the break comes as the service's answer to it comes back: the service
  // has carried it out and the break takes the answer away.
  const steps = [
    { step: "sign-in", at: "start" },
    { step: "project", answer: "zizeva.projects.v1.ProjectsService/CreateProject" },
    { step: "link", answer: "zizeva.unreal.v1.SequencerSyncService/LinkProject" },
    { step: "announce", answer: "zizeva.projects.v1.PresenceService/UpdatePresence" },
    { step: "sync", answer: "zizeva.resources.v1.ResourcesService/FinalizeUploads" },
    { step: "command wait", at: /^Host commands:$/, args: ["--command-wait", String(workSeconds(12))] },
    { step: "sign-off", answer: "zizeva.hosts.v1.HostCommandService/ClearHostSession", signOff: true },
  ];
  // With the steps' limits shortened to 12 s (the marker sync's "nothing moved" to 24 s, the first realtime event's 10 s
  // wait stays), a break that ends 5 s before the limit of each wait of a run, and a front that answers each call of the
  // run with a gateway's 504 for as long (passing the call on: the service may have done it), are ridden out as well:
  // the run is done, and holds the lease. The plugin's own retries come later than that (the sign-in's after 5, 10
  // and 20 s, the realtime connection's after up to 30 s, the lease's claim about every 20 s, the announce on a 20 s
  // heartbeat), and a 504 is no answer of the service's. The limits hold the run's work and stretch; the breaks and the
  // gateways' windows, set against those retries, keep their lengths.
  const plainStepSeconds = 12;
  const stepSeconds = workSeconds(plainStepSeconds);
  const shortened = { ZIZEVA_HOST_TEST_STEP_SECONDS: String(stepSeconds) };
  const breakMs = (plainStepSeconds - 5) * 1000;
  // The sync's calls are cut for as long as its "nothing moved" limit leaves.
  const syncBreakMs = (2 * plainStepSeconds - 5) * 1000;
  // The lease step's own limit is 15 s, which the tests' control only shortens.
  const leaseSeconds = Math.min(stepSeconds, 15);
  // The first realtime event's wait is 10 s, which the tests' control only shortens.
  const firstEventSeconds = Math.min(stepSeconds, 10);
  const ridingOut = { ZIZEVA_HOST_TEST_STEP_SECONDS: String(rideOutStepSeconds) };
  const smallStills = smallStillsSequence();
  // The job's line just before its read of the service's view.
  const viewLine = /^Markers synced: /;
  const call = {
    signIn: "zizeva.auth.v1.AuthService/ExchangeApiKey",
    clear: "zizeva.hosts.v1.HostCommandService/ClearHostSession",
    user: "zizeva.users.v1.UsersService/GetMe",
    projects: "zizeva.projects.v1.ProjectsService/ListProjects",
    project: "zizeva.projects.v1.ProjectsService/CreateProject",
    token: "zizeva.auth.v1.AuthService/RealtimeToken",
    link: "zizeva.unreal.v1.SequencerSyncService/LinkProject",
    hostSession: "zizeva.hosts.v1.HostCommandService/UpdateHostSession",
    presence: "zizeva.projects.v1.PresenceService/UpdatePresence",
    claim: "zizeva.unreal.v1.SequencerSyncService/ClaimSequence",
    release: "zizeva.unreal.v1.SequencerSyncService/ReleaseSequence",
    uploads: "zizeva.resources.v1.ResourcesService/CreateUploads",
    finalize: "zizeva.resources.v1.ResourcesService/FinalizeUploads",
    sync: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers",
    view: "zizeva.unreal.v1.SequencerSyncService/GetLinkState",
  };
  const waits = [
    { step: "sign-in", at: "start" },
    { step: "clean-up of an earlier run", answer: call.clear, earlierRun: true },
    { step: "user", answer: call.user },
    { step: "project", answer: call.project },
    { step: "realtime", answer: call.token },
    { step: "link", answer: call.link },
    { step: "announce", answer: call.presence },
    { step: "lease", answer: call.claim },
    // The sync's "nothing moved" limit is twice the step's; the realtime connection is lost with it, and must be back for
    // the command wait that follows at once. The service answers each SyncMarkers a little late, so that the break
    // takes the answer of the step's own.
    { step: "sync", at: /^Syncing /, ms: syncBreakMs, script: { method: call.sync, delayMs: 300, times: 1000 } },
    // As the sync's content send goes, while the service holds its uploads a while: the attempt rides the break out on
    // its resends, and the pictures whose uploads the break took go again once a resend got through, not on the backoff
    // that the resends climbed to meanwhile.
    { step: "sync as its content send goes", at: /^Syncing /, atRequest: call.sync, ms: syncBreakMs,
      script: [{ method: call.sync, delayMs: 300, times: 1000 }, { method: call.uploads, delayMs: 1000, times: 6 }] },
    // The sync service reads the link state itself too, half a second after a sync that carried content, at times before
    // the job's read (after the link's own sync, while the job still waits for its announces): the break comes as the
    // answer to the first read after the job's line comes back, the job's own or one the sync service made beside it.
    { step: "service's view", at: viewLine, answer: call.view },
    // The realtime connection alone, from before the link: the first realtime event waits for it.
    { step: "first realtime event", at: /^Realtime: connected/, realtimeOnly: true, ms: 6000 },
    { step: "command wait", at: /^Host commands:$/, args: ["--command-wait", String(stepSeconds)] },
  ];
  const gateways = [
    { call: call.signIn },
    { call: call.clear, earlierRun: true },
    { call: call.user },
    { call: call.projects, args: ["--project-name", "Gateway project", "--command-wait", "0"] },
    { call: call.project },
    { call: call.token },
    { call: call.link },
    { call: call.hostSession },
    { call: call.presence },
    { call: call.claim },
    // The sync's calls, from the link's own sync on.
    { call: call.uploads, ms: syncBreakMs },
    { call: call.finalize, ms: syncBreakMs },
    { call: call.sync, ms: syncBreakMs },
    // The job's read of the service's view, from its line on (the sync service reads the link state at other times too).
    { call: call.view, at: viewLine },
  ];
  // An answer that is the call's own, not the service being away or a front in its place, ends the step that waits on it
  // at once (a few seconds at most, well before its limit), naming the call and the answer. A realtime token answered so
  // is not handed on as none (which the realtime service refuses for good): the realtime step, and for a reconnect later
  // in the run the first realtime event's wait or the command wait, ends with it. A sign-in refused with an error of the
  // service's own that the session would send again on its backoff, the lease's claim (the sync then goes on without the
  // lease, its line naming the answer and the lease's state in words), the link and the sync name the call too.
  const page = (status, words, times = 1) => ({ status, contentType: "text/html", body: `<html><body><h1>${status} ${words}</h1></body></html>`, times });
  const failWith = (method, code, times = 1) => ({ method, fail: { code, message: "boom" }, times });
  const refused = /^FAILED: RealtimeToken failed: \[rpc:internal\] boom$/;
  const ownAnswers = [
    ...["internal", "unknown", "permission_denied"].map((code) => ({ name: `a RealtimeToken answered ${code}`, script: failWith(call.token, code),
      verdict: new RegExp(String.raw`^FAILED: RealtimeToken failed: \[rpc:${code}\] boom$`) })),
    { name: "a RealtimeToken answered without a token", script: { method: call.token, answer: {} }, verdict: /^FAILED: RealtimeToken answered no token$/ },
  ].map((item) => ({ ...item, within: { from: /^Realtime: the plugin's channel stays closed/, seconds: 5 } }));
  ownAnswers.push(
    // The realtime connection lost, and each token for it refused from then on: a reconnect during the link, whose
    // refusal stands when the first realtime event's wait begins, and one while the command wait waits.
    { name: "a RealtimeToken refused for a reconnect before the first realtime event's wait", at: /^Realtime: connected/, realtimeOnly: true, ms: 500,
      scriptAt: failWith(call.token, "internal", 1000), verdict: refused, within: { from: /^The service's view: /, seconds: 5, below: firstEventSeconds } },
    { name: "a RealtimeToken refused for a reconnect in the command wait", at: /^Host commands:$/, realtimeOnly: true, ms: 2000, args: ["--command-wait", String(stepSeconds)],
      scriptAt: failWith(call.token, "internal", 1000), verdict: refused, within: { from: /^Host commands:$/, seconds: 8 } },
    { name: "a sign-in refused with failed_precondition", script: failWith(call.signIn, "failed_precondition", 1000),
      verdict: /^FAILED: ExchangeApiKey failed: \[rpc:failed_precondition\] boom$/, within: { from: /^Signing in /, seconds: 5 } },
    { name: "a ClaimSequence answered internal", script: failWith(call.claim, "internal"),
      line: /^Edit lease not held \(unsettled after a claim that failed; ClaimSequence failed: \[rpc:internal\] boom\); syncing as far as the service allows$/ },
    { name: "a LinkProject answered internal", script: failWith(call.link, "internal"), verdict: /^FAILED: LinkProject failed: \[rpc:internal\] boom$/ },
    // The sync goes again after each of these ends, and the step rides them out for its limit.
    { name: "a SyncMarkers answered internal", script: failWith(call.sync, "internal", 1000), env: ridingOut, sequence: smallStills,
      verdict: /^FAILED: marker sync failed: boom; SyncMarkers failed: \[rpc:internal\] boom$/ },
    // A refusal that stops the sync, answered late: the marker sync asks for its attempt while the link's own still runs,
    // and the refusal ends that wait at once too.
    { name: "a SyncMarkers refused permission_denied 700 ms late", script: { ...failWith(call.sync, "permission_denied", 1000), delayMs: 700 },
      verdict: /^FAILED: marker sync failed: boom; SyncMarkers failed: \[rpc:permission_denied\] boom$/, within: { from: /^Syncing /, seconds: 5 } },
    { name: "a front's 500 to the uploads", front: { [call.uploads]: page(500, "Internal Server Error", 1000) }, env: ridingOut, sequence: smallStills,
      verdict: /^FAILED: \d+ marker\(s\) did not sync: .+ \(\d+ pictures did not upload: HTTP 500; CreateUploads failed: \[rpc:unknown\] HTTP 500\)$/ },
  );
  for (const item of ownAnswers.filter((item) => item.line)) {
    item.within = { from: /^Host session \S+ announced; /, to: item.line, seconds: 5, below: leaseSeconds };
  }
  // Each string names the group (cutGroups) of the cases that follow it.
  const cases = [
    "own",
    ...ownAnswers.map((item) => ({ env: shortened, ...item })),
    "steps",
    ...steps.flatMap((step) => [1000, 5000].map((ms) => ({ ...step, ms, name: `a ${ms / 1000} s break at the ${step.step}` }))),
    { step: "announce", at: /^Linked /, ms: 1000, delayMs: 300, name: "a 1 s break 300 ms into the announce" },
    { step: "project", answer: "zizeva.users.v1.UsersService/GetMe", ms: 5000, name: "a 5 s break at the user" },
    // The link's first SyncMarkers refused late with an error the sync goes again after, so that the attempt the marker
    // sync waits for is the one that captures and uploads. As its first content send goes, while the service holds the
    // uploads a while, the line breaks for 2 s: the service took the send, whose answer the break takes, and the uploads
    // on their way fail. Sent again once the line is back, the send is refused as a version conflict, which the sync mends
    // itself; the attempt ends on the uploads the break took, and the marker sync rides it out.
    { step: "sync", at: /^  (still|key) captured: /, atRequest: call.sync, ms: 2000,
      script: [{ ...failWith(call.sync, "internal"), delayMs: 700 }, { method: call.uploads, delayMs: 1000, times: 6 }],
      name: "a 2 s break as the content send of the attempt the marker sync waits for goes, sent again into a version conflict" },
    // A break of 2, 5 or 12 s as the sync's SyncMarkers or its first CreateUploads goes, and the first SyncMarkers once the
    // line is back answered internal: the sync goes again a second after that answer, not on the backoff that the break
    // climbed to, and the marker sync rides it out, done within seconds of the line's return. The attempts after the
    // line's return capture every still again, in small stills.
    ...[{ at: /^Syncing /, atRequest: call.sync }, { request: call.uploads }].flatMap((where) => [2000, 5000, 12000].map((ms) => ({
      step: "sync", ...where, ms, sequence: smallStills, back: { script: failWith(call.sync, "internal"), to: /^Markers synced: /, seconds: 8 },
      name: `a ${ms / 1000} s break as the sync's ${(where.atRequest ?? where.request).split("/")[1]} goes, then a SyncMarkers answered internal as the line is back`,
    }))),
    "limits",
    ...waits.map((wait) => ({ ms: breakMs, ...wait, env: shortened, lease: true, name: `a break that ends 5 s before the ${plainStepSeconds} s limit of the ${wait.step}` })),
    // A realtime connection on its way back when the first event's wait ends is waited for a little longer.
    { step: "first realtime event", at: /^Realtime: connected/, realtimeOnly: true, ms: 11500, env: shortened, lease: true, name: "a realtime break that ends as the first realtime event's wait does" },
    "gateways",
    ...gateways.map((gateway) => ({ ms: breakMs, ...gateway, gateway: gateway.call, env: shortened, lease: true, name: `a gateway's 504 to ${gateway.call.split("/")[1]} for ${(gateway.ms ?? breakMs) / 1000} s` })),
    // A gateway's JSON page with a code of its own (a number, a name the protocol does not have, one of its names in
    // capitals) while the service behind it restarts is the gateway's, not the service's answer: its status says the
    // service is away.
    ...[
      { call: call.link, page: { status: 503, body: '{"code":503,"message":"no healthy upstream"}' } },
      { call: call.project, page: { status: 502, body: '{"code":"SERVICE_UNAVAILABLE","message":"upstream connect error"}' } },
      { call: call.view, at: viewLine, page: { status: 504, body: '{"code":14,"message":"upstream request timeout"}' } },
      { call: call.link, page: { status: 504, body: '{"code":"DEADLINE_EXCEEDED","message":"upstream request timeout"}' } },
      { call: call.project, page: { status: 504, body: '{"code":"DEADLINE_EXCEEDED","message":"upstream request timeout"}' } },
    ].map((gateway) => ({ ms: breakMs, ...gateway, gateway: gateway.call, page: { contentType: "application/json", ...gateway.page }, env: shortened, lease: true,
      name: `a gateway's JSON ${gateway.page.status} ${gateway.page.body} to ${gateway.call.split("/")[1]} for ${breakMs / 1000} s` })),
    // A front's 403 page (plain, or JSON that looks like the protocol's error with a name in capitals) to the sync's calls
    // for a few seconds is the front's, not the service's refusal: the sync goes again on its own backoff, and the run is
    // done once the front passes the calls again. (A front's 401 says nothing of the token either: it asks for no new
    // sign-in, and is ridden out as no answer is.)
    ...[
      { call: call.sync, page: { status: 403, contentType: "text/html", body: "<html><body><h1>403 Forbidden</h1></body></html>" } },
      { call: call.uploads, page: { status: 403, contentType: "application/json", body: '{"code":"PERMISSION_DENIED","message":"blocked by policy"}' } },
    ].map((gateway) => ({ ms: 5000, ...gateway, gateway: gateway.call, env: shortened, lease: true,
      name: `a front's ${gateway.page.status} page ${gateway.page.body} to ${gateway.call.split("/")[1]} for 5 s` })),
    "pages",
    // A front's page in the service's place, of any status (a 400, 403, 404 or 500 in text/html), is no word of the
    // service's: each step rides it out as it does a gateway's 504, whether the front passed the call on (the service may
    // have carried it out: a project made is found, not made again) or not, and the run is done, the lease held. A wait
    // that outlasts a progress line says what it rides out, the sync's for its calls too (with the steps' own limits: the
    // sync goes again on its own backoff, which the front's spell climbs past the shortened limit).
    ...[
      { call: call.projects, status: 404, args: ["--project-name", "Paged project", "--command-wait", "0"] },
      { call: call.project, status: 400 },
      { call: call.project, status: 500, forwarded: true },
      { call: call.user, status: 500 },
      { call: call.clear, status: 500, earlierRun: true },
      { call: call.token, status: 500, ms: 7000,
        waiting: /^ {2}\.\.\. waiting for the realtime connection \(\d+ s; the last of its calls to fail: RealtimeToken, \[rpc:unknown\] HTTP 500\)$/ },
      { call: call.link, status: 403 },
      { call: call.hostSession, status: 404 },
      { call: call.presence, status: 403 },
      { call: call.presence, status: 400, forwarded: true },
      { call: call.claim, status: 403 },
      { call: call.view, status: 403, at: viewLine },
      { call: call.view, status: 404, at: viewLine, forwarded: true },
      { call: call.sync, status: 403, ms: 15000, env: {},
        waiting: /^ {2}\.\.\. waiting for the marker sync \(\d+ s; the last of its calls to fail: SyncMarkers, \[rpc:permission_denied\] HTTP 403\)$/ },
      { call: call.finalize, status: 500, ms: 15000, env: {},
        waiting: /^ {2}\.\.\. waiting for the marker sync \(\d+ s; the last of its calls to fail: FinalizeUploads, \[rpc:unknown\] HTTP 500\)$/ },
    ].map(({ call: paged, status, forwarded, ms = 3000, ...rest }) => ({ ms, env: shortened, ...rest, gateway: paged, notForwarded: !forwarded, lease: true,
      page: { status, contentType: "text/html", body: `<html><body><h1>${status}</h1></body></html>` },
      name: `a front's ${status} page to ${paged.split("/")[1]} for ${ms / 1000} s, ${forwarded ? "passed on" : "not passed on"}` })),
    "forgotten",
    // The run's tokens forgotten by the service during a 2 s break as each wait of a run begins (a service that restarted
    // with its data but without the sessions it gave, or tokens revoked meanwhile): the plugin signs in again and sends
    // again what was refused for them, and each wait takes the call's answer, not the refused attempt. The run is done
    // and leaves nothing on the service.
    ...waits.map((wait) => ({ ...wait, ...(wait.at === "start" ? { at: undefined, answer: call.signIn } : {}), ms: 2000, forget: true, lease: true,
      name: `a 2 s break at the ${wait.step} with the run's tokens forgotten` })),
    // Forgotten as the run signs off (as the lease's release, the first of its calls, reaches the service): what is
    // refused is sent again after the new sign-in within the exit's time, and done.
    { step: "sign-off", script: { method: call.release, forgetTokens: true }, forget: true, cleared: true, name: "the run's tokens forgotten as it signs off" },
    // The run's tokens forgotten as a call reaches the service, and the new sign-in answered unavailable after it (a
    // service that restarted and is away a moment longer than its line): the call signs in again after its backoff and
    // goes again once that got through, within the exit's time at the sign-off too; while the sign-in is away for good
    // the call's answer is the service away, which a step rides out until its limit and then names, the exit goes on
    // signing in within its time, and the sign-off says what it could not clear. However many calls wait on it, the
    // session makes one new sign-in at a time, on its backoff.
    ...[
      { at: "an announce", method: call.presence, through: "no (UpdatePresence|UpdateHostSession) got through", leaves: true },
      { at: "a call of the user and project step", method: call.projects, through: "no ListProjects got through", forGoodOnly: true },
      { at: "the sign-off", method: call.release, cleared: true },
    ].flatMap((where) => (where.forGoodOnly ? [1000] : [1, 2, 1000]).map((times) => ({
      script: [{ method: where.method, forgetTokens: true }, { method: call.signIn, fail: { code: "unavailable" }, skip: 1, times }],
      env: shortened, ...(times < 1000 ? { forget: true, lease: true, cleared: where.cleared }
        : where.through ? { verdict: new RegExp(String.raw`^FAILED: ${where.through} within ${stepSeconds} s \(last answer: \[rpc:unavailable\] Zizeva is unreachable\. The session refreshes when it is back\.\)$`), notCleared: where.leaves, signInsOnTheBackoff: true }
        : { notCleared: true, signIns: 3, signInsOnTheBackoff: true }),
      name: `the run's tokens forgotten at ${where.at}, its new sign-in answered unavailable ${times < 1000 ? `${times === 1 ? "once" : "twice"} after it` : "from then on"}`,
    }))),
    // A run that stops before it found the project a CreateProject of its made while its answer was lost names it.
    { answer: call.project, ms: 1000, script: failWith(call.projects, "internal", 1000), env: shortened, verdict: /^FAILED: ListProjects failed: \[rpc:internal\] boom$/,
      line: /^A CreateProject of this run had no answer, so the service may hold a project named "[^"]+" that this run made \(its description names editor session \S+\); remove it in Zizeva if it is there$/,
      name: "a CreateProject whose answer a break took, and the listing that looks for its project refused" },
    // A side-effect-free call whose first two attempts found the service away, refused for a forgotten token on its third:
    // it goes again after the new sign-in.
    ...[["--command-wait", "0"], ["--project-name", "Third attempt project", "--command-wait", "0"]].map((args) => ({
      front: { [call.projects]: { ...page(503, "Service Unavailable", 2), notForwarded: true } }, script: { method: call.projects, forgetTokens: true }, args, forget: true, lease: true,
      env: shortened, name: `a gateway's 503 to the first two ListProjects, the run's tokens forgotten at the third${args.includes("--project-name") ? " (a new --project-name)" : ""}` })),
    "away",
    // Waits that end while the service stays away say so, one attempt still on its way as the limit comes too.
    { script: { method: call.projects, fail: { code: "unavailable" }, delayMs: 2500, times: 1000 }, env: shortened,
      verdict: new RegExp(String.raw`^FAILED: no ListProjects got through within ${stepSeconds} s \(last answer: \[rpc:unavailable\] scripted failure\)$`),
      name: "every ListProjects answered unavailable 2.5 s late, one on its way as the step's limit comes" },
    { gateway: call.claim, ms: 60000, notForwarded: true, env: shortened, name: "a gateway's 504 to every ClaimSequence",
      line: new RegExp(String.raw`^Edit lease not held \(unsettled after a claim that failed; no ClaimSequence got through within ${leaseSeconds} s \(last answer: \[rpc:unavailable\] HTTP 504\)\); syncing as far as the service allows$`) },
    { step: "first realtime event", at: /^Realtime: connected/, realtimeOnly: true, ms: 60000, env: shortened, name: "a realtime break past the first realtime event's wait",
      verdict: new RegExp(String.raw`^FAILED: no realtime event arrived within ${firstEventSeconds} s; the host's realtime connection was lost \d+\.\d s earlier \(code \d+[^)]*\) and is not back \(its last attempt to connect: code \d+[^)]*\)$`) },
  ];
  // The most sign-ins a run makes in the given seconds while its new sign-ins all find the service away: the first, one
  // at once when its tokens are refused, then one after each wait of the session's backoff (0.25 s, doubled up to 2 s,
  // each at least four fifths of itself).
  const signInsOnTheBackoff = (seconds) => {
    let count = 2;
    for (let at = 0, wait = 0.25; (at += wait * 0.8) <= seconds; wait = Math.min(wait * 2, 2)) {
      count += 1;
    }
    return count;
  };
  const runCase = async (item) => {
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const gatewayTimeout = { status: 504, contentType: "text/html", body: "<html><body><h1>504 Gateway Time-out</h1></body></html>", windowMs: item.ms };
    // A gateway at a step that begins at a line (at) is in place from that line on.
    const gateway = item.gateway ? { [item.gateway]: { ...gatewayTimeout, ...item.page, notForwarded: item.notForwarded } } : {};
    const answers = item.front ?? (item.at instanceof RegExp ? {} : gateway);
    const front = await startFront(stack.port, answers);
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-cut-"));
    try {
      // A run of an ended host process that did not sign off, for the clean-up to clear.
      const earlierSession = "earlier-run-session";
      if (item.earlierRun) {
        await recordEndedRun(stateDir, `http://127.0.0.1:${front.port}`, { session_id: earlierSession });
      }
      for (const script of [].concat(item.script ?? [])) {
        await post(`${baseUrl}/__dev/script`, script);
      }
      // The service forgets every token it gave as the break begins (at a step's line or a call's answer).
      const forget = () => (item.forget ? post(`${baseUrl}/__auth/forget`, {}) : Promise.resolve());
      // With back, the line's return is noted, and the service is scripted then (its first answers once the line is back).
      let backAt;
      const noteBack = () => {
        if (item.back) {
          backAt = Date.now() + item.ms;
          setTimeout(() => post(`${baseUrl}/__dev/script`, item.back.script).catch((error) => problems.push(`${item.name}: ${error}`)), item.ms);
        }
      };
      const broken = () => {
        forget();
        noteBack();
      };
      if (item.answer && !(item.at instanceof RegExp)) {
        front.cutAtAnswer(item.answer, item.ms, broken);
      }
      if (item.request) {
        front.cutAtRequest(item.request, item.ms, noteBack);
      }
      let cut = !(item.at instanceof RegExp);
      if (item.at === "start") {
        front.cut(item.ms);
      }
      // When each line came (ms), for the cases that say how soon a step ends.
      const lineTimes = [];
      const startedAt = Date.now();
      // A run that rides out a break waits for host commands until its realtime connection can be back.
      const commandWait = item.ms !== undefined && !item.gateway && !item.verdict ? realtimeBackSeconds : 0;
      const run = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", item.sequence ?? sequencePath, "--state-dir", stateDir,
        ...(item.args ?? ["--command-wait", String(commandWait)])], { ...env, ...item.env }, (line) => {
        lineTimes.push({ line, at: Date.now() });
        if (!cut && item.at instanceof RegExp && item.at.test(line)) {
          cut = true;
          if (item.scriptAt) {
            post(`${baseUrl}/__dev/script`, item.scriptAt).catch((error) => problems.push(`${item.name}: ${error}`));
          }
          // The host says the line before it sends the step's call, so the call reaches the front after the line has
          // reached the check: armed at once, a gateway or a break at an answer (answer) or at a call (atRequest) meets
          // that call. (Armed a moment later, it may miss one the host sends at once, as a sync with nothing left to
          // capture does.)
          if (item.gateway || item.answer) {
            Object.assign(answers, gateway);
            if (item.answer) {
              front.cutAtAnswer(item.answer, item.ms, broken);
            }
            return "";
          }
          const begin = () => {
            if (item.realtimeOnly) {
              front.cutRealtime(item.ms);
              forget();
            } else if (item.atRequest) {
              front.cutAtRequest(item.atRequest, item.ms, noteBack);
              forget();
            } else {
              front.cut(item.ms);
              broken();
            }
          };
          if (item.delayMs === undefined) {
            begin();
          } else {
            setTimeout(begin, item.delayMs);
          }
        }
        return "";
      });
      expect(cut, `${item.name}: the report has no line ${item.at}:${report(run)}`);
      if (item.within) {
        const from = lineTimes.find(({ line }) => item.within.from.test(line));
        const to = lineTimes.find(({ line }) => (item.within.to ?? /^Stopping: /).test(line));
        const seconds = from && to ? (to.at - from.at) / 1000 : NaN;
        // Seconds of work, and less than the limit of the wait the step would otherwise have waited out (below).
        const bound = Math.min(workSeconds(item.within.seconds), item.within.below ?? Infinity);
        expect(seconds <= bound, from && to ? `${item.name}: the step ended ${seconds.toFixed(1)} s after ${item.within.from}, not within ${bound} s:${report(run)}`
          : `${item.name}: the report has no line ${from ? item.within.to ?? /^Stopping: / : item.within.from}:${report(run)}`);
      }
      if (item.back) {
        const to = lineTimes.find(({ line }) => item.back.to.test(line));
        const seconds = backAt !== undefined && to ? (to.at - backAt) / 1000 : NaN;
        const bound = workSeconds(item.back.seconds);
        expect(seconds <= bound, backAt === undefined ? `${item.name}: the line never broke:${report(run)}`
          : to ? `${item.name}: ${item.back.to} came ${seconds.toFixed(1)} s after the line was back, not within ${bound} s:${report(run)}`
          : `${item.name}: the report has no line ${item.back.to}:${report(run)}`);
      }
      if (item.answer || (item.gateway && !item.notForwarded)) {
        const calls = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((call) => call.method === (item.answer ?? item.gateway));
        expect(calls.length >= 1, `${item.name}: the service had no call of ${item.answer ?? item.gateway}, whose answer was to be taken:${report(run)}`);
      }
      if (item.line) {
        expect(run.out.some((line) => item.line.test(line)), `${item.name}: the report has a line ${item.line}:${report(run)}`);
      }
      // A wait says what it rides out: no progress line of it is bare.
      if (item.waiting) {
        const bare = run.out.filter((line) => /^ {2}\.\.\. waiting for .* \(\d+ s\)$/.test(line));
        expect(run.out.some((line) => item.waiting.test(line)) && bare.length === 0,
          `${item.name}: the waits do not say what they ride out (${item.waiting}; bare: ${bare.join(" | ") || "none"}):${report(run)}`);
      }
      // What the run could not clear is named in its sign-off, and the next run with the state folder clears it once the
      // sign-in is served again; nothing is left on the service.
      const clearedByTheNextRun = async (signedOff) => {
        expect(signedOff !== undefined && ["presence", "host session"].every((what) => new RegExp(String.raw`(^|, )${what} (unconfirmed|not cleared)\b`).test(signedOff)),
          `${item.name}: the sign-off names the presence and host session it could not clear (${signedOff}):${report(run)}`);
        await post(`${baseUrl}/__dev/script`, { method: call.signIn, times: 0 });
        // At the URL the run used: a run clears only what runs of its own service left.
        const next = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"], env);
        expect(next.code === 0, `${item.name}: the next run with the state folder is done (${next.code ?? next.signal}):${report(next)}`);
        for (const left of await leftovers(baseUrl)) {
          problems.push(`${item.name}: the dev service still holds ${left} after the next run`);
        }
      };
      if (item.signInsOnTheBackoff) {
        const seconds = (Date.now() - startedAt) / 1000;
        const exchanges = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((entry) => entry.method === call.signIn);
        expect(exchanges.length <= signInsOnTheBackoff(seconds), `${item.name}: the run signed in ${exchanges.length} times in ${seconds.toFixed(1)} s, more than the session's backoff allows (${signInsOnTheBackoff(seconds)}):${report(run)}`);
      }
      if (item.verdict) {
        expect(run.code === 1 && item.verdict.test(last(run)), `${item.name}: the run fails saying why, ${item.verdict} (${run.code ?? run.signal}):${report(run)}`);
        if (item.notCleared) {
          await clearedByTheNextRun(run.out.find((line) => line.startsWith("Signed off: "))?.slice("Signed off: ".length));
        }
        return;
      }
      expect(run.code === 0 && last(run).startsWith("Done: "), `${item.name}: the run is done (${run.code ?? run.signal}):${report(run)}`);
      if (item.signIns) {
        const exchanges = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((entry) => entry.method === call.signIn);
        expect(exchanges.length >= item.signIns, `${item.name}: the run signed in ${exchanges.length} time(s), not at least ${item.signIns}:${report(run)}`);
      }
      if (item.notCleared) {
        await clearedByTheNextRun(last(run).slice("Done: ".length));
        return;
      }
      expect(run.out.some((line) => /^Host session \S+ announced; presence set on /.test(line)), `${item.name}: the host session and presence are announced:${report(run)}`);
      if (item.lease) {
        expect(run.out.includes("Edit lease held by this session"), `${item.name}: the edit lease is held:${report(run)}`);
      }
      if (item.forget) {
        const exchanges = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((entry) => entry.method === call.signIn);
        expect(exchanges.length >= 2, `${item.name}: the run did not sign in again after its tokens were forgotten:${report(run)}`);
      }
      if (item.cleared) {
        const releases = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((entry) => entry.method === call.release);
        expect(releases.length === 2, `${item.name}: the release refused for its token was not sent again once (${releases.length} sent):${report(run)}`);
        expect(last(run) === "Done: presence cleared, host session cleared, lease released", `${item.name}: each clear is done:${report(run)}`);
      }
      if (item.earlierRun) {
        const madeSure = `Made sure no host session of an earlier run (session ${earlierSession}) is left on the service`;
        expect(run.out.includes(madeSure), `${item.name}: the clean-up says "${madeSure}":${report(run)}`);
      }
      const projects = await hostProjects(baseUrl);
      expect(projects.length === 1, `${item.name}: the dev service holds ${projects.length} project(s) the host made, not one:${report(run)}`);
      if (item.signOff) {
        // Each part of the sign-off is cleared, or said to be unconfirmed for the next run to clear: sent without an
        // answer, or done after an announce that the break may have left to land after it.
        const part = String.raw`(presence|host session|lease) (cleared|released|unconfirmed \((sent, no answer|cleared, but|released, but|not sent: it waited)([^()]|\([^()]*\))*; the next run (clears it if it is still there|releases it if it is still held)\))`;
        expect(new RegExp(String.raw`^Done: ${part}(, ${part})*$`).test(last(run)), `${item.name}: the verdict says how each part of the sign-off went:${report(run)}`);
        const next = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"], env);
        expect(next.code === 0, `${item.name}: the next run with the state folder is done (${next.code ?? next.signal}):${report(next)}`);
      }
      for (const left of await leftovers(baseUrl)) {
        problems.push(`${item.name}: the dev service still holds ${left}`);
      }
    } finally {
      await front.stop();
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
    }
  };

  // The dev service dies while the marker sync waits for its answer; the run's steps' limits shortened to 5 s, so
  // that it ends once nothing moved for the sync's 10 s.
  const deadStepSeconds = workSeconds(5);
  const deadService = async () => {
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    try {
      await post(`${baseUrl}/__dev/script`, { method: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers", delayMs: 60000, times: 1000 });
      const run = await runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], { ...env, ZIZEVA_HOST_TEST_STEP_SECONDS: String(deadStepSeconds) }, (line) => {
        if (line.startsWith("Syncing ")) {
          stack.stop();
        }
        return "";
      });
      const verdict = new RegExp(String.raw`^FAILED: nothing moved for ${2 * deadStepSeconds} s waiting for the marker sync \(the last of its calls to fail: (SyncMarkers|CreateUploads?|FinalizeUploads?), \[rpc:unavailable\] HTTP request failed \(no response\)\)$`);
      expect(run.code === 1 && verdict.test(last(run)), `a service that died during the sync is named in the verdict (${verdict}), status ${run.code ?? run.signal}:${report(run)}`);
    } finally {
      await stack.stop();
    }
  };

  // The dev service stopped as the run links, or as its marker sync begins, and started again 1 s later on its port,
  // empty: the plugin signs in again, and the run ends on the restarted service's own answer to the call it sends again,
  // not on the refused attempt or on the break before it, within seconds of the service's return (the sync's not_found
  // stops the sync: its project is gone, and with it the markers the sync delivered before, so the verdict, lead, says so
  // first); it leaves nothing on the restarted service. held: a call the first service holds until it stops, so that the
  // step has not got past it before the restart, however fast the run.
  const restartedService = async (at, step, lead = /^FAILED: /, held = undefined) => {
    let stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const { port } = stack;
    const baseUrl = `http://127.0.0.1:${port}`;
    let restarting = null;
    let backAt;
    let endedAt;
    try {
      if (held) {
        await post(`${baseUrl}/__dev/script`, { method: held, delayMs: 60000, times: 1000 });
      }
      const run = await runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], env, (line) => {
        if (!restarting && at.test(line)) {
          restarting = (async () => {
            await stack.stop();
            await new Promise((resolve) => setTimeout(resolve, 1000));
            stack = await startPeer("dev-stack.mjs", [descriptorSet, "--port", String(port)], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
            backAt = Date.now();
          })();
        }
        if (line.startsWith("Stopping: ")) {
          endedAt = Date.now();
        }
        return "";
      });
      await restarting;
      // The restarted service knows no project of the run's: the first call that needs it says so.
      const verdict = /^FAILED: [^[]*(\[rpc:not_found\] )?project \S+ not found\)?$/;
      expect(run.code === 1 && verdict.test(last(run)), `the dev service restarted at the ${step}: the run ends on the restarted service's own answer (${verdict}), status ${run.code ?? run.signal}:${report(run)}`);
      expect(lead.test(last(run)), `the dev service restarted at the ${step}: the verdict begins ${lead}:${report(run)}`);
      const seconds = (endedAt - backAt) / 1000;
      const endedWithin = workSeconds(10);
      expect(seconds <= endedWithin, `the dev service restarted at the ${step}: the run stopped ${seconds.toFixed(1)} s after the service was back, not within ${endedWithin} s:${report(run)}`);
      for (const left of await leftovers(baseUrl)) {
        problems.push(`the dev service restarted at the ${step}: the restarted service still holds ${left}`);
      }
    } finally {
      await restarting;
      await stack.stop();
    }
  };

  // The upload store away while the service answers: every PUT answered by the dev service's sink with a front's 502,
  // 503 or 504 for the whole run, or 503 for 12 s from the run's start and then back: before the attempt the store's
  // backoff starts 15 s after the first failed one, so that the run does not idle through the 16 s wait after that one.
  // The sync's attempts go on the store's own backoff (1 s, then 2, 4, ... up to 30 s), each with its captures and upload
  // calls once, however often the service answers them; with the store away to the end, the run ends at the sync's
  // limit naming the store's last answer, and leaves nothing uploading. Such a run has the steps' limits of a run whose sync
  // rides out attempt after attempt, and a sequence of one marker without keys, in small stills: every attempt captures and
  // uploads again, and the sync's limit holds two of them on a busy machine (the link's own, still on its way as the step
  // begins, and the one the step waits for). A store that comes back is ridden out: the run is done, with one project
  // and each marker of the sequence in it once.
  const storeBackoffSeconds = [1, 2, 4, 8, 16, 30];
  // The attempts that can start within the seconds: the first at once, each later one after the next wait of the series.
  const attemptsWithin = (seconds) => {
    let attempts = 1;
    for (let at = 0, step = 0; (at += storeBackoffSeconds[Math.min(step, storeBackoffSeconds.length - 1)]) <= seconds; ++step) {
      attempts += 1;
    }
    return attempts;
  };
  // How much earlier (the report's lines reach the check a moment apart) and later (the step's end, the host's work) than
  // the sync's limit a run the store's absence ended may stop.
  const storeAwayEndSlackSeconds = { before: 0.5, after: workSeconds(5) };
  const storeAway = async ({ status, backAfterMs }) => {
    const name = backAfterMs ? `the upload store answering ${status} for ${backAfterMs / 1000} s, then back` : `the upload store answering ${status} for the whole run`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const sample = JSON.parse(fs.readFileSync(sequencePath, "utf8"));
    const sequence = backAfterMs ? sample : { ...sample, markers: [{ ...sample.markers[0], keys: [] }] };
    const sequenceFile = backAfterMs ? sequencePath : smallStillsSequence(sequence, "one-marker-small-stills.json");
    try {
      await post(`${baseUrl}/upload-sink/script`, { status, times: 100000 });
      let syncingAt;
      let stoppingAt;
      const startedAt = Date.now();
      const back = backAfterMs ? setTimeout(() => post(`${baseUrl}/upload-sink/reset`, {}).catch((error) => problems.push(`${name}: ${error}`)), backAfterMs) : null;
      const run = await runHost(["--api-url", baseUrl, "--sequence", sequenceFile, "--command-wait", "0"], backAfterMs ? env : { ...env, ...ridingOut }, (line) => {
        syncingAt ??= line.startsWith("Syncing ") ? Date.now() : undefined;
        stoppingAt ??= line.startsWith("Stopping: ") ? Date.now() : undefined;
        return "";
      });
      clearTimeout(back);
      const seconds = (Date.now() - startedAt) / 1000;
      const calls = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((entry) => entry.method === call.uploads);
      const jobs = sequence.markers.reduce((count, marker) => count + 1 + (marker.keys ?? []).length, 0);
      expect(calls.length <= jobs * attemptsWithin(seconds),
        `${name}: the service got ${calls.length} CreateUploads in ${seconds.toFixed(1)} s, more than the store's backoff allows at ${jobs} an attempt (${jobs * attemptsWithin(seconds)}):${report(run)}`);
      const resources = Object.values((await state(baseUrl)).resources ?? {});
      const uploading = resources.filter((resource) => resource.status === "uploading").length;
      expect(uploading === 0, `${name}: the dev service holds ${uploading} resource(s) still uploading:${report(run)}`);
      if (!backAfterMs) {
        const verdict = new RegExp(String.raw`^FAILED: \d+ marker\(s\) did not sync: .+ \(\d+ pictures? did not upload: the upload store is unreachable, Upload PUT failed \(${status}\)\)$`);
        expect(run.code === 1 && verdict.test(last(run)), `${name}: the run fails naming the store's answer, ${verdict} (${run.code ?? run.signal}):${report(run)}`);
        const syncSeconds = syncingAt && stoppingAt ? (stoppingAt - syncingAt) / 1000 : NaN;
        expect(syncSeconds >= 2 * rideOutStepSeconds - storeAwayEndSlackSeconds.before && syncSeconds <= 2 * rideOutStepSeconds + storeAwayEndSlackSeconds.after,
          `${name}: the marker sync ended ${syncSeconds.toFixed(1)} s after it began, not at its limit of ${2 * rideOutStepSeconds} s:${report(run)}`);
        return;
      }
      expect(run.code === 0 && last(run).startsWith("Done: "), `${name}: the run is done (${run.code ?? run.signal}):${report(run)}`);
      const projects = await hostProjects(baseUrl);
      expect(projects.length === 1, `${name}: the dev service holds ${projects.length} project(s) the host made, not one:${report(run)}`);
      const bound = Object.values((await state(baseUrl)).sync?.scenes ?? {}).map((scene) => scene.binding?.markerId?.toUpperCase()).sort();
      const markers = sequence.markers.map((marker) => marker.id.toUpperCase()).sort();
      expect(JSON.stringify(bound) === JSON.stringify(markers), `${name}: the project's scenes are bound to ${bound.join(", ")}, not once to each marker (${markers.join(", ")}):${report(run)}`);
    } finally {
      await stack.stop();
    }
  };
  const storeCases = [...[502, 503, 504].map((status) => ({ status })), { status: 503, backAfterMs: 12000 }];

  // The upload store away while the service answers, the sync ended by what it does not ride out: every PUT answered 503
  // and the job's own --timeout, or a store front that takes every PUT and never answers it, each PUT waiting out the
  // HTTP module's 30 s activity timeout. Whatever ends the step, the verdict names what the sync waits on at the store, as
  // the sync service concluded it (the store unreachable with its last answer, or how long a PUT has had no answer), and
  // so does every progress line of the sync from the first that can; nothing is left uploading.
  // The silent store's run has the steps' limits at 10 s in every build: the sync's (twice as long, counted from the
  // step's start) must come once the first PUT has had no answer for the 5 s after which the sync service names it, and
  // before the activity timeout ends that PUT (its attempt would then end, the store unreachable), and neither of those
  // stretches. What places the first PUT against the step's start is work, the link's own attempt's first still and
  // CreateUploads after the link, the announce and the lease before the step; in small stills it takes moments in any
  // build, and the limit holds for a first PUT from 10 s before the step's start to 15 s after it.
  const silentStepSeconds = 10;
  const storeNamed = async ({ name, sink, args, stepEnv, verdict, said }) => {
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    try {
      await post(`${baseUrl}/upload-sink/script`, { times: 100000, ...sink });
      const run = await runHost(["--api-url", baseUrl, "--sequence", smallStillsSequence(), "--command-wait", "0", ...args], { ...env, ...stepEnv });
      expect(run.code === 1 && verdict.test(last(run)), `${name}: the run fails naming what the sync waits on at the store, ${verdict} (${run.code ?? run.signal}):${report(run)}`);
      const progress = run.out.filter((line) => line.startsWith("  ... waiting for the marker sync ("));
      const first = progress.findIndex((line) => said.test(line));
      expect(first >= 0 && progress.slice(first).every((line) => said.test(line)),
        `${name}: the sync's progress lines do not all name what it waits on at the store (${said}) from the first that does:${report(run)}`);
      const uploading = Object.values((await state(baseUrl)).resources ?? {}).filter((resource) => resource.status === "uploading").length;
      expect(uploading === 0, `${name}: the dev service holds ${uploading} resource(s) still uploading:${report(run)}`);
    } finally {
      await stack.stop();
    }
  };
  const storeNamedCases = [
    { name: `every PUT answered 503, the run ended by --timeout ${workSeconds(20)}`, sink: { status: 503 }, args: ["--timeout", String(workSeconds(20))], stepEnv: {},
      verdict: new RegExp(String.raw`^FAILED: the job did not finish within ${workSeconds(20)} s, still waiting for the marker sync \(the upload store is unreachable, Upload PUT failed \(503\)\)$`),
      said: /^ {2}\.\.\. waiting for the marker sync \(\d+ s; the upload store is unreachable, Upload PUT failed \(503\)\)$/ },
    { name: "a store front that takes every PUT and never answers", sink: { status: 200, delayMs: 600000 }, args: [],
      stepEnv: { ZIZEVA_HOST_TEST_STEP_SECONDS: String(silentStepSeconds) },
      verdict: new RegExp(String.raw`^FAILED: nothing moved for ${2 * silentStepSeconds} s waiting for the marker sync \(an upload PUT has had no answer for \d+ s\)$`),
      said: /^ {2}\.\.\. waiting for the marker sync \(\d+ s; an upload PUT has had no answer for \d+ s\)$/ },
  ];

  // Three hosts cut at one instant while each waits for host commands do not try their realtime line again at one
  // instant: each draws its reconnect jitter from a seed of its own, the wait after each failed attempt (0.5 to 1.5 s)
  // too. Each front sees its own host's attempts. Hosts seeded alike come back within milliseconds of one another after
  // every cut; seeded apart, they seldom come back that close together once, and next to never twice. The second cut
  // comes as soon as all three are back, so it may take a connection before the service answered its connect, whose own
  // backoff goes on counting from the first cut's attempts (seconds long): the host's drawn waits keep such hosts apart
  // as well. Once each host's connection is back after the second cut, a command to each ends its wait when served (after
  // the serving step's quiet time, shortened by the tests' control), rather than the rest of the wait.
  const apart = async () => {
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const fronts = await Promise.all([0, 1, 2].map(() => startFront(stack.port, {})));
    try {
      let serving = 0;
      let allServing;
      const inTheWait = new Promise((resolve) => { allServing = resolve; });
      // Each host's project and editor session, and when its report last said its connection is back, or lost.
      const hosts = fronts.map(() => ({ project: "", session: "", backSaidAt: 0, lostSaidAt: 0 }));
      const runs = fronts.map((front, index) => runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--command-wait", String(workSeconds(14))],
        { ...env, ZIZEVA_HOST_TEST_COMMAND_QUIET_SECONDS: "1" }, (line) => {
          const host = hosts[index];
          host.project ||= /^Project created: ".*" \((.+)\)$/.exec(line)?.[1] ?? "";
          host.session ||= /^Host session (\S+) announced; /.exec(line)?.[1] ?? "";
          host.backSaidAt = realtimeBack.test(line) ? Date.now() : host.backSaidAt;
          host.lostSaidAt = realtimeLost.test(line) ? Date.now() : host.lostSaidAt;
          if (line === "Host commands:" && ++serving === fronts.length) {
            allServing();
          }
          return "";
        }));
      const ended = Promise.all(runs);
      await Promise.race([inTheWait, ended]);
      // Each cut lasts 3 s; when each host's first realtime connection after it came through, in ms after the cut.
      const cutMs = 3000;
      const backs = [];
      let lastCutAt = 0;
      for (let cuts = 0; cuts < 2 && serving === fronts.length; ++cuts) {
        const cutAt = Date.now();
        lastCutAt = cutAt;
        for (const front of fronts) {
          front.cut(cutMs);
        }
        const backAt = () => fronts.map((front) => front.upgrades.find((at) => at >= cutAt + cutMs));
        while (backAt().includes(undefined) && Date.now() - cutAt < cutMs + workSeconds(8) * 1000) {
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        backs.push(backAt().map((at) => (at === undefined ? undefined : at - cutAt)));
      }
      const isBack = (host) => host.backSaidAt > lastCutAt && host.backSaidAt > host.lostSaidAt;
      const backSince = Date.now();
      while (backs.length === 2 && !hosts.every(isBack) && Date.now() - backSince < workSeconds(8) * 1000) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      if (backs.length === 2 && hosts.every(isBack)) {
        const marker = JSON.parse(fs.readFileSync(sequencePath, "utf8")).markers[0].id;
        await Promise.all(hosts.map(({ project, session }, index) => post(`http://127.0.0.1:${stack.port}/__dev/host-command`, {
          to: "project",
          command: { command_id: `cmd-after-the-cuts-${index}`, host: "unreal", project_id: project, session_id: session, name: "sequence.seek", args: { marker_id: marker } },
        })));
      }
      const done = await ended;
      for (const run of done) {
        expect(run.code === 0 && last(run).startsWith("Done: "), `three hosts cut at once: each run is done (${run.code ?? run.signal}):${report(run)}`);
      }
      const spreads = backs.map((back) => (back.includes(undefined) ? -1 : Math.max(...back) - Math.min(...back)));
      expect(spreads.length === 2 && spreads.some((spread) => spread >= 50),
        `three hosts cut at once tried their realtime line again at one instant after each cut (${backs.map((back) => back.map((at) => (at === undefined ? "never" : `${at} ms`)).join(", ")).join("; ")} after it)`);
    } finally {
      for (const front of fronts) {
        await front.stop();
      }
      await stack.stop();
    }
  };

  // The cases of the group asked for (of every group with none), a few runs at a time: each is a host and a dev service
  // of its own; most of them wait out a break.
  let group;
  const queue = [];
  for (const item of cases) {
    if (typeof item === "string") {
      group = item;
    } else if (!cutGroups.includes(group)) {
      problems.push(`${item.name}: the case is in no group of the cut mode (${group}), so no test runs it`);
    } else if (cutGroup === undefined || cutGroup === group) {
      queue.push(item);
    }
  }
  const asked = (name) => cutGroup === undefined || cutGroup === name;
  const worker = async () => {
    while (queue.length > 0) {
      await runCase(queue.shift());
    }
  };
  await Promise.all([...(asked("away") ? [deadService(), restartedService(/^Linked /, "link"), restartedService(/^Syncing /, "marker sync", /^FAILED: the service no longer holds the project or a scene of its link, so no marker counts as synced \(/,
      "zizeva.unreal.v1.SequencerSyncService/SyncMarkers"),
      ...storeCases.map(storeAway),
      ...storeNamedCases.map(storeNamed)] : []),
    ...(asked("apart") ? [apart()] : []), ...Array.from({ length: 6 }, worker)]);
}

async function checkKept() {
  const env = { ZIZEVA_API_KEY: apiKey };
  const finalizeUploads = "zizeva.resources.v1.ResourcesService/FinalizeUploads";
  const deleteResource = "zizeva.resources.v1.ResourcesService/DeleteResource";
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const projectOf = (run) => run.out.map((line) => /^Project \w+: ".*" \((\S+)\)$/.exec(line)?.[1]).find((id) => id) ?? "";
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Deleting stored bytes is not instant on a real store: each deletion takes the dev service this long.
  const deleteHoldMs = 300;

  const withinARun = async () => {
    const name = "a 1 s break as the first FinalizeUploads is answered, deletions taking 300 ms";
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const front = await startFront(stack.port, {});
    try {
      await post(`${baseUrl}/__dev/script`, { method: deleteResource, holdMs: deleteHoldMs, times: 1000 });
      let broke = false;
      front.cutAtAnswer(finalizeUploads, 1000, () => { broke = true; });
      const run = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--command-wait", "0"], env);
      expect(broke, `${name}: the break never came (the check needs it):${report(run)}`);
      expect(run.code === 0 && last(run).startsWith("Done: "), `${name}: the run is not done (${run.code ?? run.signal}):${report(run)}`);
      // Deletions sent late would land now.
      await pause(2000 + deleteHoldMs);
      const { refs, missing } = await sceneReferences(baseUrl, projectOf(run));
      expect(refs.length > 0, `${name}: the run's project has no scene references (the check needs them):${report(run)}`);
      expect(missing.length === 0, `${name}: ${missing.length} of the run's ${refs.length} scene references name resources the service does not hold (${missing.join(", ")}):${report(run)}`);
    } finally {
      await front.stop();
      await stack.stop();
    }
  };

  const acrossRuns = async () => {
    const name = "a stop during a break that took the first FinalizeUploads' answer and outlasts the exit";
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const front = await startFront(stack.port, {});
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-kept-"));
    const editedDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-kept-edited-"));
    const recordPath = path.join(stateDir, "host-run.json");
    const said = /; (\d+) of its uploads kept \(the service finished (it|them), and may have handed (it|them) to another upload of the same picture\)$/;
    try {
      let first = null;
      let broke = false;
      const breakMs = 1000 + pastTheExitSeconds * 1000 + 2000;
      front.cutAtAnswer(finalizeUploads, breakMs, () => {
        broke = true;
        setTimeout(() => first.kill("SIGINT"), 1000);
      });
      first = runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"], env);
      const stopped = await first;
      expect(broke, `${name}: the break never came (the check needs it):${report(stopped)}`);
      expect(stopped.code === 130 && last(stopped) === "FAILED: stopped by SIGINT", `${name}: the run exits 130 saying it was stopped (${stopped.code ?? stopped.signal}):${report(stopped)}`);
      const listed = fs.existsSync(recordPath) ? (JSON.parse(fs.readFileSync(recordPath, "utf8")).runs ?? []).flatMap((run) => run.resources ?? []) : [];
      const resourcesNow = (await (await fetch(`${baseUrl}/__dev/state`)).json()).resources ?? {};
      const finished = listed.filter((id) => resourcesNow[id]?.status === "ready");
      expect(finished.length > 0, `${name}: the record lists no upload the service finished (the check needs some; it lists ${listed.join(", ") || "none"}):${report(stopped)}`);

      // The same sequence synced into a project of its own: the service answers its uploads with those finished resources.
      const other = await runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], env);
      const otherProject = projectOf(other);
      expect(other.code === 0 && last(other).startsWith("Done: "), `${name}: the second project's run is not done (${other.code ?? other.signal}):${report(other)}`);
      const before = await sceneReferences(baseUrl, otherProject);
      const shared = before.refs.filter((id) => finished.includes(id));
      expect(shared.length > 0, `${name}: the second project uses none of the first run's finished uploads (the check needs some):${report(other)}`);
      expect(before.missing.length === 0, `${name}: the second project's run left references to resources the service does not hold (${before.missing.join(", ")}):${report(other)}`);
      // A copy of the first run's record, edited to list one of the second project's own resources.
      const own = before.refs.find((id) => !listed.includes(id));
      if (fs.existsSync(recordPath) && own) {
        const record = JSON.parse(fs.readFileSync(recordPath, "utf8"));
        for (const run of record.runs ?? []) {
          run.resources = [own];
        }
        fs.writeFileSync(path.join(editedDir, "host-run.json"), JSON.stringify(record));
      }
      // The record says until when a finalisation of each upload may still land, which finishes it: the next run deletes
      // none of them before that. The next runs come as if that time had passed.
      if (fs.existsSync(recordPath)) {
        const record = JSON.parse(fs.readFileSync(recordPath, "utf8"));
        const untils = (record.runs ?? []).flatMap((run) => Object.values(run.may_finish_until ?? {}));
        expect(untils.length > 0 && untils.every((until) => Date.parse(until) > Date.now()),
          `${name}: the record does not say until when the finalisations of the uploads it lists may land: ${JSON.stringify(record)}`);
        for (const run of record.runs ?? []) {
          run.may_finish_until = Object.fromEntries(Object.keys(run.may_finish_until ?? {}).map((id) => [id, new Date(Date.now() - 1000).toISOString()]));
        }
        fs.writeFileSync(recordPath, JSON.stringify(record));
      }

      for (const [dir, what, keeps] of [[stateDir, "the next run with the first run's state folder", finished.length], [editedDir, "a run with a record that lists a resource in use", 1]]) {
        // At the URL the first run used: a run clears only what runs of its own service left.
        const next = await runHost(["--api-url", `http://127.0.0.1:${front.port}`, "--sequence", sequencePath, "--state-dir", dir, "--command-wait", "0"], env);
        const line = next.out.find((text) => said.test(text));
        expect(next.code === 0 && last(next).startsWith("Done: "), `${name}: ${what} is not done (${next.code ?? next.signal}):${report(next)}`);
        expect(line !== undefined && Number(said.exec(line)[1]) === keeps, `${name}: ${what} does not say it kept the ${keeps} finished upload(s) it found:${report(next)}`);
        await pause(deleteHoldMs + 500);
        const after = await sceneReferences(baseUrl, otherProject);
        expect(after.missing.length === 0, `${name}: after ${what}, ${after.missing.length} of the second project's ${after.refs.length} scene references name resources the service does not hold (${after.missing.join(", ")}):${report(next)}`);
        expect(!fs.existsSync(path.join(dir, "host-run.json")), `${name}: ${what} left its record in place`);
      }
    } finally {
      await front.stop();
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
      fs.rmSync(editedDir, { recursive: true, force: true });
    }
  };
  // A finalisation the service holds past the plugin's 30 s for it and then carries out, while deletions take it seconds
  // and the sync's CreateUploads are answered late: the sync's retry finalises the uploads again (the service finishes
  // them, or answers with what the held finalisation finished), and no deletion goes while that finalisation may still
  // land: every scene refers to a resource the service holds finished.
  const heldPastItsDeadline = async () => {
    const name = "the first FinalizeUploads held 31 s and carried out, deletions taking 3 s, CreateUploads answered 3 s late";
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    try {
      await post(`${baseUrl}/__dev/script`, { method: finalizeUploads, holdMs: 31000 });
      await post(`${baseUrl}/__dev/script`, { method: deleteResource, holdMs: 3000, times: 1000 });
      await post(`${baseUrl}/__dev/script`, { method: "zizeva.resources.v1.ResourcesService/CreateUploads", answerDelayMs: 3000, times: 1000 });
      const run = await runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], env, () => "", { killAfter: workSeconds(150) });
      expect(run.code === 0 && last(run).startsWith("Done: "), `${name}: the run is not done (${run.code ?? run.signal}):${report(run)}`);
      const calls = await (await fetch(`${baseUrl}/__dev/calls`)).json();
      const finalizes = calls.filter((call) => call.method === finalizeUploads);
      const held = finalizes[0]?.request?.resourceIds ?? [];
      expect(finalizes.slice(1).some((call) => (call.request?.resourceIds ?? []).some((id) => held.includes(id))),
        `${name}: the run's retry never finalised again what its held finalisation may finish (the check needs it to):${report(run)}`);
      // Deletions sent late would land now.
      await pause(4000);
      const { refs, missing } = await sceneReferences(baseUrl, projectOf(run));
      expect(refs.length > 0, `${name}: the run's project has no scene references (the check needs them):${report(run)}`);
      expect(missing.length === 0, `${name}: ${missing.length} of the run's ${refs.length} scene references name resources the service does not hold finished (${missing.join(", ")}):${report(run)}`);
    } finally {
      await stack.stop();
    }
  };

  // Two projects syncing the same pictures: the first run is stopped a second after its first FinalizeUploads arrives,
  // which the service holds 4 s and then carries out, and its deletions take the service 9 s; the second run syncs the
  // same sequence into a project of its own 5 s later, and is answered with the resources the held finalisation finished.
  // The stopped run deletes none of what that finalisation may still finish: no reference of the second project's is
  // left pointing at nothing once the deletions are done.
  const twoProjects = async () => {
    const name = "a run stopped as its first FinalizeUploads is held 4 s, deletions taking 9 s, a second project synced 5 s later";
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    try {
      await post(`${baseUrl}/__dev/script`, { method: finalizeUploads, holdMs: 4000 });
      await post(`${baseUrl}/__dev/script`, { method: deleteResource, holdMs: 9000, times: 1000 });
      let ended = false;
      const first = runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], env);
      first.then(() => { ended = true; });
      expect(await callArrived(baseUrl, finalizeUploads, () => ended, workSeconds(60)), `${name}: the first run sent no FinalizeUploads (the check needs it)`);
      await pause(1000);
      first.kill("SIGINT");
      await pause(4000);
      const second = await runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", "0"], env);
      const stopped = await first;
      expect(stopped.code === 130, `${name}: the first run exits 130 (${stopped.code ?? stopped.signal}):${report(stopped)}`);
      expect(second.code === 0 && last(second).startsWith("Done: "), `${name}: the second run is not done (${second.code ?? second.signal}):${report(second)}`);
      // Deletions sent late land now.
      await pause(10000);
      const { refs, missing } = await sceneReferences(baseUrl, projectOf(second));
      expect(refs.length > 0, `${name}: the second project has no scene references (the check needs them):${report(second)}`);
      expect(missing.length === 0, `${name}: ${missing.length} of the second project's ${refs.length} scene references name resources the service does not hold finished (${missing.join(", ")}):${report(stopped)}${report(second)}`);
    } finally {
      await stack.stop();
    }
  };
  await Promise.all([withinARun(), acrossRuns(), heldPastItsDeadline(), twoProjects()]);
}

// A host command's result the service is too busy for (its own resource_exhausted or unavailable) for 1 and 4 s, from the
// first report of it: the command router sends it again, and the serving step waits for it rather than end once its quiet
// time is up; the service holds the one result, and the run is done.
async function checkBusyCommandResults() {
  const reportMethod = "zizeva.hosts.v1.HostCommandService/ReportCommandResult";
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  await Promise.all([["resource_exhausted", 1000], ["unavailable", 4000]].map(async ([code, spell]) => {
    const name = `a command's result met by ${code} for ${spell / 1000} s`;
    const commandId = `cmd-busy-${code}`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    try {
      const lines = followedReport();
      const running = runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--command-wait", String(workSeconds(60))],
        { ZIZEVA_API_KEY: apiKey, ZIZEVA_HOST_TEST_COMMAND_QUIET_SECONDS: "1" }, lines.onLine, { killAfter: workSeconds(150) });
      let sent = false;
      if (await lineOf(lines, running, (line) => line === "Host commands:")) {
        await post(`${baseUrl}/__dev/script`, { method: reportMethod, fail: { code, message: "shedding" }, forMs: spell });
        await sendHostCommand(baseUrl, commandId);
        sent = true;
      }
      const run = await running;
      expect(sent, `${name}: the run never reached its serving step (the check needs it):${report(run)}`);
      expect(run.code === 0 && last(run).startsWith("Done: "), `${name}: the run is not done (${run.code ?? run.signal}):${report(run)}`);
      const calls = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((call) => call.method === reportMethod);
      expect(calls.length >= 2, `${name}: the result was sent ${calls.length} time(s), not again after the service's answer that it was busy:${report(run)}`);
      const held = (await (await fetch(`${baseUrl}/__dev/state`)).json()).hosts?.results?.[commandId];
      expect(held?.ok === true && held.reports === 1, `${name}: the service holds ${held ? `${held.reports} report(s), ok ${held.ok}` : "no result"} for the command:${report(run)}`);
    } finally {
      await stack.stop();
    }
  }));
}

// The lease's release goes again while the service is too busy for it. One the service carried out without its word (an
// unknown error after it released the lease) and was then too busy for until the exit ended it may have been done, and
// was: the report and the editor's log say it is unconfirmed and name that answer, not the busy one of a later send, and
// the record keeps the run for the next one. Judged by the run's words and the service's record.
async function checkBusyLeaseRelease() {
  const release = "zizeva.unreal.v1.SequencerSyncService/ReleaseSequence";
  const report = (run) => `\n  ${run.out.join("\n  ")}\n  ${run.err}`;
  const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
  const baseUrl = `http://127.0.0.1:${stack.port}`;
  const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-busy-lease-"));
  try {
    await post(`${baseUrl}/__dev/script`, { method: release, failAfter: true, fail: { code: "unknown", message: "scripted unknown" } });
    await post(`${baseUrl}/__dev/script`, { method: release, queue: true, times: 1000, fail: { code: "resource_exhausted", message: "shedding" } });
    const run = await runHost(["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"], { ZIZEVA_API_KEY: apiKey }, () => "",
      { killAfter: workSeconds(150) });
    const name = "the lease's release carried out without the service's word, then too busy for it";
    const said = "lease unconfirmed (sent; its answer, [rpc:unknown] scripted unknown, does not say whether it was done";
    expect(run.code === 0 && last(run).startsWith("Done: ") && last(run).includes(said), `${name}: the verdict does not say "${said}":${report(run)}`);
    expect(run.err.includes(`${said})`), `${name}: the editor's log does not say "${said})":${report(run)}`);
    const sends = (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((call) => call.method === release).length;
    expect(sends >= 2, `${name}: the release was sent ${sends} time(s), not again after its unknown answer:${report(run)}`);
    const leases = await leftovers(baseUrl);
    expect(!leases.some((item) => item.startsWith("lease ")), `${name}: the service still holds ${leases.join(", ")}`);
    expect(fs.existsSync(path.join(stateDir, "host-run.json")), `${name}: the record does not keep the run for the next one`);
  } finally {
    await stack.stop();
    fs.rmSync(stateDir, { recursive: true, force: true });
  }
}

// The sync's uploads the service is too busy for (CreateUploads, or FinalizeUploads after the store took the PUTs) for
// 30 s while it answers every SyncMarkers: each attempt after the first two waits out the sync's backoff, 2 s, then 4, 8
// and 16 (the first may go at once, as the step's own ask for a sync comes after the link's attempt), however the
// attempt's answered send and the host's resend a second after each busy answer meet it; and what each attempt captured
// goes up again as it was, so that no pass of the sequence is captured twice; while the sync waits out that backoff, its
// progress lines say that the service is too busy for the uploads. The run is done once the spell is over.
// Judged by the dev service's record of the calls and the run's report.
async function checkBusyUploads() {
  const sync = "zizeva.unreal.v1.SequencerSyncService/SyncMarkers";
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const spell = 30000;
  await Promise.all(["CreateUploads", "FinalizeUploads"].map(async (call) => {
    const method = `zizeva.resources.v1.ResourcesService/${call}`;
    const name = `${call} answered resource_exhausted for ${spell / 1000} s`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    try {
      await post(`${baseUrl}/__dev/script`, { method, fail: { code: "resource_exhausted", message: "shedding" }, forMs: spell });
      const run = await runHost(["--api-url", baseUrl, "--sequence", smallStillsSequence(), "--command-wait", "0"], { ZIZEVA_API_KEY: apiKey }, () => "",
        { killAfter: workSeconds(150) });
      expect(run.code === 0 && last(run).startsWith("Done: "), `${name}: the run is not done (${run.code ?? run.signal}):${report(run)}`);
      const calls = await (await fetch(`${baseUrl}/__dev/calls`)).json();
      const busyAt = calls.filter((entry) => entry.method === method).map((entry) => Date.parse(entry.at));
      expect(busyAt.length > 0, `${name}: the run made no ${call}:${report(run)}`);
      // Every attempt begins with its timing send; while the spell lasts no upload goes through, so no attempt sends more.
      const spellEnds = Math.min(...busyAt) + spell;
      const attempts = calls.filter((entry) => entry.method === sync).map((entry) => Date.parse(entry.at)).filter((at) => at < spellEnds).sort((a, b) => a - b);
      const gaps = attempts.slice(1).map((at, index) => (at - attempts[index]) / 1000);
      expect(gaps.length >= 3, `${name}: ${attempts.length} sync attempt(s) in the spell, too few to show the backoff:${report(run)}`);
      gaps.forEach((gap, index) => {
        const wait = Math.min(2 ** index, 30);
        expect(index === 0 || gap >= wait - 0.1, `${name}: sync attempt ${index + 2} came ${gap.toFixed(1)} s after the one before, not after the backoff's ${wait} s (attempts ${gaps.map((each) => each.toFixed(1)).join(", ")} s apart)`);
      });
      const busyWait = new RegExp(String.raw`^ {2}\.\.\. waiting for the marker sync \(\d+ s; Zizeva is too busy: ${call} answered \[rpc:resource_exhausted\] shedding\)$`);
      expect(run.out.some((line) => busyWait.test(line)), `${name}: no progress line says the service is too busy for the uploads (${busyWait}):${report(run)}`);
      const captured = run.out.map((line) => /^ {2}(still|key) captured: ("[^"]*" at tick \d+, [a-z_]+),/.exec(line)).filter(Boolean).map((match) => `${match[1]} ${match[2]}`);
      const twice = captured.filter((pass, index) => captured.indexOf(pass) !== index);
      expect(captured.length > 0 && twice.length === 0, `${name}: ${captured.length} pass captures, ${twice.length} of a pass captured before (${[...new Set(twice)].slice(0, 3).join("; ")})`);
    } finally {
      await stack.stop();
    }
  }));
}

// The service too busy (its own resource_exhausted) for a spell of 1, 4 and 30 s, for each caller: a release, the
// announces, the sync, the upload store (its 429), the host's own steps, its clean-up of an earlier run, and the sign-off's
// clears. Busy is no refusal: each caller rides it out on its own schedule within its step's limit (a host step sends
// again a second later, one request each time), and what is still not done when its time is up is said and kept, as one
// without an answer is, for the next run with the state folder to finish. No run fails for a spell within its limits,
// and nothing is left on the service once the next run is done. busy:GROUP runs one caller's cases.
async function checkBusy(group) {
  if (group === "results" || group === undefined) {
    await checkBusyCommandResults();
    if (group === "results") {
      return;
    }
  }
  if (group === "uploads" || group === undefined) {
    await checkBusyUploads();
    if (group === "uploads") {
      return;
    }
  }
  if (group === "signoff" || group === undefined) {
    await checkBusyLeaseRelease();
  }
  const env = { ZIZEVA_API_KEY: apiKey };
  const report = (run) => `\n  ${run.out.join("\n  ")}`;
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const busy = (method, forMs, extra = {}) => ({ method, fail: { code: "resource_exhausted", message: "shedding" }, forMs, ...extra });
  const method = {
    delete: "zizeva.resources.v1.ResourcesService/DeleteResource",
    lookup: "zizeva.resources.v1.ResourcesService/GetResource",
    presence: "zizeva.projects.v1.PresenceService/UpdatePresence",
    hostSession: "zizeva.hosts.v1.HostCommandService/UpdateHostSession",
    sync: "zizeva.unreal.v1.SequencerSyncService/SyncMarkers",
    user: "zizeva.users.v1.UsersService/GetMe",
    signIn: "zizeva.auth.v1.AuthService/ExchangeApiKey",
    token: "zizeva.auth.v1.AuthService/RealtimeToken",
    link: "zizeva.unreal.v1.SequencerSyncService/LinkProject",
    view: "zizeva.unreal.v1.SequencerSyncService/GetLinkState",
    claim: "zizeva.unreal.v1.SequencerSyncService/ClaimSequence",
    clearHost: "zizeva.hosts.v1.HostCommandService/ClearHostSession",
    clearPresence: "zizeva.projects.v1.PresenceService/ClearPresence",
  };
  const unfinished = async (baseUrl) => Object.entries((await (await fetch(`${baseUrl}/__dev/state`)).json()).resources ?? {})
    .filter(([, resource]) => resource.status === "uploading" || resource.status === "uploaded").map(([id]) => id);
  const callsOf = async (baseUrl, wanted) => (await (await fetch(`${baseUrl}/__dev/calls`)).json()).filter((call) => call.method === wanted);
  // A record listing a run whose host has ended, with resources the service does not hold.
  const earlierRun = (stateDir, baseUrl) => recordEndedRun(stateDir, baseUrl, { session_id: "earlier-busy-run", resources: ["res_gone_1", "res_gone_2", "res_gone_3"] });
  const callers = {
    // A PUT the store's front answers 504: its resource is released, and each DeleteResource meets the spell.
    release: { script: (spell) => [busy(method.delete, spell)], sink: { status: 504, times: 1 },
      said: /(, \d+ uploads? not released \(the service was too busy for (its|their) release; the next run releases [^)]*\))?/ },
    announce: { script: (spell) => [busy(method.presence, spell), busy(method.hostSession, spell)] },
    // The sync step's words say that the service is too busy while SyncMarkers is answered so.
    sync: { script: (spell) => [busy(method.sync, spell)],
      waiting: /^ {2}\.\.\. waiting for the marker sync \(\d+ s; Zizeva is too busy: SyncMarkers answered \[rpc:resource_exhausted\] shedding\)$/ },
    store: { sink: (spell) => ({ status: 429, forMs: spell }) },
    user: { script: (spell) => [busy(method.user, spell)], oncePerSecond: method.user },
    token: { script: (spell) => [busy(method.token, spell)] },
    link: { script: (spell) => [busy(method.link, spell)] },
    // The sync service reads the link state too, beside the job's read: the calls are not counted.
    view: { script: (spell) => [busy(method.view, spell)] },
    // The lease step waits 15 s: a longer spell leaves the sync to go on without the lease, as after any answer of the
    // service's own, and the lease claims again on its cadence.
    claim: { script: (spell) => [busy(method.claim, spell)], lease: /^(Edit lease held by this session|Edit lease not held \([^;()]+; no ClaimSequence got through within 15 s \(last answer: \[rpc:resource_exhausted\] shedding\)\); syncing as far as the service allows)$/ },
    // An earlier run's clears and the lookups of its uploads meet the spell: each is sent again a second later.
    cleanup: { earlier: true, script: (spell) => [busy(method.clearHost, spell), busy(method.lookup, spell)], oncePerSecond: method.lookup, perCall: 3,
      waiting: /^ {2}\.\.\. waiting for the clean-up of earlier runs \(\d+ s; Zizeva is too busy: (ClearHostSession|GetResource) answered \[rpc:resource_exhausted\] shedding\)$/ },
    // The sign-in's retry says that the service is too busy, not that it is unreachable.
    signin: { script: (spell) => [busy(method.signIn, spell)],
      retry: "  sign-in: Zizeva is too busy \u2014 retrying (last answer: [rpc:resource_exhausted] shedding)" },
    // The sign-off's clear of the presence meets the spell: it goes again within the exit's 2 s on the ride-out's schedule
    // (a second after the busy answer), and one the service is still too busy for is not done, said so and kept. A spell of
    // a second may be over by that send.
    signoff: { script: (spell) => [busy(method.clearPresence, spell)],
      said: (spell) => spell <= 1000
        ? /presence (cleared|not cleared \(the service was too busy for it: \[rpc:resource_exhausted\] shedding; the next run clears it if it is still there\))/
        : /presence not cleared \(the service was too busy for it: \[rpc:resource_exhausted\] shedding; the next run clears it if it is still there\)/ },
  };
  const groups = { release: ["release"], announce: ["announce"], sync: ["sync", "store"], steps: ["signin", "user", "token", "link", "view", "claim"], cleanup: ["cleanup"], signoff: ["signoff"] };
  const spells = [1000, 4000, 30000];
  const cases = (group === undefined ? Object.values(groups).flat() : groups[group]).flatMap((caller) => spells.map((spell) => ({ caller, spell })));
  const runCase = async ({ caller, spell }) => {
    const item = callers[caller];
    const name = `${caller}: the service too busy for ${spell / 1000} s`;
    const stack = await startPeer("dev-stack.mjs", [descriptorSet], { ZIZEVA_DEV_SERVICE_API_KEY: apiKey });
    const baseUrl = `http://127.0.0.1:${stack.port}`;
    const stateDir = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-host-busy-"));
    const args = ["--api-url", baseUrl, "--sequence", sequencePath, "--state-dir", stateDir, "--command-wait", "0"];
    try {
      if (item.earlier) {
        await earlierRun(stateDir, baseUrl);
      }
      for (const script of item.script?.(spell) ?? []) {
        await post(`${baseUrl}/__dev/script`, script);
      }
      if (item.sink) {
        await post(`${baseUrl}/upload-sink/script`, typeof item.sink === "function" ? item.sink(spell) : item.sink);
      }
      const run = await runHost(args, env, () => "", { killAfter: workSeconds(150) });
      const signedOff = last(run);
      expect(run.code === 0 && signedOff.startsWith("Done: "), `${name}: the run is not done (${run.code ?? run.signal}):${report(run)}`);
      if (item.said) {
        const said = typeof item.said === "function" ? item.said(spell) : item.said;
        expect(said.test(signedOff), `${name}: the verdict does not say ${said}:${report(run)}`);
      }
      if (item.lease) {
        expect(run.out.some((line) => item.lease.test(line)), `${name}: the lease step says neither that it holds the lease nor why not:${report(run)}`);
      }
      if (item.retry) {
        expect(run.out.includes(item.retry), `${name}: the step's retry does not say "${item.retry}":${report(run)}`);
      }
      // A wait that lasts past its first progress line says what the service answered meanwhile.
      if (item.waiting && spell >= 30000) {
        expect(run.out.some((line) => item.waiting.test(line)), `${name}: no line of the wait says that the service is too busy (${item.waiting}):${report(run)}`);
      }
      if (item.oncePerSecond) {
        // One request for each of the step's sends, a second apart: never a burst of the client's own retries within one.
        const at = (await callsOf(baseUrl, item.oncePerSecond)).map((call) => Date.parse(call.at));
        const sends = Math.ceil(spell / 1000) + 1;
        expect(at.length <= (sends + 1) * (item.perCall ?? 1), `${name}: ${at.length} ${item.oncePerSecond} for a ${spell / 1000} s spell, more than one a second:${report(run)}`);
      }
      if (item.earlier) {
        expect(run.out.some((line) => /^Made sure no host session of an earlier run \(session earlier-busy-run\) is left on the service; 3 of its uploads released$/.test(line))
          || (spell > 30000 && run.out.some((line) => /^What an earlier run \(session earlier-busy-run\) may have left is not known to be cleared: /.test(line))),
          `${name}: the clean-up did not ride the spell out:${report(run)}`);
      }
      // The spell over, the next run with the state folder finishes what this one kept.
      await pause(Math.max(0, spell - (Date.now() - run.startedAt)) + 500);
      if (fs.existsSync(path.join(stateDir, "host-run.json"))) {
        const next = await runHost(args, env);
        expect(next.code === 0 && last(next).startsWith("Done: "), `${name}: the next run is not done (${next.code ?? next.signal}):${report(next)}`);
      }
      expect(!fs.existsSync(path.join(stateDir, "host-run.json")), `${name}: the record is left in place`);
      await pause(500);
      for (const leftover of await leftovers(baseUrl)) {
        problems.push(`${name}: the dev service still holds ${leftover}`);
      }
      const left = await unfinished(baseUrl);
      expect(left.length === 0, `${name}: the dev service holds ${left.length} upload(s) unfinished (${left.join(", ")})`);
    } finally {
      await stack.stop();
      fs.rmSync(stateDir, { recursive: true, force: true });
    }
  };
  const queue = [...cases];
  const worker = async () => {
    while (queue.length > 0) {
      await runCase(queue.shift());
    }
  };
  await Promise.all(Array.from({ length: 5 }, worker));
}

try {
  await ({ kept: checkKept, busy: () => checkBusy(group), signoff: checkSignOff, second: checkSecondSignal, killed: checkKilled, messages: checkMessages, live: checkLive, realtime: checkRealtimeDrop, lost: checkRealtimeLost, options: checkOptions, signin: checkSignIn, project: checkProject, pictures: checkPictures, forged: checkForged, cut: checkCut, order: checkOrder, late: checkLate, refused: checkRefused })[mode]();
} catch (error) {
  problems.push(String(error?.stack ?? error));
} finally {
  if (smallStillsFolder) {
    fs.rmSync(smallStillsFolder, { recursive: true, force: true });
  }
}
if (problems.length > 0) {
  console.error(`host-check ${modeGiven}: ${problems.length} problem(s):\n- ${problems.join("\n- ")}`);
  process.exit(1);
}
console.log(`host-check ${modeGiven}: OK`);
