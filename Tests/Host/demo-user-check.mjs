// The demo as a user runs it on a sequence of their own, from a folder of their own, checked from the outside:
//
//   node demo-user-check.mjs <own|refused|failures|docs|commands> <checkout> <build dir>
//
// Each run starts scripts/demo.sh (--no-setup --no-build) in a fresh working folder that holds the user's
// files, naming them (and the build folder) by paths relative to it.
// own: a one-marker sequence (two keys) ends "demo: OK" with every span taken; the pictures are in the folder
// --out names there (a link to a folder, its name ending in a line end) and the demo counts them, and the driver
// leaves out the capture of another marker with one line saying why; the report's sync and service view count the
// one marker, the driver's added marker coming only after them. A second run into that folder, against a service
// named by --api-url, on a sequence without markers and with no wait for commands, captures nothing: it ends "demo: OK", the earlier run's
// pictures stay as they were, and the demo says so, as the host does, without showing them as its own.
// refused: a one-marker sequence with a single key and a span of 2 s, which the dev service does not take,
// ends "demo: INCOMPLETE: ..." with status 3 naming the marker and the reason, as the host's verdict does;
// the driver leaves out the still change, and the marker it adds after the span is taken.
// docs: the small sequence docs/host.md gives as its example of a sequence file (taken from there, so the two
// cannot drift apart), which names no level, ends "demo: OK"; the host announced the level docs/host.md says it
// opens for such a file, and only that one.
// failures: a pictures folder holding a file of the user's ends "demo: FAILED: <the host's own reason>"
// (the file kept, no header of a step that did not run); a dev service that cannot start ends with the part
// that ended, as soon as it ended; Ctrl-C while the host runs ends "demo: FAILED:
// stopped by Ctrl-C" with status 130 after the host signed off; an unknown option holding a line end is named on
// the one last line; a command line the host refuses says that the host may be older than the checkout only where
// the host does not know an option the script passes; --help lists every option the script takes; a --command-wait
// the host would refuse and a TMPDIR that cannot hold the demo's work folder end the demo at once, naming them, and
// so does a sequence the host cannot use, in the host's own words.
// commands: with --command-wait 0 the demo sends no command, the host says it waited for none, and the demo ends
// "demo: OK" as soon as the host is done; a host that ends while the driver still waits for it gets the driver
// stopped at once, and the demo says what the driver waited for.
// Exits 1 with the reasons when anything differs.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { workSeconds } from "./work-seconds.mjs";

const [mode, checkout, buildDir] = process.argv.slice(2);
if (!["own", "refused", "failures", "docs", "commands"].includes(mode) || !checkout || !buildDir) {
  console.error("usage: demo-user-check.mjs <own|refused|failures|docs|commands> <checkout> <build dir>");
  process.exit(2);
}
const demo = path.join(checkout, "scripts", "demo.sh");
const problems = [];
const expect = (condition, what) => {
  if (!condition) {
    problems.push(what);
  }
};

// A sequence file of the user's: one marker over [0, end) at 24000 ticks a second, with the given keys.
function userSequence(name, endTicks, keys) {
  return {
    name: "User_Seq",
    path: "/Game/User/User_Seq.User_Seq",
    level: "/Game/Maps/UserLevel",
    guid: "3C1D2B0A-5E4F-4A6B-8C7D-9E0F1A2B3C4D",
    tickResolution: "24000/1",
    displayRate: "24/1",
    still: { width: 320, height: 180 },
    markers: [
      {
        id: "A1B2C3D4-E5F6-4789-8ABC-DEF012345678",
        name,
        note: "",
        start: 0,
        end: endTicks,
        keys,
        camera: { name: "Cam_User", focalLength: 35, sensorWidth: 36, location: [-600, 0, 200], rotation: [-5, 0, 0] },
      },
    ],
  };
}

// A fresh working folder holding the given files (name -> JSON value, or text).
function workingFolder(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zizeva-demo-user-"));
  for (const [name, content] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), typeof content === "string" ? content : JSON.stringify(content, null, 2));
  }
  return folder;
}

// Runs the demo in the folder; its standard output and error as one list of lines, in the order written.
// onLine(line, child) sees each line as it arrives. The build folder is named relative to the folder unless
// env says otherwise. The demo runs under the command line `through` when one is given.
function runDemo(folder, args, onLine = () => {}, env = { BUILD_DIR: path.relative(folder, buildDir) }, through = []) {
  return new Promise((resolve) => {
    // One stream for both, as a terminal shows them; its own process group, as a terminal's foreground job.
    const [command, ...before] = [...through, "bash"];
    const child = spawn(command, [...before, "-c", 'exec bash "$0" "$@" 2>&1', demo, "--no-setup", "--no-build", ...args], {
      cwd: folder,
      env: { ...process.env, ...env },
      stdio: ["ignore", "pipe", "inherit"],
      detached: true,
    });
    const lines = [];
    let pending = "";
    child.stdout.on("data", (chunk) => {
      pending += chunk;
      const parts = pending.split("\n");
      pending = parts.pop();
      for (const line of parts) {
        lines.push(line);
        onLine(line, child);
      }
    });
    const killer = setTimeout(() => process.kill(-child.pid, "SIGKILL"), workSeconds(280) * 1000);
    child.on("close", (code) => {
      clearTimeout(killer);
      if (pending) {
        lines.push(pending);
      }
      resolve({ code, lines, last: lines[lines.length - 1] ?? "" });
    });
  });
}

const has = (run, pattern) => run.lines.some((line) => pattern.test(line));

// The dev service started apart from the demo, as another service a user names with --api-url: its URL and a stop
// function.
function startDevStack(apiKey) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(checkout, "Tests", "Peers", "dev-stack.mjs"), path.join(buildDir, "Proto", "zizeva-descriptors.pb")], {
      env: { ...process.env, ZIZEVA_DEV_SERVICE_API_KEY: apiKey },
      stdio: ["ignore", "pipe", "inherit"],
    });
    child.once("exit", (code, signal) => reject(new Error(`dev-stack.mjs ended before it announced (${signal ?? code})`)));
    readline.createInterface({ input: child.stdout }).once("line", (line) => {
      const stop = () => new Promise((done) => {
        if (child.exitCode !== null || child.signalCode !== null) {
          done();
          return;
        }
        child.once("exit", done);
        child.kill("SIGTERM");
      });
      resolve({ url: `http://127.0.0.1:${JSON.parse(line).port}`, stop });
    });
  });
}

async function checkOwn() {
  const keys = [
    { id: "0F1E2D3C-4B5A-4968-8776-655443322110", frame: 0, still: true },
    { id: "1F2E3D4C-5B6A-4A79-8887-766554433221", frame: 60000, still: false },
  ];
  const folder = workingFolder({ "shots/mine.json": userSequence("Only shot", 120000, keys) });
  fs.mkdirSync(path.join(folder, "mypics"));
  fs.symlinkSync("mypics", path.join(folder, "mylink\n"));
  const run = await runDemo(folder, ["--sequence", "shots/mine.json", "--out", "mylink\n"]);
  expect(run.code === 0 && run.last === "demo: OK", `a one-marker sequence ends "${run.last}" with status ${run.code}, not "demo: OK" with 0`);
  expect(has(run, new RegExp(`^Zizeva headless host: sequence .* from ${folder}/shots/mine\\.json$`)), "the host did not read the sequence from the working folder");
  expect(fs.existsSync(path.join(folder, "mypics", "contact-sheet.png")), `no contact sheet in ${folder}/mypics`);
  expect(!fs.existsSync(path.join(folder, "mylink")), "the pictures went to a folder whose name lost its line end");
  // The path's line end breaks the demo's line about the pictures after the path.
  const kept = fs.readdirSync(path.join(folder, "mypics")).filter((name) => /^\d{3}-.*\.(png|jpg)$/.test(name)).length;
  const said = run.lines.map((line) => /^Pictures: (\d+) still pass\(es\) in (.*)$/.exec(line)).find(Boolean);
  expect(kept > 0 && said?.[1] === String(kept) && said?.[2] === `${folder}/mylink`, `the demo counts the ${kept} picture(s) in the folder the link names: ${said?.[0] ?? "no \"Pictures:\" line"}`);
  expect(has(run, /^driver: left out sequence\.capture: the sequence has no marker besides "Only shot", whose still key\.set_still changes$/), "the driver did not say why it left out the capture");
  expect(has(run, /^driver: sent \S+ key\.set_still /), "the driver did not change the still of the marker's second key");
  expect(!has(run, /span invalid_span|not taken/), "a span was not taken");
  // The driver's commands (a marker added among them) wait for the serving step: the sync and the service's view
  // before it show the one marker of the sequence.
  expect(has(run, /^Markers synced: 1 delivered, /) && has(run, /^The service's view: link version \d+, 1 scene\(s\)$/),
    `the main sync's lines count more than the sequence's marker: ${run.lines.filter((line) => /^(Markers synced|The service's view):/.test(line)).join(" | ")}`);

  // A run against another service on a sequence without markers captures nothing, and the host leaves the first run's
  // pictures as they were: the demo says so and shows none of them as this run's.
  const before = fs.readdirSync(path.join(folder, "mypics")).sort();
  fs.writeFileSync(path.join(folder, "shots", "empty.json"), JSON.stringify({ ...userSequence("Unused", 120000, keys), markers: [] }));
  const apiKey = `zzv_demo_${Math.random().toString(16).slice(2)}`;
  const service = await startDevStack(apiKey);
  try {
    const empty = await runDemo(folder, ["--api-url", service.url, "--sequence", "shots/empty.json", "--out", "mylink\n", "--command-wait", "0"], () => {},
      { BUILD_DIR: path.relative(folder, buildDir), ZIZEVA_API_KEY: apiKey });
    expect(empty.code === 0 && empty.last === "demo: OK", `a sequence without markers ends "${empty.last}" with status ${empty.code}, not "demo: OK" with 0`);
    const left = /^Pictures: none captured; the earlier run's pictures in .* are left as they were$/;
    expect(empty.lines.filter((line) => left.test(line)).length === 2, `the host and the demo do not both say that the earlier run's pictures are left as they were:\n  ${empty.lines.join("\n  ")}`);
    expect(!has(empty, /still pass\(es\)|^Contact sheet: /), `the demo shows the earlier run's pictures as this run's: ${empty.lines.filter((line) => /still pass|Contact sheet/.test(line)).join(" | ")}`);
  } finally {
    await service.stop();
  }
  const after = fs.readdirSync(path.join(folder, "mypics")).sort();
  expect(JSON.stringify(after) === JSON.stringify(before), `the earlier run's pictures changed: ${before.join(", ")} became ${after.join(", ")}`);
  fs.rmSync(folder, { recursive: true, force: true });
}

async function checkRefused() {
  const keys = [{ id: "2F3E4D5C-6B7A-4B8A-9998-877665544332", frame: 0, still: true }];
  const folder = workingFolder({ "short.json": userSequence("Too short", 48000, keys) });
  const run = await runDemo(folder, ["--sequence", "short.json", "--out", "pics"]);
  const reason = `"Too short" (invalid_span: a span must last 3 to 10 s, this one lasts 2 s)`;
  expect(run.code === 3, `a refused span ends with status ${run.code}, not 3`);
  expect(run.last === `demo: INCOMPLETE: the service did not take 1 of 2 marker(s): ${reason}`, `a refused span ends "${run.last}"`);
  expect(has(run, new RegExp(`^INCOMPLETE: the service did not take 1 of 2 marker\\(s\\): ${reason.replace(/[()]/g, "\\$&")}$`)), "the host's verdict does not name the marker not taken");
  expect(has(run, /^ {2}scene \S+: marker "Too short" at tick 0, span invalid_span, still \S+ \(not taken: invalid_span: a span must last 3 to 10 s, this one lasts 2 s\)$/),
    "the host's view of the service does not say why the span was not taken");
  expect(has(run, /^driver: left out key\.set_still: no marker has a key that is not its still$/), "the driver did not say why it left out the still change");
  expect(has(run, /^ {4}added marker \S+: scene \S+ at tick 48000, span ok$/), "the marker the demo added is not at the span's end with a span the service takes");
  expect(has(run, /^Dev service did not take the span of 1 marker\(s\): "Too short" \(invalid_span\)$/), "the check does not name the span the dev service did not take");
  fs.rmSync(folder, { recursive: true, force: true });
}

async function checkDocsExample() {
  const docs = fs.readFileSync(path.join(checkout, "docs", "host.md"), "utf8");
  const section = docs.slice(docs.indexOf("\n## The sequence file\n"));
  const example = /\n```json\n([\s\S]*?)\n```\n/.exec(section)?.[1];
  // Where the host plays a sequence without a level, as the docs' table of the file's fields says.
  const untitled = /^\| `level` \| no \| .*?`(\/Temp\/[^`]+)`/m.exec(section)?.[1];
  expect(example !== undefined && untitled !== undefined, `docs/host.md has no example sequence (${example !== undefined}) or names no level the host opens without one (${untitled !== undefined})`);
  if (example === undefined || untitled === undefined) {
    return;
  }
  expect(JSON.parse(example).level === undefined, "the docs' example names a level");
  const folder = workingFolder({ "example.json": example });
  const run = await runDemo(folder, ["--sequence", "example.json", "--out", "pics"]);
  expect(run.code === 0 && run.last === "demo: OK", `the docs' example sequence ends "${run.last}" with status ${run.code}, not "demo: OK" with 0`);
  const announced = run.lines.map((line) => /^ {4}levels the host announced: (.*)$/.exec(line)?.[1]).find((levels) => levels !== undefined);
  expect(announced === untitled, `the host announced the level(s) ${announced ?? "(no line)"}, not ${untitled} as docs/host.md says`);
  fs.rmSync(folder, { recursive: true, force: true });
}

async function checkFailures() {
  const sample = JSON.parse(fs.readFileSync(path.join(checkout, "Host", "Samples", "DemoSequence.json"), "utf8"));

  // A file of the user's in the pictures folder: the host refuses the folder, and the demo says the host's reason.
  const folder = workingFolder({ "pics/holiday.jpg": "not a picture of the host's" });
  const refused = await runDemo(folder, ["--out", "pics"]);
  expect(refused.code === 1 && /^demo: FAILED: .*holiday\.jpg/.test(refused.last), `a pictures folder with the user's file ends "${refused.last}" (status ${refused.code}), not with the host's reason`);
  expect(!refused.lines.some((line) => line.startsWith("== What the command driver sent")), "the driver's header is printed though the driver sent nothing");
  expect(fs.readFileSync(path.join(folder, "pics", "holiday.jpg"), "utf8") === "not a picture of the host's", "the user's file was touched");
  fs.rmSync(folder, { recursive: true, force: true });

  // A dev service that cannot start (its descriptor set is not one): the demo says which part ended, at once.
  const brokenBuild = workingFolder({ "build/Proto/zizeva-descriptors.pb": "not a descriptor set" });
  fs.symlinkSync(path.join(path.resolve(buildDir), "bin"), path.join(brokenBuild, "build", "bin"));
  const startedAt = Date.now();
  const noService = await runDemo(brokenBuild, ["--out", "pics"], () => {}, { BUILD_DIR: "build" });
  expect(noService.code === 1 && noService.last === "demo: FAILED: the dev service did not start: dev-service.mjs ended before it announced (1)",
    `a dev service that cannot start ends "${noService.last}" (status ${noService.code})`);
  expect(Date.now() - startedAt < 20_000, `the demo took ${Math.round((Date.now() - startedAt) / 1000)} s to see that the dev service ended`);
  fs.rmSync(brokenBuild, { recursive: true, force: true });

  // Ctrl-C while the host syncs: the host signs off, and the demo says it was stopped.
  const stopFolder = workingFolder({ "seq.json": sample });
  let interrupted = false;
  const stopped = await runDemo(stopFolder, ["--sequence", "seq.json", "--out", "pics"], (line, child) => {
    if (!interrupted && line.startsWith("Syncing ")) {
      interrupted = true;
      process.kill(-child.pid, "SIGINT");
    }
  });
  expect(interrupted, "the host never reached its sync");
  expect(stopped.code === 130 && stopped.last === "demo: FAILED: stopped by Ctrl-C", `Ctrl-C ends "${stopped.last}" with status ${stopped.code}`);
  expect(stopped.lines.includes("FAILED: stopped by SIGINT") && has(stopped, /^Signed off: presence cleared, host session cleared, /),
    "the host did not sign off after Ctrl-C");
  fs.rmSync(stopFolder, { recursive: true, force: true });

  // An unknown option holding a line end: the last line names it on that one line.
  const forged = await runDemo(os.tmpdir(), ["--x\ndemo: OK"]);
  expect(forged.code === 1 && forged.last === "demo: FAILED: unknown option --x?demo: OK (see --help)" && !forged.lines.includes("demo: OK"),
    `an unknown option with a line end ends "${forged.last}" (status ${forged.code}): ${forged.lines.join(" | ")}`);

  // A command line the host refuses (status 2): the hint about a host older than the checkout only where the host
  // names an option the script passes as unknown. The older hosts are stand-ins that refuse as the host does.
  const hint = "(a host built from an older checkout does not know every option: run without --no-build)";
  const refusals = [
    { name: "a path holding a backslash", args: ["--out", "pic\\s"], expect: /^demo: FAILED: --out \S*pic\\s holds a '\\'/, hinted: false },
    { name: "an older host that does not know --out", host: "unknown option --out", args: ["--out", "pics"],
      expect: /^demo: FAILED: the headless host refused its command line: unknown option --out /, hinted: true },
    { name: "an older host refusing an option the script does not pass", host: "unknown option --verbose", args: ["--out", "pics"],
      expect: /^demo: FAILED: unknown option --verbose /, hinted: false },
  ];
  for (const refusal of refusals) {
    const refusedFolder = workingFolder({});
    let env;
    if (refusal.host) {
      const bin = path.join(refusedFolder, "build", "bin");
      fs.mkdirSync(bin, { recursive: true });
      fs.writeFileSync(path.join(bin, "ZizevaHost"), `#!/bin/sh\necho 'ZizevaHost: ${refusal.host} (ZizevaHost --help lists the options)' >&2\nexit 2\n`, { mode: 0o755 });
      fs.symlinkSync(path.join(path.resolve(buildDir), "Proto"), path.join(refusedFolder, "build", "Proto"));
      env = { BUILD_DIR: "build" };
    }
    const run = await runDemo(refusedFolder, refusal.args, () => {}, env);
    expect(run.code === 1 && refusal.expect.test(run.last) && run.last.includes(hint) === refusal.hinted,
      `${refusal.name} ends "${run.last}" (status ${run.code}); the hint about an older host belongs ${refusal.hinted ? "there" : "only where the host does not know an option the script passes"}`);
    fs.rmSync(refusedFolder, { recursive: true, force: true });
  }

  // A --command-wait the host would refuse ends the demo before anything is set up or looked for (the build folder
  // named here does not exist).
  for (const given of ["abc", "601", "600.5", "1e2", "-1", ".", "0x10", "5 s"]) {
    const run = await runDemo(os.tmpdir(), ["--command-wait", given], () => {}, { BUILD_DIR: "no-such-build" });
    expect(run.code === 1 && run.last === `demo: FAILED: --command-wait takes a number of seconds from 0 to 600, not ${given}` && run.lines.length === 1,
      `--command-wait ${given} ends "${run.last}" (status ${run.code}), not at once with its own line: ${run.lines.join(" | ")}`);
  }

  // A TMPDIR that cannot hold the demo's work folder ends the demo naming it and why, a relative one taken from the
  // folder the demo is run in.
  const temps = workingFolder({ "a-file": "mine" });
  for (const [name, tmpdir, why] of [["a file", "a-file", "it is a file"], ["not there", "missing", "it does not exist"],
    ["a path through a file", "a-file/sub", `${temps}/a-file is a file, not a folder`], ["a file with a '/.' after it", "a-file/.", `${temps}/a-file is a file, not a folder`]]) {
    const run = await runDemo(temps, ["--out", "pics"], () => {}, { BUILD_DIR: path.relative(temps, buildDir), TMPDIR: tmpdir });
    expect(run.code === 1 && run.last === `demo: FAILED: TMPDIR ${temps}/${tmpdir} cannot hold the demo's work folder: ${why}`,
      `a TMPDIR that is ${name} ends "${run.last}" (status ${run.code})`);
  }
  expect(JSON.stringify(fs.readdirSync(temps)) === JSON.stringify(["a-file"]), `the demo made ${fs.readdirSync(temps).join(", ")} beside the user's file`);
  fs.rmSync(temps, { recursive: true, force: true });

  // A sequence the host cannot use ends the demo at once (before the build folder is looked for) in the host's own
  // words: what is there instead of a file, a ".." on its way that the system cannot follow, else the system's reason.
  // Root, whom no mode refuses, runs both without that power (setpriv), so that a folder it may not enter and a file it
  // may not read refuse it as any user.
  const through = process.getuid() === 0 ? ["setpriv", "--bounding-set=-dac_override,-dac_read_search"] : [];
  const modesHold = spawnSync(through[0] ?? "true", [...through.slice(1), "true"]).status === 0;
  if (!modesHold) {
    console.log(`demo-user-check ${mode}: ${through.join(" ")} cannot run here, so the cases of modes that refuse root are left out`);
  }
  const sequences = workingFolder({ "seq.json": sample, "closed/seq.json": sample, "unreadable.json": sample });
  fs.mkdirSync(path.join(sequences, "a-folder"));
  fs.mkdirSync(path.join(sequences, "real", "sub"), { recursive: true });
  fs.symlinkSync("real/sub", path.join(sequences, "L"));
  fs.symlinkSync("loop.json", path.join(sequences, "loop.json"));
  fs.chmodSync(path.join(sequences, "closed"), 0);
  fs.chmodSync(path.join(sequences, "unreadable.json"), 0);
  const hostBinary = path.join(path.resolve(buildDir), "bin", "ZizevaHost");
  const notFollowed = (given) => `FAILED: --sequence ${given}: the system cannot follow ${fs.realpathSync(sequences)}/${given.slice(0, given.lastIndexOf("/..") + 3)}: `;
  const refusedSequences = [["a folder", "a-folder"], ["a device", "/dev/null"], ["a file with a '/.' after it", "seq.json/."],
    ["a path through a device", "/dev/null/seq.json"], ["not there", "missing.json"], ["a loop of links", "loop.json"], ["a name too long", `${"s".repeat(300)}.json`],
    // A ".." the system cannot follow: the host names the option's path as given and the part up to that "..".
    ["a path up from a folder not there", "nothere/../seq.json", notFollowed], ["a path up from a loop of links", "loop.json/../seq.json", notFollowed],
    ["a path up from a file", "seq.json/../seq.json"],
    // A ".." after a link goes up from where the link leads (L/.. is real), and the host names the file it looked for
    // there; a "." part is folded away.
    ["a path up from a link", "L/../nothere.json", () => `FAILED: the sequence cannot be used: ${fs.realpathSync(sequences)}/real/nothere.json: no such file`],
    ["a folder up from a link", "L/../sub", () => `FAILED: the sequence cannot be used: ${fs.realpathSync(sequences)}/real/sub: is a folder, not a sequence file`],
    ["a path up from a link to the root", "L/../../../../../../../../../../../../../../../../../../../../../../../../../../../../../../../..",
      () => "FAILED: the sequence cannot be used: /: is a folder, not a sequence file"],
    ["not there, named with '.' parts", "././real/./nothere.json", () => `FAILED: the sequence cannot be used: ${fs.realpathSync(sequences)}/real/nothere.json: no such file`],
    ["a folder with a '/.' after it", "a-folder/.", () => `FAILED: the sequence cannot be used: ${fs.realpathSync(sequences)}/a-folder/: is a folder, not a sequence file`],
    ...(modesHold ? [["in a folder that may not be entered", "closed/seq.json"], ["a file that may not be read", "unreadable.json"],
      ["a path up from a folder that may not be entered", "closed/../seq.json", notFollowed]] : [])];
  for (const [name, given, refusal = () => "FAILED: the sequence cannot be used: "] of refusedSequences) {
    const host = spawnSync(through[0] ?? hostBinary, [...through.slice(1), ...(through.length ? [hostBinary] : []), "--api-url", "http://127.0.0.1:9", "--sequence", given],
      { cwd: sequences, encoding: "utf8" });
    const said = host.stdout.trimEnd().split("\n").pop();
    expect(host.status === 1 && said.startsWith(refusal(given)), `the host on a sequence that is ${name} ends "${said}" (status ${host.status}), not "${refusal(given)}..."`);
    const run = await runDemo(sequences, ["--sequence", given], () => {}, { BUILD_DIR: "no-such-build" }, through);
    expect(run.code === 1 && run.last === `demo: ${said}` && run.lines.length === 1,
      `a sequence that is ${name} ends the demo "${run.last}" (status ${run.code}), not at once as the host says it: "${said}"`);
  }
  fs.chmodSync(path.join(sequences, "closed"), 0o700);
  fs.rmSync(sequences, { recursive: true, force: true });

  // --help names every option the script takes, and the build folder it reads from the environment.
  const help = await runDemo(os.tmpdir(), ["--help"]);
  const script = fs.readFileSync(demo, "utf8");
  const options = [...script.matchAll(/^\t\t((?:-[-a-z]+\|?)+)\)/gm)].flatMap((match) => match[1].split("|"));
  expect(help.code === 0 && options.length >= 6, `--help ended with status ${help.code}; options found in the script: ${options.join(" ")}`);
  for (const option of [...options, "BUILD_DIR"]) {
    expect(help.lines.some((line) => line.startsWith(option) || line.includes(` ${option}`)), `--help does not list ${option}`);
  }
}

async function checkCommands() {
  // No wait for commands: no driver, no command, and the demo ends with the host.
  const folder = workingFolder({});
  let doneAt = 0;
  const run = await runDemo(folder, ["--out", "pics", "--command-wait", "0"], (line) => {
    doneAt = line.startsWith("Done:") ? Date.now() : doneAt;
  });
  const endedAfter = doneAt > 0 ? (Date.now() - doneAt) / 1000 : -1;
  expect(run.code === 0 && run.last === "demo: OK", `--command-wait 0 ends "${run.last}" with status ${run.code}, not "demo: OK" with 0`);
  expect(doneAt > 0 && endedAfter < 30, `the demo ended ${endedAfter} s after the host's "Done:" line`);
  expect(!has(run, /^driver: |^== What the command driver sent/), `the demo ran its command driver: ${run.lines.filter((line) => line.startsWith("driver: ")).join(" | ")}`);
  expect(run.lines.includes("  none waited for (a command wait of 0 s)") && !has(run, /none arrived within/),
    `the host does not say that it waited for no command: ${run.lines.filter((line) => /none (arrived|waited)/.test(line)).join(" | ")}`);
  fs.rmSync(folder, { recursive: true, force: true });

  // A host that ends before the driver got to its work (this stand-in host ends at once, as a real one whose wait is
  // over before the first command came): the demo stops the driver at once and says what it waited for.
  const early = workingFolder({});
  const bin = path.join(early, "build", "bin");
  fs.mkdirSync(bin, { recursive: true });
  // It ends once the driver (the demo's other child) is in its first wait: it then asks the dev service, and so holds
  // a socket, which a Node program starting up does not.
  fs.writeFileSync(path.join(bin, "ZizevaHost"), `#!/bin/bash
for (( i = 0; i < 400; i++ )); do
  for pid in $(ps -o pid= --ppid $PPID); do
    if grep -q demo-commands.mjs /proc/$pid/cmdline 2>/dev/null && ls -l /proc/$pid/fd 2>/dev/null | grep -q 'socket:'; then
      break 2
    fi
  done
  sleep 0.05
done
echo 'Host commands:'
echo '  none arrived within 1 s (the service sent this editor session none while the host waited)'
echo 'Pictures: none captured'
echo 'Done: a stand-in host'
`, { mode: 0o755 });
  fs.symlinkSync(path.join(path.resolve(buildDir), "Proto"), path.join(early, "build", "Proto"));
  let hostDoneAt = 0;
  const stopped = await runDemo(early, ["--out", "pics", "--command-wait", "1"], (line) => {
    hostDoneAt = line.startsWith("Done:") ? Date.now() : hostDoneAt;
  }, { BUILD_DIR: "build" });
  const stoppedAfter = hostDoneAt > 0 ? (Date.now() - hostDoneAt) / 1000 : -1;
  expect(stopped.code === 1 && stopped.last === "demo: FAILED: the host ended while the command driver was waiting for the link and the synced markers, which the host's run no longer gives; "
    + "the demo stopped the driver (the host: none arrived within 1 s (the service sent this editor session none while the host waited))",
  `a host that ends before the driver's work ends "${stopped.last}" (status ${stopped.code})`);
  expect(hostDoneAt > 0 && stoppedAfter < 20, `the demo ended ${stoppedAfter} s after the host`);
  fs.rmSync(early, { recursive: true, force: true });
}

try {
  await { own: checkOwn, refused: checkRefused, failures: checkFailures, docs: checkDocsExample, commands: checkCommands }[mode]();
} catch (error) {
  problems.push(`the check itself failed: ${error.stack ?? error}`);
}
if (problems.length > 0) {
  for (const problem of problems) {
    console.error(`demo-user-check ${mode}: ${problem}`);
  }
  process.exit(1);
}
console.log(`demo-user-check ${mode}: ok`);
