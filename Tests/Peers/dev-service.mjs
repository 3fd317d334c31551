// A small, stateful stand-in for the cloud service, kept in memory, for end-to-end tests and the demo.
//
//   node dev-service.mjs <descriptor set> [--blob-dir DIR] [--api-key KEY] [--port N] [--centrifuge-url URL]
//
// The API key it accepts is --api-key, else ZIZEVA_DEV_SERVICE_API_KEY from the environment (which, unlike
// a command line, other users cannot read), else "zizeva-dev-key". Uploaded bytes go to --blob-dir, else to
// a temporary folder that is removed when the service stops.
//
// Realtime: the dev service does not speak Centrifuge itself. It runs alongside a Centrifuge peer
// (centrifuge-peer.mjs) that something else starts first (dev-stack.mjs does both for the demo) and whose
// base URL it is given with --centrifuge-url; lib/dev/realtime.mjs then forwards every service.publish to
// that peer's /api/publish and passes WebSocket upgrades on /connection/websocket through to it, so that
// clients find the realtime endpoint on the API's own host and port, as they do with the real service.
//
// It serves every service of the schema over Connect (binary and JSON, GET for side-effect-free methods)
// and gRPC-Web, on one port announced as {"port": N}. Every RPC answers Unimplemented until an area
// module implements it: each file lib/dev/<area>.mjs exports `install(service)` and is loaded in name
// order at start-up. The `service` object handed to a module offers:
//
//   service.implement("zizeva.x.v1.FooService", "Bar", async (request, call) => response)
//       request is the decoded message; return a message or a plain initialiser of the response type.
//       call = { ctx, user (or null), userId, header(name) }.
//   service.state                 the shared in-memory state (modules keep theirs under state.<area>)
//   service.fail(code, message, reason?, context?)   throws a ConnectError with a zizeva.common.v1.ErrorDetails
//                                 detail carrying the stable reason code ("PROJECT_NOT_LINKED", ...)
//   service.requireUser(call)     the signed-in user, or throws Unauthenticated
//   service.issueAccessToken(userId, { ttlSeconds, kind })   a new bearer token for that user
//   service.route(method, pathPrefix, async (req, res, body) => {})   an extra HTTP route (e.g. an upload sink)
//   service.earlierRequestsOn(req) how many requests came before this one on its connection (a kept-alive one)
//   service.jsonRoute(pathPrefix, async (req, input, reply) => {})   a POST route for test control: the body
//                                 parsed as JSON (400 when it is not), reply(status, value) answers in JSON
//   service.publish(channel, data) hands a realtime publication (a JSON object) to the realtime module
//   service.onPublish(fn)         fn(channel, data) receives every publication (the realtime module's hook)
//   service.onUpgrade(pathPrefix, (req, socket, head) => {})   takes HTTP upgrades under that path
//   service.intercept((req) => null | async (req, res) => {})   looks at every request for the service before its
//                                 RPCs do (control routes aside): one it hands a function to is that function's
//                                 (a front before the service, lib/dev/front.mjs)
//   service.now(), service.sleep(ms, signal?)   the service's time in ms, and a wait on its clock (POST /__dev/clock):
//                                 what the service holds, and the times it gives and records, go by these
//   service.asWork(fn)            runs fn as work of the request under way, which the clock waits for
//   service.waitOn(promise)       the same promise; meanwhile the request waits on other work rather than working
//   service.recordCall(entry)     adds a call to GET /__dev/calls that no RPC of the service took (one a front answered)
//   service.option(name, fallback) a command-line option's value (e.g. "--centrifuge-url")
//   service.baseUrl, service.blobDir, service.apiKey, service.registry, service.Code, service.newId(prefix)
//
// Test control routes:
//   GET  /__dev/state   the state as JSON (Maps become objects, bytes become {size, sha256})
//   GET  /__dev/calls   the RPCs received so far: [{method, userId, at, atMs, auth, request, answer, answered, answeredMs,
//                       carriedOut, carriedOutMs, page, cut}]: auth whether the call carried an Authorization header at all,
//                       request and answered the request and the answer in JSON (null when larger than 8 KB), answer
//                       "ok" or the code the service answered with (empty while it has not answered), carriedOut
//                       whether the service carried it out (a scripted failure before it, or one the service refused,
//                       did not), page the status of a front's page the caller got instead of the service's answer
//                       (lib/dev/front.mjs), cut true when the front closed the connection in its place, so that the
//                       caller got neither; the times are the service's (POST /__dev/clock), in ms
//   POST /__dev/reset   empties every area's state (modules may register a reset with service.onReset)
//   POST /__dev/script  {"method": "zizeva.x.v1.FooService/Bar", "fail": {"code": "unavailable",
//                       "message": "...", "reason": "..."}, "answer": {...}, "delayMs": n, "answerDelayMs": n,
//                       "holdMs": n, "times": n, "skip": n}
//                       lets the next `skip` calls of that method (default 0) through, then makes the
//                       `times` calls after them (default 1) wait and then fail, or answer with the given
//                       response (JSON form) instead of the dev service's own. With answerDelayMs the call is
//                       done at once and only its answer waits, also after the caller has gone (a service
//                       that acted on a call whose answer came too late). With holdMs the call waits that long before
//                       it is done, and is then done and answered whether or not its caller is still there (a service
//                       that carries out what it took, however late; delayMs gives up when the caller goes).
//                       With "failAfter": true the call is carried out first and then answered with the failure (a
//                       service whose own error leaves open what it did, such as an `unknown` or `internal`).
//                       With "forgetTokens": true the service
//                       forgets every token it gave just before it takes the scripted call (a service that restarted
//                       with its data but not its sessions): that call and every later one with such a token are refused.
//                       With "forMs": n the script holds for a spell instead of a count: every call of the method
//                       from the first one it takes (after `skip`) until n ms later, whatever `times` says.
//                       With "queue": true the script goes after the method's earlier ones instead of replacing them:
//                       each takes calls (its `skip` counted from the end of the one before) once those before it are
//                       spent, so that one method can meet a spell of one answer and then a hold of another.
//                       "itemError": {"code": "resource_exhausted", "message": "...", "reason": "...", "item": i,
//                       "count": n} (FinalizeUploads and CreateUploads only) is an error for items i to i+n-1 of the
//                       batch (default the first): FinalizeUploads answers those items with it and finalises the
//                       others; CreateUploads, all or nothing, fails whole with it and creates nothing.
//   POST /__dev/pace    {"method": "...", "holdMs": n, "answerDelayMs": m}: every call of that method waits n ms before
//                       it is carried out, whether or not its caller is still there (a service whose call takes that
//                       long, such as a deletion of stored bytes), and its answer m ms more after it was carried out
//                       (a slow way back), besides any script; 0 for both ends it.
//   POST /__dev/clock   {"nowMs": t, "offsetMs": o}: the service's clock from now on. Without it the service runs on
//                       real time; with nowMs it runs on a clock that only this route moves (forwards only), so that
//                       the holds, late answers, spells and paces of the scripts, the expiries and the times the
//                       service gives follow a test's virtual clock: each wait whose time has come ends, in the order
//                       of its end. offsetMs puts the times the service gives and records (an expiry, a timestamp,
//                       every answer's Date) that far ahead of its clock (behind when negative), as a service whose wall clock is set
//                       apart from its callers'. "date": "service" (the default), "none" or "garbled", with
//                       "dateOffsetMs": d, is what every answer's Date says from now on, as a front with a clock and
//                       manners of its own stamps it: the service's time d ms apart from the times the service gives,
//                       no Date at all, or one that is no date. Answers {"nowMs", "working", "arrived"}: the clock, how many of the
//                       requests the service took are at work rather than waiting on the clock (the answer comes once
//                       the waits that ended have run on to their next wait or their end, as far as the service's own
//                       work goes), and how many requests came so far (control routes aside), so that a test can tell
//                       when the service has done all it can before time moves on.
//   GET  /__dev/busy    what the service has taken and not yet carried out and answered: {"calls": [{method, since}],
//                       "puts": n} (calls held or answered late by a script or a pace, or still at work; PUTs the upload
//                       store holds), so that a test can let the service finish what it holds before it reads the state.
import { AsyncLocalStorage } from "node:async_hooks";
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { create, createFileRegistry, fromBinary, fromJson, isMessage, toBinary, toJson } from "@bufbuild/protobuf";
import { FileDescriptorSetSchema } from "@bufbuild/protobuf/wkt";
import { Code, ConnectError } from "@connectrpc/connect";
import { connectNodeAdapter } from "@connectrpc/connect-node";
import { announce, stopOnSignal } from "./lib/announce.mjs";
import { codesByName } from "./lib/connect-codes.mjs";
import { readBody } from "./lib/read-body.mjs";

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const descriptorSetPath = process.argv[2];
if (!descriptorSetPath || descriptorSetPath.startsWith("--")) {
  console.error("usage: dev-service.mjs <descriptor set> [--blob-dir DIR] [--api-key KEY] [--port N]");
  process.exit(2);
}
// The methods whose batches a script can fail item by item.
const itemErrorMethods = ["zizeva.resources.v1.ResourcesService/FinalizeUploads", "zizeva.resources.v1.ResourcesService/CreateUploads"];
const registry = createFileRegistry(fromBinary(FileDescriptorSetSchema, readFileSync(descriptorSetPath)));
const ErrorDetails = registry.getMessage("zizeva.common.v1.ErrorDetails");

const implementations = new Map();
const extraRoutes = [];
const resetHooks = [];
const publishers = [];
const upgradeRoutes = [];
const interceptors = [];
const calls = [];
// The scripts of each method, in the order they take calls; the first that is not spent is the one in force.
const scripts = new Map();
// The hold and the late answer of every call of a method (POST /__dev/pace).
const paces = new Map();
// What the service has taken and not yet carried out and answered (GET /__dev/busy).
const busy = new Set();

// The service's clock (POST /__dev/clock): real time until a test sets it, then a clock that only the test moves.
// Each request the server takes is a flow of work (flows), from its arrival until both its response and the handler
// it ran have ended; a flow whose work waits on the clock (service.sleep) is not at work meanwhile.
const clock = { virtual: false, nowMs: 0, offsetMs: 0, waits: [], arrived: 0, date: "service", dateOffsetMs: 0 };
const flows = new AsyncLocalStorage();
const liveFlows = new Set();
function beginFlow() {
  const flow = { refs: 0, sleeping: 0 };
  liveFlows.add(flow);
  return flow;
}
function holdFlow(flow) {
  if (flow) {
    flow.refs += 1;
  }
}
function releaseFlow(flow) {
  if (flow && --flow.refs <= 0) {
    liveFlows.delete(flow);
  }
}
function clockNow() {
  return clock.virtual ? clock.nowMs : Date.now();
}
function workingFlows() {
  return [...liveFlows].filter((flow) => flow.sleeping === 0).length;
}
// Lets the work that woke run on to its next wait or its end (its promise continuations and the I/O they start).
const turn = () => new Promise((resolve) => setImmediate(resolve));
// Puts the service on the clock that POST /__dev/clock moves (the waits under way keep their ends), or moves that clock
// forwards to target, ending the waits whose time has come in the order of their ends.
async function moveClock(target) {
  if (!clock.virtual) {
    clock.virtual = true;
    clock.nowMs = target;
    for (const wait of clock.waits) {
      clearTimeout(wait.timer);
    }
  }
  for (;;) {
    const due = clock.waits.filter((wait) => wait.dueMs <= target).sort((a, b) => a.dueMs - b.dueMs)[0];
    if (!due) {
      break;
    }
    clock.nowMs = Math.max(clock.nowMs, due.dueMs);
    due.wake();
    await turn();
  }
  clock.nowMs = Math.max(clock.nowMs, target);
  await turn();
}

// A blob folder made here is removed again when the service stops; one that was given is left alone.
const givenBlobDir = option("--blob-dir", null);

// The requests each connection has carried so far.
const requestsOn = new WeakMap();
const service = {
  registry,
  Code,
  state: { users: new Map(), tokens: new Map() },
  blobDir: givenBlobDir ?? mkdtempSync(path.join(os.tmpdir(), "zizeva-dev-blobs-")),
  apiKey: option("--api-key", null) ?? process.env.ZIZEVA_DEV_SERVICE_API_KEY ?? "zizeva-dev-key",
  baseUrl: "",

  // The service's time in ms (its clock, set apart by the clock's offset): for the times it gives and records and
  // for the expiries it compares them with.
  now() {
    return clockNow() + clock.offsetMs;
  },
  // Resolves after ms of the service's clock; ends early, rejecting, when signal aborts. Meanwhile the request's work
  // waits on the clock.
  sleep(ms, signal) {
    const flow = flows.getStore();
    return new Promise((resolve, reject) => {
      if (signal?.aborted) {
        reject(signal.reason ?? new Error("aborted"));
        return;
      }
      const wait = { dueMs: clockNow() + Math.max(0, ms), timer: null, flow };
      let ended = false;
      const end = () => {
        if (ended) {
          return false;
        }
        ended = true;
        clearTimeout(wait.timer);
        clock.waits = clock.waits.filter((each) => each !== wait);
        if (flow) {
          flow.sleeping -= 1;
        }
        return true;
      };
      wait.wake = () => end() && resolve();
      if (flow) {
        flow.sleeping += 1;
      }
      signal?.addEventListener("abort", () => end() && reject(signal.reason ?? new Error("aborted")), { once: true });
      clock.waits.push(wait);
      if (!clock.virtual) {
        wait.timer = setTimeout(wait.wake, Math.max(0, ms));
      }
    });
  },
  // Resolves as promise does; meanwhile the request's work waits (on work of the service's own that the clock counts).
  async waitOn(promise) {
    const flow = flows.getStore();
    if (flow) {
      flow.sleeping += 1;
    }
    try {
      return await promise;
    } finally {
      if (flow) {
        flow.sleeping -= 1;
      }
    }
  },
  // Adds a call to the calls record (GET /__dev/calls) that the service's RPCs did not take.
  recordCall(entry) {
    calls.push({ userId: null, at: new Date(service.now()).toISOString(), atMs: service.now(), auth: false, request: null, answer: "", carriedOut: false, ...entry });
  },
  // Runs fn as work of the request under way (one the server took), so that the clock counts it until it ends.
  async asWork(fn) {
    const flow = flows.getStore();
    holdFlow(flow);
    try {
      return await fn();
    } finally {
      releaseFlow(flow);
    }
  },
  implement(serviceName, methodName, fn) {
    implementations.set(`${serviceName}/${methodName}`, fn);
  },
  route(method, pathPrefix, fn) {
    extraRoutes.push({ method: method.toUpperCase(), pathPrefix, fn });
  },
  earlierRequestsOn(req) {
    return (requestsOn.get(req.socket) ?? 1) - 1;
  },
  jsonRoute(pathPrefix, fn) {
    service.route("POST", pathPrefix, async (req, res, body) => {
      const reply = (status, value) => {
        res.writeHead(status, { "content-type": "application/json" });
        res.end(JSON.stringify(value));
      };
      let input;
      try {
        input = JSON.parse(body.toString("utf8") || "{}");
      } catch {
        return reply(400, { error: "the body is not JSON" });
      }
      return fn(req, input, reply);
    });
  },
  onReset(fn) {
    resetHooks.push(fn);
  },
  // Notes that the service holds something it has not yet carried out and answered (what, e.g. "PUT res_..."); the
  // function it returns ends the note.
  holding(what) {
    const entry = { what, since: new Date().toISOString() };
    busy.add(entry);
    return () => busy.delete(entry);
  },
  onPublish(fn) {
    publishers.push(fn);
  },
  onUpgrade(pathPrefix, fn) {
    upgradeRoutes.push({ pathPrefix, fn });
  },
  intercept(fn) {
    interceptors.push(fn);
  },
  option,
  publish(channel, data) {
    for (const fn of publishers) {
      fn(channel, data);
    }
  },
  newId(prefix) {
    return `${prefix}_${randomUUID().replaceAll("-", "").slice(0, 20)}`;
  },
  fail(code, message, reason, context) {
    const error = new ConnectError(message, typeof code === "string" ? codesByName.get(code) ?? Code.Unknown : code);
    if (reason) {
      const details = create(ErrorDetails, { code: reason, context: context ?? {} });
      error.details.push({ type: ErrorDetails.typeName, value: toBinary(ErrorDetails, details) });
    }
    throw error;
  },
  issueAccessToken(userId, { ttlSeconds = 3600, kind = "access" } = {}) {
    const token = `dev_${kind}_${randomBytes(18).toString("base64url")}`;
    service.state.tokens.set(token, { userId, kind, expiresAt: service.now() + ttlSeconds * 1000 });
    return token;
  },
  userFor(authorization) {
    const match = /^Bearer\s+(.+)$/i.exec(authorization ?? "");
    const entry = match ? service.state.tokens.get(match[1]) : undefined;
    if (!entry || entry.kind !== "access" || entry.expiresAt <= service.now()) {
      return null;
    }
    return service.state.users.get(entry.userId) ?? null;
  },
  requireUser(call) {
    if (!call.user) {
      service.fail(Code.Unauthenticated, "missing or expired access token", "UNAUTHENTICATED");
    }
    return call.user;
  },
};

// One user exists from the start; the dev API key signs in as this user.
function seed() {
  service.state.users.set("user_dev", {
    id: "user_dev",
    email: "dev@example.test",
    name: "Dev User",
  });
}
seed();

// The wire names of the Connect codes, by code.
const codeNames = new Map([...codesByName].map(([name, code]) => [code, name]));

// A request or an answer as the calls record keeps it: its JSON form; null when it is too large to keep or cannot be
// written.
function messageJson(schema, message) {
  try {
    const json = toJson(schema, isMessage(message) ? message : create(schema, message ?? {}), { registry });
    const text = JSON.stringify(json);
    return text.length <= 8192 ? json : null;
  } catch {
    return null;
  }
}

function handlerFor(serviceName, method) {
  const key = `${serviceName}/${method.name}`;
  // The script in force for this call: the first of the method's that is not spent.
  function scriptInForce() {
    const queue = scripts.get(key) ?? [];
    while (queue.length > 0) {
      const script = queue[0];
      if (script.forMs > 0 && script.skip === 0) {
        // A spell: it begins with the first call it takes, and then holds for every call until it is over.
        script.spellEndsAt ??= clockNow() + script.forMs;
        script.times = clockNow() < script.spellEndsAt ? Infinity : 0;
      }
      if (script.skip > 0 || script.times > 0) {
        return script;
      }
      queue.shift();
    }
    return undefined;
  }

  async function handle(request, ctx) {
    const script = scriptInForce();
    const scripted = script && script.skip === 0 && script.times > 0;
    if (scripted && script.forgetTokens) {
      service.state.tokens.clear();
    }
    const user = service.userFor(ctx.requestHeader.get("authorization"));
    const entry = { method: key, userId: user?.id ?? null, at: new Date(service.now()).toISOString(), atMs: service.now(), auth: Boolean(ctx.requestHeader.get("authorization")),
      request: messageJson(method.input, request), answer: "", carriedOut: false };
    const page = Number(ctx.requestHeader.get("x-dev-front-page") ?? 0);
    if (page) {
      entry.page = page;
    }
    if (ctx.requestHeader.get("x-dev-front-cut")) {
      entry.cut = true;
    }
    calls.push(entry);
    try {
      const answered = await carryOut(request, ctx, script, scripted, user, entry);
      entry.answer = "ok";
      entry.answered = messageJson(method.output, answered);
      entry.answeredMs = service.now();
      return answered;
    } catch (error) {
      entry.answer = error instanceof ConnectError ? codeNames.get(error.code) ?? String(error.code) : "unknown";
      entry.answeredMs = service.now();
      throw error;
    }
  }

  async function carryOut(request, ctx, script, scripted, user, entry) {

    let lateAnswerMs = 0;
    if (script && script.skip > 0) {
      script.skip -= 1;
    } else if (scripted) {
      script.times -= 1;
      lateAnswerMs = script.answerDelayMs;
      if (script.delayMs > 0) {
        await service.sleep(script.delayMs, ctx.signal);
      }
      if (script.holdMs > 0) {
        await service.sleep(script.holdMs);
      }
      if (script.fail && !script.failAfter) {
        service.fail(script.fail.code ?? "unavailable", script.fail.message ?? "scripted failure", script.fail.reason, script.fail.context);
      }
      if (script.answer) {
        return fromJson(method.output, script.answer, { registry });
      }
    }
    const pace = paces.get(key);
    if (pace?.holdMs > 0) {
      await service.sleep(pace.holdMs);
    }
    lateAnswerMs += pace?.answerDelayMs ?? 0;

    const fn = implementations.get(key);
    if (!fn) {
      throw new ConnectError(`${key} is not served by the dev service`, Code.Unimplemented);
    }
    const call = { ctx, user, userId: user?.id ?? null, header: (name) => ctx.requestHeader.get(name), itemError: scripted ? script.itemError : undefined };
    const result = await fn(request, call);
    entry.carriedOut = true;
    entry.carriedOutMs = service.now();
    if (scripted && script.fail && script.failAfter) {
      service.fail(script.fail.code ?? "unavailable", script.fail.message ?? "scripted failure", script.fail.reason, script.fail.context);
    }
    if (lateAnswerMs > 0) {
      await service.sleep(lateAnswerMs);
    }
    return isMessage(result) ? result : create(method.output, result ?? {});
  }

  // The call is the service's from the moment it arrives until it is carried out and answered.
  return async (request, ctx) => {
    const done = service.holding(key);
    try {
      return await service.asWork(() => handle(request, ctx));
    } finally {
      done();
    }
  };
}

function routes(router) {
  for (const type of registry) {
    if (type.kind !== "service") {
      continue;
    }
    const implementation = {};
    for (const method of type.methods) {
      if (method.methodKind === "unary") {
        implementation[method.localName] = handlerFor(type.typeName, method);
      }
    }
    router.service(type, implementation);
  }
}

function toPlain(value) {
  return JSON.stringify(
    value,
    (key, item) => {
      if (key === "$typeName") {
        return undefined;
      }
      if (item instanceof Map) {
        return Object.fromEntries(item);
      }
      if (item instanceof Set) {
        return [...item];
      }
      if (typeof item === "bigint") {
        return item.toString();
      }
      if (item instanceof Uint8Array || Buffer.isBuffer(item)) {
        return { size: item.length, sha256: createHash("sha256").update(item).digest("hex") };
      }
      if (item && item.type === "Buffer" && Array.isArray(item.data)) {
        const bytes = Buffer.from(item.data);
        return { size: bytes.length, sha256: createHash("sha256").update(bytes).digest("hex") };
      }
      return item;
    },
    2,
  );
}

async function control(req, res) {
  const url = new URL(req.url, "http://localhost");
  const reply = (status, body) => {
    res.writeHead(status, { "content-type": "application/json" });
    res.end(body);
  };
  if (req.method === "GET" && url.pathname === "/__dev/state") {
    return reply(200, toPlain(service.state));
  }
  if (req.method === "GET" && url.pathname === "/__dev/calls") {
    return reply(200, JSON.stringify(calls));
  }
  if (req.method === "POST" && url.pathname === "/__dev/reset") {
    for (const key of Object.keys(service.state)) {
      delete service.state[key];
    }
    service.state.users = new Map();
    service.state.tokens = new Map();
    calls.length = 0;
    scripts.clear();
    paces.clear();
    seed();
    for (const fn of resetHooks) {
      fn();
    }
    return reply(200, "{}");
  }
  if (req.method === "POST" && url.pathname === "/__dev/script") {
    const entry = JSON.parse((await readBody(req)).toString("utf8") || "{}");
    if (!entry.method) {
      return reply(400, JSON.stringify({ error: "method is required" }));
    }
    if (entry.itemError && !itemErrorMethods.includes(entry.method)) {
      return reply(400, JSON.stringify({ error: `itemError is for ${itemErrorMethods.join(" and ")}` }));
    }
    if (entry.queue !== true || !scripts.has(entry.method)) {
      scripts.set(entry.method, []);
    }
    scripts.get(entry.method).push({
      fail: entry.fail,
      itemError: entry.itemError,
      answer: entry.answer,
      delayMs: Number(entry.delayMs ?? 0),
      answerDelayMs: Number(entry.answerDelayMs ?? 0),
      holdMs: Number(entry.holdMs ?? 0),
      times: Number(entry.times ?? 1),
      skip: Number(entry.skip ?? 0),
      forgetTokens: entry.forgetTokens === true,
      failAfter: entry.failAfter === true,
      forMs: Number(entry.forMs ?? 0),
    });
    return reply(200, "{}");
  }
  if (req.method === "POST" && url.pathname === "/__dev/pace") {
    const entry = JSON.parse((await readBody(req)).toString("utf8") || "{}");
    if (!entry.method) {
      return reply(400, JSON.stringify({ error: "method is required" }));
    }
    paces.set(entry.method, { holdMs: Number(entry.holdMs ?? 0), answerDelayMs: Number(entry.answerDelayMs ?? 0) });
    return reply(200, "{}");
  }
  if (req.method === "POST" && url.pathname === "/__dev/clock") {
    let entry;
    try {
      entry = JSON.parse((await readBody(req)).toString("utf8") || "{}");
    } catch {
      return reply(400, JSON.stringify({ error: "the body is not JSON" }));
    }
    if (entry.offsetMs !== undefined) {
      if (!Number.isFinite(Number(entry.offsetMs))) {
        return reply(400, JSON.stringify({ error: "offsetMs must be a number" }));
      }
      clock.offsetMs = Number(entry.offsetMs);
    }
    if (entry.date !== undefined && !["service", "none", "garbled"].includes(entry.date)) {
      return reply(400, JSON.stringify({ error: "date is one of service, none, garbled" }));
    }
    if (entry.dateOffsetMs !== undefined && !Number.isFinite(Number(entry.dateOffsetMs))) {
      return reply(400, JSON.stringify({ error: "dateOffsetMs must be a number" }));
    }
    clock.date = entry.date ?? clock.date;
    clock.dateOffsetMs = entry.dateOffsetMs === undefined ? clock.dateOffsetMs : Number(entry.dateOffsetMs);
    if (entry.nowMs !== undefined) {
      const target = Number(entry.nowMs);
      if (!Number.isFinite(target)) {
        return reply(400, JSON.stringify({ error: "nowMs must be a number" }));
      }
      await moveClock(target);
    }
    return reply(200, JSON.stringify({ nowMs: clockNow(), working: workingFlows(), arrived: clock.arrived }));
  }
  if (req.method === "GET" && url.pathname === "/__dev/busy") {
    const held = [...busy];
    return reply(200, JSON.stringify({
      calls: held.filter((entry) => !entry.what.startsWith("PUT ")).map((entry) => ({ method: entry.what, since: entry.since })),
      puts: held.filter((entry) => entry.what.startsWith("PUT ")).length,
    }));
  }
  return reply(404, JSON.stringify({ error: "no such control route" }));
}

const moduleDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "lib", "dev");
let moduleFiles = [];
try {
  moduleFiles = readdirSync(moduleDir).filter((name) => name.endsWith(".mjs")).sort();
} catch {
  // No area modules: every RPC answers Unimplemented.
}
for (const name of moduleFiles) {
  const module = await import(pathToFileURL(path.join(moduleDir, name)).href);
  if (typeof module.install === "function") {
    await module.install(service);
  }
}

const adapter = connectNodeAdapter({ routes, connect: true, grpcWeb: true, grpc: false, jsonOptions: { registry } });
// The test's own routes, whose requests are not counted as arrived (the clock's and the busy list's are not work either).
const isControl = (url) => /^\/(__dev|__auth|upload-sink)\//.test(url);
// Every answer's Date is the service's clock as it answers (set apart as that clock is), as a service whose wall clock
// stands apart from its callers' says it; not the machine's time. POST /__dev/clock may set it apart from the service's
// own times, leave it out or garble it.
function dateOnAnswer(res) {
  res.sendDate = false;
  const writeHead = res.writeHead;
  res.writeHead = function (...args) {
    if (!this.headersSent && !this.hasHeader("date") && clock.date !== "none") {
      this.setHeader("date", clock.date === "garbled" ? "half past the service" : new Date(service.now() + clock.dateOffsetMs).toUTCString());
    }
    return writeHead.apply(this, args);
  };
}
const server = http.createServer(async (req, res) => {
  requestsOn.set(req.socket, (requestsOn.get(req.socket) ?? 0) + 1);
  dateOnAnswer(res);
  if (req.url.startsWith("/__dev/clock") || req.url.startsWith("/__dev/busy")) {
    return serve(req, res);
  }
  if (!isControl(req.url)) {
    clock.arrived += 1;
  }
  const flow = beginFlow();
  holdFlow(flow);
  holdFlow(flow);
  res.on("close", () => releaseFlow(flow));
  try {
    await flows.run(flow, () => serve(req, res));
  } finally {
    releaseFlow(flow);
  }
});

async function serve(req, res) {
  try {
    // Area routes first: a module may add its own control route under /__dev/.
    const extra = extraRoutes.find((route) => route.method === req.method && req.url.startsWith(route.pathPrefix));
    if (extra) {
      return await extra.fn(req, res, await readBody(req));
    }
    if (req.url.startsWith("/__dev/")) {
      return await control(req, res);
    }
    for (const fn of interceptors) {
      const take = fn(req);
      if (take) {
        return await take(req, res);
      }
    }
    return adapter(req, res);
  } catch (error) {
    if (!res.headersSent) {
      res.writeHead(500, { "content-type": "text/plain" });
    }
    res.end(String(error?.message ?? error));
  }
}
server.on("upgrade", (req, socket, head) => {
  // The server leaves an upgraded socket's errors to its taker: a client that drops the line (a reset) ends that socket
  // only, not the service.
  socket.on("error", () => socket.destroy());
  const upgrade = upgradeRoutes.find((route) => req.url.startsWith(route.pathPrefix));
  if (!upgrade) {
    socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n");
    return;
  }
  upgrade.fn(req, socket, head);
});
await new Promise((resolve) => server.listen(Number(option("--port", 0)), "127.0.0.1", resolve));
service.baseUrl = `http://127.0.0.1:${server.address().port}`;
if (givenBlobDir === null) {
  process.on("exit", () => rmSync(service.blobDir, { recursive: true, force: true }));
}
stopOnSignal(
  () => server.closeAllConnections(),
  () => server.close(),
);
// Announced last: whoever started the service may stop it from then on, and it cleans up after itself.
announce({ port: server.address().port, blobDir: service.blobDir });
