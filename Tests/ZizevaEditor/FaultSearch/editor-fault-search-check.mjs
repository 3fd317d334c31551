// The editor's fault search's replay commands, held to small cases without an editor: programs in its place print a
// seed's line with the replay the search hands them, or end without a line. Each line's replay names the build or the
// program the search ran, as it was given, and pasted as it is runs the same search.
//
//   node editor-fault-search-check.mjs
//
// Each case says what it checks; the program exits 1 naming the cases that failed.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const search = path.join(here, "editor-fault-search.mjs");
const checkout = path.resolve(here, "..", "..", "..");
const failures = [];
const check = (name, ok, detail = "") => {
  console.log(`${ok ? "ok" : "FAILED"}: ${name}${ok || !detail ? "" : ` (${detail})`}`);
  if (!ok) {
    failures.push(name);
  }
};

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "editor-fault-search check "));
try {
  // A program in the search program's place: its line names the replay it was handed, as the search program's does.
  const program = (where, body) => {
    fs.mkdirSync(path.dirname(where), { recursive: true });
    fs.writeFileSync(where, `#!/bin/sh\n${body}\n`, { mode: 0o755 });
    return where;
  };
  const says = 'echo "seed $ZIZEVA_EDITOR_FAULT_SEED: FAILED invariant 1 (x): y | replay: $ZIZEVA_EDITOR_FAULT_REPLAY --seed $ZIZEVA_EDITOR_FAULT_SEED"; exit 1';
  const build = path.join(folder, "a build");
  program(path.join(build, "bin", "ZizevaEditorFaultSearch"), says);
  const elsewhere = program(path.join(folder, "elsewhere", "search"), says);
  const silent = program(path.join(folder, "silent", "search"), "exit 3");
  const run = (...args) => {
    try {
      return execFileSync(process.execPath, [search, ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    } catch (error) {
      return error.stdout ?? "";
    }
  };
  const replayOf = (output, seed) => /\| replay: (.*)$/m.exec(output.split("\n").find((line) => line.startsWith(`seed ${seed}: `)) ?? "")?.[1] ?? "";
  // The words a shell reads the replay as.
  const wordsOf = (command) => JSON.parse(execFileSync("bash", ["-c", `'${process.execPath}' -e 'console.log(JSON.stringify(process.argv.slice(1)))' -- ${command}`], { encoding: "utf8" }));
  const script = path.join(checkout, "scripts", "editor-fault-search.sh");

  const byBuild = replayOf(run("--build", build, "--seed", "5"), 5);
  check("a seed's replay names the build the search ran", JSON.stringify(wordsOf(byBuild)) === JSON.stringify(["bash", script, "--build", build, "--seed", "5"]), byBuild);
  const byProgram = replayOf(run("--build", build, "--program", elsewhere, "--seed", "6", "--draws", "1"), 6);
  check("a seed's replay names the program the search ran, as given", JSON.stringify(wordsOf(byProgram)) === JSON.stringify(["bash", script, "--program", elsewhere, "--seed", "6"]),
    byProgram);
  const noVerdict = replayOf(run("--program", silent, "--seed", "7", "--draws", "1"), 7);
  check("a seed that ended without a verdict replays with its program and draws",
    JSON.stringify(wordsOf(noVerdict)) === JSON.stringify(["bash", script, "--program", silent, "--seed", "7", "--draws", "1"]), noVerdict);
} finally {
  fs.rmSync(folder, { recursive: true, force: true });
}
if (failures.length > 0) {
  console.log(`editor-fault-search-check: ${failures.length} case(s) failed: ${failures.join("; ")}`);
  process.exit(1);
}
