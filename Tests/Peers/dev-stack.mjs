// Starts the dev service together with its Centrifuge peer, for the demo and the end-to-end tests:
//
//   node dev-stack.mjs <descriptor set> [dev-service options...]
//
// The Centrifuge peer (centrifuge-peer.mjs, connection tokens required) starts first; the dev service then
// starts with --centrifuge-url pointing at it, so that publications reach realtime subscribers and
// WebSocket clients connect through the dev service's own port. One JSON line is announced:
// {"port": <dev service>, "centrifugePort": <peer>, "blobDir": <folder of uploaded bytes>}.
// SIGTERM or SIGINT stops both; if either child ends, the other is stopped and this process exits 1.
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import { announce } from "./lib/announce.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const children = [];
let stopping = false;

function stopAll(code) {
  stopping = true;
  for (const child of children) {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
    }
  }
  process.exitCode = code;
}

// Starts one peer and resolves with its announce line.
function start(script, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(here, script), ...args], { stdio: ["ignore", "pipe", "inherit"] });
    children.push(child);
    const lines = readline.createInterface({ input: child.stdout });
    let announced = false;
    lines.on("line", (line) => {
      if (!announced) {
        announced = true;
        try {
          resolve(JSON.parse(line));
        } catch {
          reject(new Error(`${script} announced no JSON: ${line}`));
        }
      } else {
        process.stderr.write(`${line}\n`);
      }
    });
    child.on("exit", (code, signal) => {
      if (!announced) {
        reject(new Error(`${script} ended before it announced (${signal ?? code})`));
      } else if (!stopping) {
        console.error(`dev-stack: ${script} ended (${signal ?? code}); stopping`);
        stopAll(1);
      }
    });
  });
}

process.on("SIGTERM", () => stopAll(0));
process.on("SIGINT", () => stopAll(0));

const descriptorSet = process.argv[2];
if (!descriptorSet || descriptorSet.startsWith("--")) {
  console.error("usage: dev-stack.mjs <descriptor set> [dev-service options...]");
  process.exit(2);
}
try {
  const centrifuge = await start("centrifuge-peer.mjs", ["--require-token"]);
  const dev = await start("dev-service.mjs", [descriptorSet, ...process.argv.slice(3), "--centrifuge-url", `http://127.0.0.1:${centrifuge.port}`]);
  announce({ port: dev.port, centrifugePort: centrifuge.port, blobDir: dev.blobDir });
} catch (error) {
  console.error(`dev-stack: ${error.message}`);
  stopAll(1);
}
