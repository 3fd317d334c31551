// Checks centrifuge-peer.mjs with the official Centrifuge JavaScript client in its protobuf mode, so that the
// peer the plugin's tests rely on speaks the published protocol: connect and token refresh, subscribe with
// recovery, publications, join and leave, history, presence, private channels, server pings and pongs,
// unsubscribe pushes and terminal close codes. Exits with status 1 on the first failed check.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import { Centrifuge } from "centrifuge/build/protobuf";
import WebSocket from "ws";

const here = path.dirname(fileURLToPath(import.meta.url));
const bytes = (text) => new TextEncoder().encode(text);
const text = (data) => new TextDecoder().decode(data);

function startPeer(args = []) {
  const child = spawn(process.execPath, [path.join(here, "centrifuge-peer.mjs"), ...args], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once("line", (line) => resolve({ child, port: JSON.parse(line).port }));
    child.once("exit", (code) => reject(new Error(`peer exited with ${code}`)));
  });
}

async function waitFor(what, predicate, ms = 10000) {
  const deadline = Date.now() + ms;
  while (!predicate()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const { child, port } = await startPeer(["--ping", "1"]);
const base = `http://127.0.0.1:${port}`;
const url = `ws://127.0.0.1:${port}/connection/websocket`;
const control = async (method, route, body) => {
  const response = await fetch(base + route, { method, headers: { "content-type": "application/json" }, body: body ? JSON.stringify(body) : undefined });
  assert.equal(response.status, 200);
  return response.json();
};

const clients = [];
function client(options) {
  const made = new Centrifuge(url, { websocket: WebSocket, minReconnectDelay: 50, maxReconnectDelay: 200, ...options });
  clients.push(made);
  return made;
}

const checks = [];
const check = (name, fn) => checks.push({ name, fn });

check("connects with a token and refreshes it before it expires", async () => {
  let refreshes = 0;
  const alice = client({ token: "ok:alice:1", getToken: async () => { refreshes++; return "ok:alice:1"; } });
  let disconnects = 0;
  alice.on("disconnected", () => disconnects++);
  const connected = new Promise((resolve) => alice.once("connected", resolve));
  alice.connect();
  const ctx = await connected;
  assert.ok(ctx.client.length > 0);
  await waitFor("two refreshes", () => refreshes >= 2, 8000);
  const stats = await control("GET", "/api/stats");
  assert.ok(stats.refreshes >= 2);
  assert.equal(disconnects, 0);
  alice.disconnect();
});

check("answers server pings with pongs", async () => {
  const bob = client({ token: "ok:bob" });
  const before = (await control("GET", "/api/stats")).pongs;
  bob.connect();
  await new Promise((resolve) => bob.once("connected", resolve));
  await new Promise((resolve) => setTimeout(resolve, 2500));
  assert.equal(bob.state, "connected");
  assert.ok((await control("GET", "/api/stats")).pongs > before);
  bob.disconnect();
});

check("publishes, delivers, joins, leaves, keeps history and presence", async () => {
  const a = client({ token: "ok:ann" });
  const b = client({ token: "ok:ben" });
  a.connect();
  b.connect();
  const subA = a.newSubscription("room:check");
  const received = [];
  const joins = [];
  const leaves = [];
  subA.on("publication", (ctx) => received.push({ data: text(ctx.data), offset: ctx.offset }));
  subA.on("join", (ctx) => joins.push(ctx.info.user));
  subA.on("leave", (ctx) => leaves.push(ctx.info.user));
  subA.subscribe();
  await new Promise((resolve) => subA.once("subscribed", resolve));
  const subB = b.newSubscription("room:check");
  subB.subscribe();
  await new Promise((resolve) => subB.once("subscribed", resolve));
  await waitFor("ben's join", () => joins.includes("ben"));

  await subB.publish(bytes("hello"));
  await waitFor("the publication", () => received.length === 1);
  assert.equal(received[0].data, "hello");
  assert.equal(received[0].offset, 1);

  const presence = await subA.presence();
  assert.deepEqual(Object.values(presence.clients).map((info) => info.user).sort(), ["ann", "ben"]);
  const stats = await subA.presenceStats();
  assert.equal(stats.numClients, 2);
  assert.equal(stats.numUsers, 2);

  const history = await subA.history({ limit: 10 });
  assert.equal(history.publications.length, 1);
  assert.equal(text(history.publications[0].data), "hello");
  assert.equal(history.offset, 1);
  assert.ok(history.epoch.length > 0);

  subB.unsubscribe();
  await waitFor("ben's leave", () => leaves.includes("ben"));
  a.disconnect();
  b.disconnect();
});

check("recovers missed publications after a reconnect", async () => {
  const c = client({ token: "ok:cid" });
  c.connect();
  const sub = c.newSubscription("news");
  const received = [];
  const subscribed = [];
  sub.on("publication", (ctx) => received.push(text(ctx.data)));
  sub.on("subscribed", (ctx) => subscribed.push(ctx));
  sub.subscribe();
  await waitFor("the first subscribe", () => subscribed.length === 1);
  assert.equal(subscribed[0].recoverable, true);
  await control("POST", "/api/publish", { channel: "news", text: "one" });
  await waitFor("the live publication", () => received.length === 1);

  c.on("disconnected", async () => {});
  const down = new Promise((resolve) => c.once("connecting", resolve));
  await control("POST", "/api/disconnect", { user: "cid", code: 3001, reason: "shutdown" });
  await down;
  await control("POST", "/api/publish", { channel: "news", text: "two" });
  await control("POST", "/api/publish", { channel: "news", text: "three" });
  await waitFor("the resubscribe", () => subscribed.length === 2);
  assert.equal(subscribed[1].wasRecovering, true);
  assert.equal(subscribed[1].recovered, true);
  await waitFor("the recovered publications", () => received.length === 3);
  assert.deepEqual(received, ["one", "two", "three"]);
  c.disconnect();
});

check("subscribes private channels with a token and refreshes it", async () => {
  const d = client({ token: "ok:dee" });
  d.connect();
  let tokens = 0;
  const sub = d.newSubscription("$secret", { getToken: async (ctx) => { tokens++; return `sub:${ctx.channel}:1`; } });
  sub.subscribe();
  await new Promise((resolve) => sub.once("subscribed", resolve));
  await waitFor("a subscription refresh", () => tokens >= 2, 8000);
  assert.equal(sub.state, "subscribed");

  const denied = d.newSubscription("$other", { getToken: async () => "sub:$wrong" });
  const errors = [];
  denied.on("error", (ctx) => errors.push(ctx.error.code));
  denied.on("unsubscribed", (ctx) => errors.push(ctx.code));
  denied.subscribe();
  await waitFor("the refusal", () => errors.includes(103));
  d.disconnect();
});

check("resubscribes after an unsubscribe push asking for it", async () => {
  const e = client({ token: "ok:eve" });
  e.connect();
  const sub = e.newSubscription("plain:pushes");
  let subscribes = 0;
  sub.on("subscribed", () => subscribes++);
  sub.subscribe();
  await waitFor("the subscribe", () => subscribes === 1);
  await control("POST", "/api/unsubscribe", { channel: "plain:pushes", user: "eve", code: 2500, reason: "resubscribe" });
  await waitFor("the resubscribe", () => subscribes === 2);
  e.disconnect();
});

check("stops at a terminal close code", async () => {
  const f = client({ token: "ok:fay" });
  f.connect();
  await new Promise((resolve) => f.once("connected", resolve));
  const disconnected = new Promise((resolve) => f.once("disconnected", resolve));
  await control("POST", "/api/disconnect", { user: "fay", code: 3500, reason: "invalid token" });
  const ctx = await disconnected;
  assert.equal(ctx.code, 3500);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(f.state, "disconnected");
});

check("temporary subscribe errors are retried", async () => {
  const g = client({ token: "ok:gus" });
  g.connect();
  await new Promise((resolve) => g.once("connected", resolve));
  await control("POST", "/api/faults", { subscribeTemporary: 1 });
  const sub = g.newSubscription("plain:retry", { minResubscribeDelay: 50, maxResubscribeDelay: 100 });
  const errors = [];
  sub.on("error", (ctx) => errors.push(ctx.error.code));
  sub.subscribe();
  await new Promise((resolve) => sub.once("subscribed", resolve));
  assert.deepEqual(errors, [100]);
  g.disconnect();
});

let failed = false;
for (const { name, fn } of checks) {
  try {
    await fn();
    console.log(`ok - ${name}`);
  } catch (error) {
    failed = true;
    console.log(`not ok - ${name}: ${error.stack ?? error}`);
    break;
  }
}
for (const made of clients) made.disconnect();
child.kill("SIGTERM");
process.exit(failed ? 1 : 0);
