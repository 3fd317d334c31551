// The editor's fault search, seed after seed: each seed is one run of the editor's fault search program (the GoogleTest
// program ZizevaEditorFaultSearch, one seed a program, as the engine exits once per program), which draws the seed's
// plan, runs the editor module against a dev service made slow, busy and broken as the plan says, judges the
// invariants by the service's own record and prints the seed's one line.
//
//   node editor-fault-search.mjs [--build DIR] [--program FILE] [--seeds A-B[,C...]] [--seed N] [--repeat K]
//                                [--draws V] [--budget SECONDS] [--jobs J] [--verbose]
//
// One line per seed, as the program prints it ("seed N: ok ..." or "seed N: FAILED invariant I (...): ... | drew: ...
// | replay: ..."), then how many held. The exit status is 0 when every seed held, 1 when one failed, 2 for a bad
// command line.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const checkout = path.resolve(here, "..", "..", "..");

const usage = `usage: editor-fault-search.mjs [--build DIR] [--program FILE] [--seeds A-B[,C...]] [--seed N] [--repeat K]
                              [--draws V] [--budget SECONDS] [--jobs J] [--verbose]

  --build DIR       the build folder whose search program to run (default: build in the checkout)
  --program FILE    the search program (default: DIR/bin/ZizevaEditorFaultSearch)
  --seeds LIST      the seeds, as numbers and ranges (default: 1-20)
  --seed N          one seed, to replay it
  --repeat K        run each seed K times (default 1)
  --draws V         draw each seed's plan by version V of the draws (default: the latest), as a seed that found a
                    fault with an earlier version is replayed
  --budget SECONDS  start no seed after SECONDS (the seeds under way finish)
  --jobs J          seeds at a time (default 2)
  --verbose         print what each run did, and what the editor said, after its line`;

function parseOptions(argv) {
  const given = { build: path.join(checkout, "build"), seeds: "1-20", repeat: "1", budget: null, jobs: "2", verbose: false, draws: null };
  const takesValue = ["--build", "--program", "--seeds", "--seed", "--repeat", "--budget", "--jobs", "--draws"];
  for (let at = 0; at < argv.length; at++) {
    const name = argv[at];
    if (name === "--help" || name === "-h") {
      console.log(usage);
      process.exit(0);
    }
    if (name === "--verbose") {
      given.verbose = true;
      continue;
    }
    if (!takesValue.includes(name)) {
      throw new Error(`unknown option ${name}`);
    }
    if (at + 1 >= argv.length) {
      throw new Error(`${name} needs a value`);
    }
    given[name.slice(2)] = argv[++at];
  }
  const number = (name, value, low) => {
    if (!/^\d+$/.test(String(value)) || Number(value) < low) {
      throw new Error(`--${name} takes a whole number of at least ${low}, not ${value}`);
    }
    return Number(value);
  };
  const seeds = [];
  for (const item of String(given.seed ?? given.seeds).split(",")) {
    const match = /^\s*(\d+)\s*(?:-\s*(\d+))?\s*$/.exec(item);
    if (!match || (match[2] !== undefined && Number(match[2]) < Number(match[1])) || Number(match[2] ?? match[1]) > 0xffffffff) {
      throw new Error(`--seeds takes numbers and ranges (1-500,7), not ${item}`);
    }
    for (let seed = Number(match[1]); seed <= Number(match[2] ?? match[1]); seed++) {
      seeds.push(seed);
    }
  }
  const build = path.resolve(given.build);
  const program = path.resolve(given.program ?? path.join(build, "bin", "ZizevaEditorFaultSearch"));
  if (!fs.existsSync(program) || !fs.statSync(program).isFile()) {
    throw new Error(`--program ${program}: no such file (build the target ZizevaEditorFaultSearch)`);
  }
  // What a seed's replay runs: the program this search runs, named as it was given.
  const replay = `bash ${shellWord(path.join(checkout, "scripts", "editor-fault-search.sh"))} ${given.program !== undefined ? `--program ${shellWord(program)}` : `--build ${shellWord(build)}`}`;
  return {
    seeds,
    program,
    replay,
    draws: given.draws === null ? null : number("draws", given.draws, 1),
    repeat: number("repeat", given.repeat, 1),
    budget: given.budget === null ? Infinity : number("budget", given.budget, 1),
    jobs: number("jobs", given.jobs, 1),
    verbose: given.verbose,
  };
}

// A word of a shell command line, quoted when it needs to be.
function shellWord(text) {
  return /^[A-Za-z0-9_\/.,:=@%+-]+$/.test(text) ? text : `'${text.replaceAll("'", "'\\''")}'`;
}

let options;
try {
  options = parseOptions(process.argv.slice(2));
} catch (error) {
  console.error(`editor-fault-search: ${error.message}\n${usage}`);
  process.exit(2);
}

// The programs under way, stopped when the search is.
const running = new Set();
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    for (const child of running) {
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        child.kill("SIGTERM");
      }
    }
    process.exit(1);
  });
}

// One run of the program on a seed: its line (or one that says why there is none) and the rest of what it printed.
function runSeed(seed) {
  return new Promise((resolve) => {
    const env = {
      ...process.env,
      ZIZEVA_EDITOR_FAULT_SEED: String(seed),
      ZIZEVA_EDITOR_FAULT_REPLAY: options.replay,
      ...(options.draws !== null ? { ZIZEVA_EDITOR_FAULT_DRAWS: String(options.draws) } : {}),
      ...(options.verbose ? { ZIZEVA_EDITOR_FAULT_VERBOSE: "1" } : {}),
    };
    // In a process group of its own, so that the peers it started go with it even when it ends without stopping them.
    const child = spawn(options.program, [`--gtest_filter=EditorFaultSearch.Seed${seed}`], { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
    running.add(child);
    const out = [];
    const err = [];
    child.stdout.on("data", (chunk) => out.push(chunk));
    child.stderr.on("data", (chunk) => err.push(chunk));
    child.on("close", (code, signal) => {
      running.delete(child);
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        // Nothing of the group is left.
      }
      const lines = Buffer.concat(out).toString("utf8").split("\n");
      const verdict = lines.find((line) => line.startsWith(`seed ${seed}: `));
      const details = lines.filter((line) => line.startsWith("  "));
      if (verdict) {
        resolve({ line: verdict, ok: /^seed \d+: ok /.test(verdict), details });
        return;
      }
      const tail = (Buffer.concat(err).toString("utf8").trim().split("\n").slice(-3).join(" / ") || lines.filter(Boolean).slice(-3).join(" / ")).slice(0, 400);
      const drawn = options.draws !== null ? ` --draws ${options.draws}` : "";
      resolve({ line: `seed ${seed}: FAILED invariant 0 (the run ends with a verdict): the program ended (${signal ?? code}) without a verdict: ${tail} | replay: ${options.replay} --seed ${seed}${drawn}`, ok: false, details });
    });
  });
}

async function main() {
  const tasks = options.seeds.flatMap((seed) => Array.from({ length: options.repeat }, (_, replay) => ({ seed, replay })));
  const startedAt = Date.now();
  console.log(`editor-fault-search: ${options.seeds.length} seed(s)${options.repeat > 1 ? `, ${options.repeat} times each` : ""}, ${options.jobs} at a time, program ${options.program}`);
  const results = [];
  let skipped = 0;
  const worker = async () => {
    while (tasks.length > 0) {
      if ((Date.now() - startedAt) / 1000 > options.budget) {
        skipped += tasks.length;
        tasks.length = 0;
        return;
      }
      const { seed, replay } = tasks.shift();
      const started = Date.now();
      const result = await runSeed(seed);
      results.push({ seed, ...result, ms: Date.now() - started });
      console.log(options.repeat > 1 ? result.line.replace(`seed ${seed}: `, `seed ${seed} (${replay + 1} of ${options.repeat}): `) : result.line);
      if (options.verbose) {
        for (const line of result.details) {
          console.log(line);
        }
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(options.jobs, tasks.length) }, worker));
  const failed = results.filter((result) => !result.ok);
  const byInvariant = new Map();
  for (const result of failed) {
    const invariants = /FAILED invariant ([\d, ]+)/.exec(result.line)?.[1].split(",").map((each) => Number(each.trim())) ?? [0];
    for (const invariant of invariants) {
      byInvariant.set(invariant, [...new Set([...(byInvariant.get(invariant) ?? []), result.seed])]);
    }
  }
  const mean = results.length ? results.reduce((sum, result) => sum + result.ms, 0) / results.length / 1000 : 0;
  console.log(`editor-fault-search: ${results.length} seed run(s) in ${((Date.now() - startedAt) / 1000).toFixed(1)} s (a seed ${mean.toFixed(1)} s on average)`
    + `${skipped ? `, ${skipped} left for the budget` : ""}: ${results.length - failed.length} held, ${failed.length} failed`
    + `${byInvariant.size ? ` (${[...byInvariant.entries()].sort(([a], [b]) => a - b).map(([invariant, seeds]) => `invariant ${invariant}: seed(s) ${seeds.join(", ")}`).join("; ")})` : ""}`);
  process.exit(failed.length > 0 ? 1 : 0);
}

await main();
