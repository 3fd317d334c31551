// A Centrifuge protocol server (client protocol, protobuf framing, subprotocol "centrifuge-protobuf") for
// the plugin's realtime client tests, checked against the official JavaScript client by
// centrifuge-peer-check.mjs.
//
// WebSocket endpoint: any path. Per-connection faults from the query string:
//   ping=<s>&pong=0|1   server ping interval (0 = none) and whether pongs are asked for (default --ping, 1)
//   split=1             every message the peer sends is cut in two inside its first frame
//   silent=1            the socket is accepted, commands are read and logged, nothing is ever answered
//   oversize=1          after the connect reply, a frame that declares 67,108,865 bytes
//   drop=<code>         right after the connect reply, the connection is closed with that code (a server that
//                       accepts each connection and drops it at once)
//
// Tokens (connection and subscription) are plain test texts, not credentials:
//   connection: "" (anonymous, unless --require-token), "ok:<user>" or "ok:<user>:<ttl seconds>";
//               "expired:..." is answered with error 109; anything else closes with 3500 "invalid token".
//   subscription (channels starting with "$"): "sub:<channel>" or "sub:<channel>:<ttl>"; "expired:..."
//               gives error 109, anything else error 103.
// Channels: "room:..." send join and leave pushes; "plain:..." keep no history (not recoverable); all others
// keep the last 100 publications with an epoch and offsets, for recovery and history.
// An expired connection token closes the connection with 3005 "expired" (2 s after the ttl); an expired
// subscription token ends the subscription with an unsubscribe push, code 2501.
//
// Control API on the same port (JSON in and out):
//   POST /api/publish      {channel, data (base64) | text | size}   -> {epoch, offset}; size: that many
//                                                                   bytes of "x", made here (large payloads
//                                                                   without sending them to the peer)
//   POST /api/disconnect   {user?, code, reason, push?}             closes matching connections with code and
//                                                                   reason, after a disconnect push when push
//   POST /api/unsubscribe  {channel, user?, code, reason}           unsubscribe push, subscription removed
//   POST /api/faults       {connectTemporary?, subscribeTemporary?} the next n connects / subscribes get a
//                                                                   temporary error (code 100)
//                          {subscribeRefused?}                      the next n subscribes are refused (error
//                                                                   103, not temporary)
//   GET  /api/log          every command received, in order, and the pongs
//   GET  /api/stats        {connections, connects, refreshes, pongs, streams}
//   POST /api/clear-log
// Options: --port <n> (default 0), --ping <s> (default 25), --require-token, --state <file> (streams are
// written there on every change and read back at start, so a restarted peer can recover).
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import { WebSocketServer } from "ws";
import { announce, stopOnSignal } from "./lib/announce.mjs";
import { Command, FrameReader, replyFrame, toNumber, varint } from "./lib/centrifuge-frames.mjs";

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : fallback;
}

const defaultPing = Number(option("--ping", "25"));
const requireToken = process.argv.includes("--require-token");
const statePath = option("--state");
const expiryGraceMs = 2000;
const historySize = 100;

// ---------------------------------------------------------------------------------------------------------
// Streams: per channel an epoch, the top offset and the last publications.

const streams = new Map();

function loadState() {
  if (!statePath || !fs.existsSync(statePath)) return;
  const saved = JSON.parse(fs.readFileSync(statePath, "utf8"));
  for (const [channel, stream] of Object.entries(saved)) {
    streams.set(channel, {
      epoch: stream.epoch,
      offset: stream.offset,
      pubs: stream.pubs.map((pub) => ({ offset: pub.offset, data: Buffer.from(pub.data, "base64") })),
    });
  }
}

function saveState() {
  if (!statePath) return;
  const out = {};
  for (const [channel, stream] of streams) {
    out[channel] = {
      epoch: stream.epoch,
      offset: stream.offset,
      pubs: stream.pubs.map((pub) => ({ offset: pub.offset, data: pub.data.toString("base64") })),
    };
  }
  fs.writeFileSync(statePath, JSON.stringify(out));
}

const keepsHistory = (channel) => !channel.startsWith("plain:");
const isPrivate = (channel) => channel.startsWith("$");
const hasJoinLeave = (channel) => channel.startsWith("room:");

function streamOf(channel) {
  let stream = streams.get(channel);
  if (!stream) {
    stream = { epoch: crypto.randomBytes(4).toString("hex"), offset: 0, pubs: [] };
    streams.set(channel, stream);
  }
  return stream;
}

// ---------------------------------------------------------------------------------------------------------
// Connections

const connections = new Set();
const commandLog = [];
const faults = { connectTemporary: 0, subscribeTemporary: 0, subscribeRefused: 0 };
const stats = { connects: 0, refreshes: 0, pongs: 0 };

function parseToken(token, prefix) {
  const parts = token.split(":");
  if (parts[0] !== prefix || parts.length < 2) return null;
  const ttl = parts.length > 2 ? Number(parts[parts.length - 1]) : 0;
  const subject = parts.length > 2 ? parts.slice(1, -1).join(":") : parts.slice(1).join(":");
  return { subject, ttl: Number.isFinite(ttl) && ttl > 0 ? ttl : 0 };
}

class Connection {
  constructor(ws, query) {
    this.ws = ws;
    this.id = crypto.randomUUID();
    this.user = "";
    this.connected = false;
    this.subs = new Map(); // channel -> { expiryTimer }
    this.reader = new FrameReader();
    this.split = query.get("split") === "1";
    this.silent = query.get("silent") === "1";
    this.oversize = query.get("oversize") === "1";
    this.dropCode = query.has("drop") ? Number(query.get("drop")) : 0;
    this.ping = query.has("ping") ? Number(query.get("ping")) : defaultPing;
    this.pong = query.get("pong") !== "0";
    this.pongsSincePing = 0;
    this.unansweredPings = 0;
    this.timers = new Set();
    ws.on("message", (data, isBinary) => this.onMessage(data, isBinary));
    ws.on("close", () => this.dispose());
    ws.on("error", () => {});
  }

  info() {
    return {
      user: this.user,
      client: this.id,
      connInfo: Buffer.from(JSON.stringify({ user: this.user })),
    };
  }

  later(ms, fn) {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      fn();
    }, ms);
    this.timers.add(timer);
    return timer;
  }

  cancel(timer) {
    if (timer) {
      clearTimeout(timer);
      this.timers.delete(timer);
    }
  }

  dispose() {
    if (!connections.delete(this)) return;
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    clearInterval(this.pingTimer);
    for (const channel of [...this.subs.keys()]) this.leave(channel);
  }

  /** Sends frames as one WebSocket message, or cut in two inside the first frame when splitting. */
  send(frames) {
    if (!frames.length || this.ws.readyState !== this.ws.OPEN) return;
    // One frame goes as it is: a large publication is not copied once more.
    const bytes = frames.length === 1 ? frames[0] : Buffer.concat(frames);
    if (this.split && bytes.length > 1) {
      const cut = Math.max(1, Math.floor(frames[0].length / 2));
      this.ws.send(bytes.subarray(0, cut), { binary: true });
      this.ws.send(bytes.subarray(cut), { binary: true });
    } else {
      this.ws.send(bytes, { binary: true });
    }
  }

  push(push) {
    this.send([replyFrame({ push })]);
  }

  close(code, reason) {
    if (this.ws.readyState === this.ws.OPEN) this.ws.close(code, reason);
  }

  onMessage(data, isBinary) {
    if (!isBinary) {
      this.close(3501, "bad request");
      return;
    }
    let frames;
    try {
      frames = this.reader.push(data);
    } catch {
      this.close(3501, "bad request");
      return;
    }
    const out = [];
    const after = [];
    for (const frame of frames) {
      if (frame.length === 0) {
        stats.pongs++;
        this.pongsSincePing++;
        commandLog.push({ client: this.id, method: "pong" });
        continue;
      }
      let command;
      try {
        command = Command.toObject(Command.decode(frame), { longs: Number, bytes: Buffer, defaults: false });
      } catch {
        this.close(3501, "bad request");
        return;
      }
      if (this.silent) {
        // Read and logged, never answered.
        const method = Object.keys(command).find((key) => key !== "id") ?? "none";
        if (method === "connect") stats.connects++;
        commandLog.push({ client: this.id, id: command.id ?? 0, method, silent: true });
        continue;
      }
      if (this.handle(command, out, after) === false) return;
    }
    this.send(out);
    for (const fn of after) fn();
  }

  /** Handles one command: its reply frame goes to out, pushes that must follow the reply to after. */
  handle(command, out, after) {
    const id = command.id ?? 0;
    const method = ["connect", "subscribe", "unsubscribe", "publish", "presence", "presenceStats", "history", "ping", "send", "rpc", "refresh", "subRefresh"]
      .find((name) => command[name] !== undefined) ?? "none";
    const request = command[method] ?? {};
    commandLog.push({ client: this.id, id, method, ...summarize(request) });
    const reply = (fields) => out.push(replyFrame({ id, ...fields }));
    const fail = (code, message, temporary = false) => reply({ error: { code, message, temporary } });

    if (method !== "connect" && !this.connected) {
      this.close(3501, "bad request");
      return false;
    }

    switch (method) {
      case "connect": {
        if (this.connected) {
          this.close(3501, "bad request");
          return false;
        }
        stats.connects++;
        if (faults.connectTemporary > 0) {
          faults.connectTemporary--;
          fail(100, "internal server error", true);
          return true;
        }
        const token = request.token ?? "";
        let ttl = 0;
        if (token === "") {
          if (requireToken) {
            this.close(3500, "invalid token");
            return false;
          }
        } else if (token.startsWith("expired:")) {
          fail(109, "token expired");
          return true;
        } else {
          const parsed = parseToken(token, "ok");
          if (!parsed) {
            this.close(3500, "invalid token");
            return false;
          }
          this.user = parsed.subject;
          ttl = parsed.ttl;
        }
        this.connected = true;
        this.scheduleExpiry(ttl);
        reply({ connect: { client: this.id, version: "0.0.0-peer", expires: ttl > 0, ttl, ping: this.ping, pong: this.pong } });
        if (this.ping > 0) this.startPings();
        if (this.oversize) {
          // A frame length above the client's 64 MiB limit, and a few bytes of the frame.
          after.push(() => this.ws.send(Buffer.concat([varint(64 * 1024 * 1024 + 1), Buffer.from([0x08, 0x01])]), { binary: true }));
        }
        if (this.dropCode > 0) {
          after.push(() => this.close(this.dropCode, "dropped"));
        }
        return true;
      }

      case "refresh": {
        const token = request.token ?? "";
        if (token.startsWith("expired:")) {
          fail(109, "token expired");
          return true;
        }
        const parsed = parseToken(token, "ok");
        if (!parsed || parsed.subject !== this.user) {
          this.close(3500, "invalid token");
          return false;
        }
        stats.refreshes++;
        this.scheduleExpiry(parsed.ttl);
        reply({ refresh: { client: this.id, version: "0.0.0-peer", expires: parsed.ttl > 0, ttl: parsed.ttl } });
        return true;
      }

      case "subscribe": {
        const channel = request.channel ?? "";
        if (faults.subscribeTemporary > 0) {
          faults.subscribeTemporary--;
          fail(100, "internal server error", true);
          return true;
        }
        if (faults.subscribeRefused > 0) {
          faults.subscribeRefused--;
          fail(103, "permission denied");
          return true;
        }
        if (!channel) {
          this.close(3501, "bad request");
          return false;
        }
        if (this.subs.has(channel)) {
          fail(105, "already subscribed");
          return true;
        }
        let ttl = 0;
        if (isPrivate(channel)) {
          const token = request.token ?? "";
          if (token.startsWith("expired:")) {
            fail(109, "token expired");
            return true;
          }
          const parsed = parseToken(token, "sub");
          if (!parsed || parsed.subject !== channel) {
            fail(103, "permission denied");
            return true;
          }
          ttl = parsed.ttl;
        }
        const result = { expires: ttl > 0, ttl, positioned: true };
        if (keepsHistory(channel)) {
          const stream = streamOf(channel);
          result.recoverable = true;
          result.epoch = stream.epoch;
          result.offset = stream.offset;
          if (request.recover) {
            result.wasRecovering = true;
            const since = toNumber(request.offset);
            const oldest = stream.pubs.length ? stream.pubs[0].offset : stream.offset + 1;
            if (request.epoch === stream.epoch && since <= stream.offset && since + 1 >= oldest) {
              result.recovered = true;
              result.publications = stream.pubs.filter((pub) => pub.offset > since).map((pub) => ({ data: pub.data, offset: pub.offset }));
            }
          }
        }
        const sub = { expiryTimer: null };
        this.subs.set(channel, sub);
        this.scheduleSubExpiry(channel, ttl);
        reply({ subscribe: result });
        if (hasJoinLeave(channel)) {
          after.push(() => broadcast(channel, { channel, join: { info: this.info() } }));
        }
        return true;
      }

      case "subRefresh": {
        const channel = request.channel ?? "";
        const token = request.token ?? "";
        if (!this.subs.has(channel)) {
          fail(104, "not subscribed");
          return true;
        }
        if (token.startsWith("expired:")) {
          fail(109, "token expired");
          return true;
        }
        const parsed = parseToken(token, "sub");
        if (!parsed || parsed.subject !== channel) {
          fail(103, "permission denied");
          return true;
        }
        this.scheduleSubExpiry(channel, parsed.ttl);
        reply({ subRefresh: { expires: parsed.ttl > 0, ttl: parsed.ttl } });
        return true;
      }

      case "unsubscribe": {
        this.leave(request.channel ?? "");
        reply({ unsubscribe: {} });
        return true;
      }

      case "publish": {
        const channel = request.channel ?? "";
        if (!channel || (isPrivate(channel) && !this.subs.has(channel))) {
          fail(103, "permission denied");
          return true;
        }
        reply({ publish: {} });
        after.push(() => publish(channel, request.data ?? Buffer.alloc(0)));
        return true;
      }

      case "history": {
        const channel = request.channel ?? "";
        if (!keepsHistory(channel)) {
          fail(108, "not available");
          return true;
        }
        const stream = streamOf(channel);
        let pubs = stream.pubs;
        if (request.since) pubs = pubs.filter((pub) => pub.offset > toNumber(request.since.offset));
        if (request.reverse) pubs = [...pubs].reverse();
        const limit = request.limit ?? 0;
        pubs = limit < 0 ? pubs : pubs.slice(0, limit);
        reply({ history: { publications: pubs.map((pub) => ({ data: pub.data, offset: pub.offset })), epoch: stream.epoch, offset: stream.offset } });
        return true;
      }

      case "presence": {
        const presence = {};
        for (const other of subscribersOf(request.channel ?? "")) presence[other.id] = other.info();
        reply({ presence: { presence } });
        return true;
      }

      case "presenceStats": {
        const members = subscribersOf(request.channel ?? "");
        reply({ presenceStats: { numClients: members.length, numUsers: new Set(members.map((m) => m.user)).size } });
        return true;
      }

      default:
        fail(101, "unknown command");
        return true;
    }
  }

  startPings() {
    clearInterval(this.pingTimer);
    this.pingTimer = setInterval(() => {
      if (this.pong) {
        this.unansweredPings = this.pongsSincePing > 0 ? 0 : this.unansweredPings + 1;
        this.pongsSincePing = 0;
        if (this.unansweredPings > 2) {
          this.close(3012, "no pong");
          return;
        }
      }
      this.send([replyFrame(null)]);
    }, this.ping * 1000);
  }

  scheduleExpiry(ttl) {
    this.cancel(this.expiryTimer);
    this.expiryTimer = ttl > 0 ? this.later(ttl * 1000 + expiryGraceMs, () => this.close(3005, "expired")) : null;
  }

  scheduleSubExpiry(channel, ttl) {
    const sub = this.subs.get(channel);
    if (!sub) return;
    this.cancel(sub.expiryTimer);
    sub.expiryTimer = ttl > 0
      ? this.later(ttl * 1000 + expiryGraceMs, () => {
        this.leave(channel);
        this.push({ channel, unsubscribe: { code: 2501, reason: "subscription expired" } });
      })
      : null;
  }

  leave(channel) {
    const sub = this.subs.get(channel);
    if (!sub) return;
    this.cancel(sub.expiryTimer);
    this.subs.delete(channel);
    if (hasJoinLeave(channel)) broadcast(channel, { channel, leave: { info: this.info() } });
  }
}

/** The parts of a command worth asserting on; bytes as their length. */
function summarize(request) {
  const out = {};
  for (const [key, value] of Object.entries(request)) {
    out[key] = Buffer.isBuffer(value) ? { bytes: value.length, base64: value.toString("base64") } : value;
  }
  return out;
}

function subscribersOf(channel) {
  return [...connections].filter((conn) => conn.subs.has(channel));
}

function broadcast(channel, push) {
  for (const conn of subscribersOf(channel)) conn.push(push);
}

function publish(channel, data) {
  const pub = { data: Buffer.from(data) };
  if (keepsHistory(channel)) {
    const stream = streamOf(channel);
    stream.offset += 1;
    pub.offset = stream.offset;
    stream.pubs.push({ offset: stream.offset, data: pub.data });
    if (stream.pubs.length > historySize) stream.pubs.shift();
    saveState();
  }
  broadcast(channel, { channel, pub });
  return pub;
}

// ---------------------------------------------------------------------------------------------------------
// HTTP: the control API and the WebSocket upgrade

function readJson(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => {
      try {
        resolve(chunks.length ? JSON.parse(Buffer.concat(chunks).toString("utf8")) : {});
      } catch (error) {
        reject(error);
      }
    });
  });
}

function matching(body) {
  return [...connections].filter((conn) => body.user === undefined || conn.user === body.user);
}

const api = {
  "POST /api/publish": (body) => {
    const data = body.data !== undefined ? Buffer.from(body.data, "base64")
      : body.size !== undefined ? Buffer.alloc(Number(body.size), "x")
      : Buffer.from(body.text ?? "", "utf8");
    const pub = publish(body.channel, data);
    const stream = streams.get(body.channel);
    return { epoch: stream?.epoch ?? "", offset: pub.offset ?? 0 };
  },
  "POST /api/disconnect": (body) => {
    const targets = matching(body);
    for (const conn of targets) {
      if (body.push) conn.push({ disconnect: { code: body.code, reason: body.reason ?? "", reconnect: body.code < 3500 } });
      conn.close(body.code, body.reason ?? "");
    }
    return { closed: targets.length };
  },
  "POST /api/unsubscribe": (body) => {
    const targets = matching(body).filter((conn) => conn.subs.has(body.channel));
    for (const conn of targets) {
      conn.leave(body.channel);
      conn.push({ channel: body.channel, unsubscribe: { code: body.code, reason: body.reason ?? "" } });
    }
    return { unsubscribed: targets.length };
  },
  "POST /api/faults": (body) => {
    for (const key of Object.keys(faults)) if (body[key] !== undefined) faults[key] = Number(body[key]);
    return { ...faults };
  },
  "GET /api/log": () => ({ commands: commandLog }),
  "POST /api/clear-log": () => {
    commandLog.length = 0;
    return {};
  },
  "GET /api/stats": () => ({ connections: connections.size, ...stats, streams: Object.fromEntries([...streams].map(([channel, stream]) => [channel, { epoch: stream.epoch, offset: stream.offset }])) }),
};

const server = http.createServer(async (req, res) => {
  const handler = api[`${req.method} ${new URL(req.url, "http://peer").pathname}`];
  if (!handler) {
    res.writeHead(404).end();
    return;
  }
  try {
    const body = req.method === "POST" ? await readJson(req) : {};
    res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(handler(body)));
  } catch (error) {
    res.writeHead(400, { "content-type": "application/json" }).end(JSON.stringify({ error: String(error) }));
  }
});

const wss = new WebSocketServer({
  server,
  maxPayload: 64 * 1024 * 1024,
  handleProtocols: (protocols) => (protocols.has("centrifuge-protobuf") ? "centrifuge-protobuf" : false),
});
wss.on("connection", (ws, req) => {
  if (ws.protocol !== "centrifuge-protobuf") {
    ws.close(3501, "bad request");
    return;
  }
  connections.add(new Connection(ws, new URL(req.url, "http://peer").searchParams));
});

loadState();
server.listen(Number(option("--port", "0")), "127.0.0.1", () => announce({ port: server.address().port }));
stopOnSignal(
  () => { for (const conn of connections) conn.ws.terminate(); },
  () => server.close(),
);
