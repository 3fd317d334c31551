// What more than one of the host's end-to-end check programs uses: the dev stack and other peers
// started by script, the host run with its report read as it comes, a front before the dev service that breaks the
// line and answers for it, and readings of what the dev service holds afterwards.
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath } from "node:url";
import { workSeconds } from "../work-seconds.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const peers = path.join(here, "..", "..", "Peers");

// The host binary that runHost runs: a check program names it once (useHost) before its first run.
let hostPath = null;
export function useHost(binary) {
  hostPath = binary;
}

// Starts a peer script (a file of Tests/Peers, or one by its path) and resolves with its announce line and a stop function.
export function startPeer(script, args, env = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.resolve(peers, script), ...args], { stdio: ["ignore", "pipe", "inherit"], env: { ...process.env, ...env } });
    const lines = readline.createInterface({ input: child.stdout });
    lines.once("line", (line) => {
      const stop = () => new Promise((done) => {
        if (child.exitCode !== null || child.signalCode !== null) {
          done();
          return;
        }
        child.once("exit", () => done());
        child.kill("SIGTERM");
      });
      resolve({ ...JSON.parse(line), stop });
    });
    child.once("exit", (code) => reject(new Error(`${script} ended (${code}) before it announced`)));
  });
}

// Runs the host; onLine(line) sees each stdout line as it arrives and may answer a signal to send the host
// ("SIGTERM", "SIGKILL"); the first one is sent. The promise's pid and kill(signal) reach the host meanwhile.
// cwd is the working folder it runs in; prefix, a command that runs it (["unshare", ...]); closeAfter, a number
// of lines after which the reading end of its standard output is closed, as "| head -n N" closes it; killAfter, the
// seconds after which it is killed.
export function runHost(args, env, onLine = () => {}, { cwd, prefix = [], closeAfter = 0, killAfter = workSeconds(120) } = {}) {
  const command = [...prefix, hostPath, ...args];
  const child = spawn(command[0], command.slice(1), { cwd, stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...env } });
  const done = new Promise((resolve) => {
    const out = [];
    const errBytes = [];
    const outBytes = [];
    let signalledAt = 0;
    let lastLineAt = 0;
    child.stderr.on("data", (chunk) => { errBytes.push(chunk); });
    child.stdout.on("data", (chunk) => { outBytes.push(chunk); });
    const lines = readline.createInterface({ input: child.stdout });
    lines.on("line", (line) => {
      if (closeAfter && out.length >= closeAfter) {
        return;
      }
      out.push(line);
      lastLineAt = Date.now();
      if (closeAfter && out.length === closeAfter) {
        lines.close();
        child.stdout.destroy();
      }
      const signal = onLine(line);
      if (signal && !signalledAt) {
        signalledAt = Date.now();
        child.kill(signal);
      }
    });
    const startedAt = Date.now();
    const killer = setTimeout(() => child.kill("SIGKILL"), killAfter * 1000);
    child.on("close", (code, signal) => {
      clearTimeout(killer);
      // text: standard output as it came, for readers that split lines otherwise than readline does.
      const err = Buffer.concat(errBytes).toString("utf8");
      const text = Buffer.concat(outBytes).toString("utf8");
      // lastLineAt: when the report's last line arrived, before the process's own exit (a sanitizer's runtime may
      // hold that back a while).
      resolve({ code, signal, out, err, text, lastLineAt, startedAt, seconds: (Date.now() - startedAt) / 1000, secondsAfterSignal: signalledAt ? (Date.now() - signalledAt) / 1000 : 0 });
    });
  });
  done.pid = child.pid;
  done.kill = (signal) => child.kill(signal);
  return done;
}

// A front before the dev service (a proxy, a gateway): it passes every request and WebSocket upgrade on, and for the
// procedures that answers names ("service/Method") lets the dev service answer, then answers the host what answers
// says instead ({status, contentType, body}, or a list of such, each in force once those before it are spent), as a
// front that forwarded a call and failed on its way back; with
// notForwarded it answers so without passing the call on, and with times only that many calls, then passes them; with
// windowMs only for that long from the first such call (a gateway that times out on its way back for a while); with
// afterMs it answers so that long after the call came, without waiting for the dev service's answer, while the dev
// service goes on with the call it was passed (a gateway that gives up on a slow service, which carries the call out).
// cut(ms) breaks the line for that long: every open connection is closed, and each new one at once; cutAtAnswer(method,
// ms, then) does so when the dev service's answer to the next call of that method comes back, which the break then takes
// away, and then runs then() as the break begins; cutAtRequest(method, ms, then) as soon as the next call of that method
// is passed on, so that the break takes the answers of the calls on their way with it, and then runs then() too.
// closeAtAnswer(method) closes only the connection the next call of that method came on, once the dev service has
// answered it, and resolves with whether the host had sent an earlier call on that connection (so that the HTTP layer
// sends it again on a new one); holdCall(method) keeps the next call of that method from the dev service, unanswered,
// until release() passes it on (its answer then goes nowhere) and resolves with the dev service's status.
// refuseAtAnswer(method, ms, skip) breaks the line for that long as the dev service's answer comes back to the call of
// that method that came after skip others of it (in the order the calls came, whatever the order of their answers), with
// its connections refused: the front stops listening and closes the connections that carry no call from its side (a
// request the host wrote on one before it saw the close still reaches the dev service, unanswered), then passes that
// answer on, and each answer until the break ends closes its connection; it listens again on its port after that long,
// and resolves with when the break began and ended (Date.now()) and the methods of the calls whose answers it took
// (lost): those that came during it, on a connection it had closed; begun(), when given, runs as it begins.
// refuseAtRequest(method, afterMs, ms, reused, begun) begins such a break afterMs after the next call of that method (or
// of any of the methods, given a list) was passed on whole, and closes every connection that carries a call as it
// begins, that call's among them (a line that drops while the service holds a call), and the idle ones as every such
// break does; with reused, only a call that came on a connection that carried an earlier one (which libcurl sends again
// by itself on a new connection, here refused). It resolves as refuseAtAnswer does, its lost holding the calls on their
// way as it began too, and with the method of the call it began at. passed holds each call the front took, with when it
// came (Date.now()).
// cutRealtime(ms) breaks the realtime connections alone for that long (a realtime service that restarts). upgrades holds
// when each WebSocket upgrade the front passed on arrived (Date.now()).
// An answer with skip lets that many calls of its method through before it answers any. at(method, index, when, fn) runs
// fn(entry) at the call of that method that came after index others of it: as it has been passed on whole (when
// "request"; one the front answers itself or swallows, as it has come whole) or as the dev service's answer to it comes
// back, before anything of that answer is passed on ("answer").
// refuse(ms) begins a break of refused connections at once, as the ones above do. blackHole(ms) swallows the line for that
// long: a call that comes meanwhile is neither passed on nor answered, an answer that comes back meanwhile is not passed
// on, and the connections that carried them are closed as it ends (a line whose packets go nowhere until the connection
// gives up); WebSocket upgrades are swallowed so too. calm() ends what the front was set to do: the answers it gives, the
// calls it waits for, a black hole (a break under way ends as it was set to). Each entry of passed also holds the call's
// index among those of its method, and once they are known the status of the dev service's answer (answered), and
// whether that answer went to the host whole (delivered, with deliveredAt), or the front's own did instead (gave: its
// status, with gaveAt); for the methods in keepAnswersOf it keeps the bytes of the dev service's answer (answer, as they came), and
// for those in keepRequestsOf the bytes of the host's request (request). An
// entry's cutOff() closes the connection the call came on.
export async function startFront(port, answers, { keepAnswersOf = [], keepRequestsOf = [] } = {}) {
  const http = await import("node:http");
  const net = await import("node:net");
  const sockets = new Set();
  let cutUntil = 0;
  let cutAt = null;
  let cutAtRequest = null;
  let closeAt = null;
  let held = null;
  let refuseAt = null;
  let refuseAtCall = null;
  let refusing = false;
  const calls = new WeakMap();
  let realtimeCutUntil = 0;
  const realtimeSockets = new Set();
  const upgrades = [];
  // The calls to wait for (at), and the black hole: when it ends, and the connections it swallowed something of.
  let hooks = [];
  let blackHoleUntil = 0;
  const swallowed = new Set();
  const swallowing = () => Date.now() < blackHoleUntil;
  const runHooks = (entry, when) => {
    for (const hook of hooks.filter((each) => each.method === entry.method && each.index === entry.index && each.when === when)) {
      hooks = hooks.filter((each) => each !== hook);
      hook.fn(entry);
    }
  };
  // An answer is spent once its times are, or its window is over; of a list, the first that is not spent is in force,
  // its skip counted from the end of the one before.
  const spent = (replaced) => replaced.times === 0 || (replaced.until !== undefined && Date.now() >= replaced.until);
  const answerFor = (url) => {
    const given = answers[url.replace(/^\//, "")];
    const replaced = [given].flat().find((each) => each && !spent(each));
    if (!replaced) {
      return null;
    }
    if (replaced.skip > 0) {
      --replaced.skip;
      return null;
    }
    if (replaced.windowMs !== undefined) {
      replaced.until ??= Date.now() + replaced.windowMs;
      if (Date.now() >= replaced.until) {
        return answerFor(url);
      }
    }
    if (replaced.times !== undefined) {
      --replaced.times;
    }
    return replaced;
  };
  const give = (res, replaced, entry) => {
    res.gave = replaced.status;
    entry.gave = replaced.status;
    entry.gaveAt = Date.now();
    res.writeHead(replaced.status, replaced.contentType ? { "content-type": replaced.contentType } : {});
    res.end(replaced.body);
  };
  // The calls passed on whose answers have not gone back yet, and how many calls of each method came so far.
  const unanswered = new Set();
  const arrived = new Map();
  // Each call the front took, and when (Date.now()), as it saw it: what the dev service notes comes a moment later.
  const passed = [];
  const server = http.createServer((req, res) => {
    const call = { method: req.url.replace(/^\//, "") };
    // The call's place among those of its method, in the order they came (their answers may come back in another).
    const index = arrived.get(call.method) ?? 0;
    arrived.set(call.method, index + 1);
    const entry = { method: call.method, at: Date.now(), index, answered: 0, delivered: false, gave: 0 };
    // For at(): the connection this call came on, closed with whatever of the call or its answer is on it.
    Object.defineProperty(entry, "cutOff", { value: () => req.socket.destroy() });
    passed.push(entry);
    unanswered.add(call);
    res.on("finish", () => unanswered.delete(call));
    if (swallowing()) {
      // Neither passed on nor answered; it came all the same.
      swallowed.add(req.socket);
      req.resume();
      req.on("end", () => runHooks(entry, "request"));
      return;
    }
    const earlier = calls.get(req.socket) ?? 0;
    calls.set(req.socket, earlier + 1);
    // The calls on this connection that have no answer yet: one that has none is idle.
    req.socket.busy = (req.socket.busy ?? 0) + 1;
    res.on("close", () => { req.socket.busy -= 1; });
    if (held && !held.body && req.url.replace(/^\//, "") === held.method) {
      const chunks = [];
      req.on("data", (chunk) => chunks.push(chunk));
      req.on("end", () => {
        held.body = Buffer.concat(chunks);
        held.headers = req.headers;
        held.path = req.url;
      });
      return;
    }
    const replaced = answerFor(req.url);
    if (replaced?.notForwarded) {
      req.resume();
      req.on("end", () => {
        runHooks(entry, "request");
        give(res, replaced, entry);
      });
      return;
    }
    if (replaced?.afterMs !== undefined) {
      setTimeout(() => give(res, replaced, entry), replaced.afterMs);
    }
    res.on("finish", () => {
      if (res.gave) {
        entry.gave = res.gave;
      } else {
        entry.delivered = true;
        entry.deliveredAt = Date.now();
      }
    });
    const upstream = http.request({ host: "127.0.0.1", port, method: req.method, path: req.url, headers: req.headers }, (answer) => {
      entry.answered = answer.statusCode;
      if (keepAnswersOf.includes(call.method)) {
        const chunks = [];
        answer.on("data", (chunk) => chunks.push(chunk));
        answer.on("end", () => {
          entry.answer = Buffer.concat(chunks);
          entry.answerHeaders = answer.headers;
        });
      }
      runHooks(entry, "answer");
      if (swallowing()) {
        swallowed.add(req.socket);
        answer.resume();
        return;
      }
      if (cutAt && req.url.replace(/^\//, "") === cutAt.method) {
        const { ms, then } = cutAt;
        cutAt = null;
        answer.resume();
        cut(ms);
        then?.();
        return;
      }
      if (closeAt && req.url.replace(/^\//, "") === closeAt.method) {
        const { done } = closeAt;
        closeAt = null;
        answer.resume();
        req.socket.destroy();
        done(earlier > 0);
        return;
      }
      if (!replaced && refuseAt && req.url.replace(/^\//, "") === refuseAt.method && index === refuseAt.skip) {
        // The answer waits while the break begins, and then ends its connection, as every answer does until it ends.
        const { ms, done, begun } = refuseAt;
        refuseAt = null;
        const chunks = [];
        answer.on("data", (chunk) => chunks.push(chunk));
        answer.on("end", async () => {
          const ended = refuse(ms);
          begun();
          await new Promise((resolve) => setTimeout(resolve, 50));
          passHead(res, answer);
          res.end(Buffer.concat(chunks));
          done(await ended);
        });
        return;
      }
      if (!replaced) {
        passHead(res, answer);
        answer.pipe(res);
        return;
      }
      answer.resume();
      if (replaced.afterMs === undefined) {
        answer.on("end", () => give(res, replaced, entry));
      }
    });
    upstream.on("error", () => res.destroy());
    if (refuseAtCall && refuseAtCall.methods.includes(call.method) && (!refuseAtCall.reused || earlier > 0)) {
      const { afterMs, ms, done, begun } = refuseAtCall;
      refuseAtCall = null;
      upstream.on("finish", () => setTimeout(async () => {
        const lost = [...unanswered].map((each) => each.method);
        const ended = refuse(ms);
        begun();
        // The answers on their way are lost with their connections, and the realtime line with its own; the idle ones
        // the break closes as it does any.
        for (const socket of sockets) {
          if (socket.busy || realtimeSockets.has(socket)) {
            socket.destroy();
          }
        }
        const times = await ended;
        done({ ...times, lost: [...lost, ...times.lost], method: call.method });
      }, afterMs));
    }
    if (keepRequestsOf.includes(call.method)) {
      const chunks = [];
      req.on("data", (chunk) => chunks.push(chunk));
      req.on("end", () => {
        entry.request = Buffer.concat(chunks);
      });
    }
    upstream.on("finish", () => runHooks(entry, "request"));
    if (cutAtRequest && req.url.replace(/^\//, "") === cutAtRequest.method) {
      const { ms, then } = cutAtRequest;
      cutAtRequest = null;
      upstream.on("finish", () => {
        cut(ms);
        then?.();
      });
    }
    req.pipe(upstream);
  });
  server.on("connection", (socket) => {
    if (Date.now() < cutUntil) {
      socket.destroy();
      return;
    }
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  server.on("upgrade", (req, socket, head) => {
    if (Date.now() < realtimeCutUntil) {
      socket.destroy();
      return;
    }
    if (swallowing()) {
      swallowed.add(socket);
      return;
    }
    upgrades.push(Date.now());
    realtimeSockets.add(socket);
    socket.on("close", () => realtimeSockets.delete(socket));
    const upstream = net.connect(port, "127.0.0.1", () => {
      const lines = [];
      for (let index = 0; index < req.rawHeaders.length; index += 2) {
        lines.push(`${req.rawHeaders[index]}: ${req.rawHeaders[index + 1]}`);
      }
      upstream.write(`${req.method} ${req.url} HTTP/1.1\r\n${lines.join("\r\n")}\r\n\r\n`);
      upstream.write(head);
      socket.pipe(upstream).pipe(socket);
    });
    upstream.on("error", () => socket.destroy());
    socket.on("error", () => upstream.destroy());
    socket.on("close", () => upstream.destroy());
  });
  function cut(ms) {
    cutUntil = Date.now() + ms;
    for (const socket of sockets) {
      socket.destroy();
    }
  }
  // The dev service's answer, passed on; while the line is refused it ends its connection, so that none stays open.
  function passHead(res, answer) {
    if (!refusing) {
      res.writeHead(answer.statusCode, answer.rawHeaders);
      return;
    }
    const headers = [];
    for (let index = 0; index + 1 < answer.rawHeaders.length; index += 2) {
      if (!/^(connection|keep-alive)$/i.test(answer.rawHeaders[index])) {
        headers.push(answer.rawHeaders[index], answer.rawHeaders[index + 1]);
      }
    }
    res.shouldKeepAlive = false;
    res.writeHead(answer.statusCode, headers);
  }
  // A break asked for while one is under way makes that one last until the later end, and resolves as it does.
  let refusal = null;
  function refuse(ms) {
    if (refusal) {
      refusal.endsAt = Math.max(refusal.endsAt, Date.now() + ms);
      return refusal.done;
    }
    refusal = { endsAt: Date.now() + ms };
    refusal.done = refuseFor(refusal).finally(() => { refusal = null; });
    return refusal.done;
  }
  async function refuseFor(under) {
    const from = Date.now();
    const first = passed.length;
    refusing = true;
    // The listening socket alone: the HTTP server's own close would also drop the idle connections at once, with a
    // request the host wrote on one before it learnt of the close unread.
    net.Server.prototype.close.call(server);
    // The idle connections are closed from this side only: a request the host wrote on one just before it learnt of the
    // close still reaches the dev service, whose answer then cannot come back; no new one goes on it. So a call of which
    // something went out reached the service, as the plugin must assume of one, and one that met the break found its
    // connection refused.
    for (const socket of sockets) {
      if (!socket.busy && !realtimeSockets.has(socket)) {
        socket.on("error", () => {});
        socket.end();
        setTimeout(() => socket.destroy(), 1000);
      }
    }
    while (Date.now() < under.endsAt) {
      await new Promise((resolve) => setTimeout(resolve, under.endsAt - Date.now()));
    }
    // A call that came during the break came on a connection closed from this side before the host learnt of it: it
    // reached the dev service, and its answer could not go back.
    const lost = passed.slice(first).map((call) => call.method);
    refusing = false;
    // Ended as it listens again: no connection can come before that.
    const until = Date.now();
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(ownPort, "127.0.0.1", () => {
        server.off("error", reject);
        resolve();
      });
    });
    return { from, until, lost };
  }
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const ownPort = server.address().port;
  let blackHoleTimer = null;
  const endBlackHole = () => {
    clearTimeout(blackHoleTimer);
    blackHoleUntil = 0;
    for (const socket of swallowed) {
      socket.destroy();
    }
    swallowed.clear();
  };
  return {
    port: ownPort,
    passed,
    cut,
    refuse,
    at: (method, index, when, fn) => {
      hooks.push({ method, index, when, fn });
    },
    blackHole: (ms) => {
      clearTimeout(blackHoleTimer);
      blackHoleUntil = Math.max(blackHoleUntil, Date.now() + ms);
      blackHoleTimer = setTimeout(endBlackHole, blackHoleUntil - Date.now());
    },
    calm: () => {
      hooks = [];
      for (const method of Object.keys(answers)) {
        delete answers[method];
      }
      cutAt = null;
      cutAtRequest = null;
      closeAt = null;
      refuseAt = null;
      refuseAtCall = null;
      endBlackHole();
    },
    cutRealtime: (ms) => {
      realtimeCutUntil = Date.now() + ms;
      for (const socket of realtimeSockets) {
        socket.destroy();
      }
    },
    upgrades,
    cutAtAnswer: (method, ms, then) => {
      cutAt = { method, ms, then };
    },
    cutAtRequest: (method, ms, then) => {
      cutAtRequest = { method, ms, then };
    },
    refuseAtAnswer: (method, ms, skip = 0, begun = () => {}) => new Promise((done) => {
      refuseAt = { method, ms, skip, done, begun };
    }),
    refuseAtRequest: (method, afterMs, ms, reused = false, begun = () => {}) => new Promise((done) => {
      refuseAtCall = { methods: [method].flat(), afterMs, ms, reused, done, begun };
    }),
    closeAtAnswer: (method) => new Promise((done) => {
      closeAt = { method, done };
    }),
    holdCall: (method) => {
      held = { method };
    },
    release: () => new Promise((resolve) => {
      const upstream = http.request({ host: "127.0.0.1", port, method: "POST", path: held.path, headers: held.headers }, (answer) => {
        answer.resume();
        answer.on("end", () => resolve(answer.statusCode));
      });
      upstream.on("error", () => resolve(0));
      upstream.end(held.body);
    }),
    stop: () => new Promise((resolve) => {
      endBlackHole();
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

export async function post(url, body) {
  const answer = await fetch(url, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });
  if (!answer.ok) {
    throw new Error(`${url}: ${answer.status}`);
  }
}

// What a signed-off host must not leave on the dev service.
export async function leftovers(baseUrl) {
  const state = await (await fetch(`${baseUrl}/__dev/state`)).json();
  const left = [];
  for (const [project, entries] of Object.entries(state.presence ?? {})) {
    for (const session of Object.keys(entries ?? {})) {
      left.push(`presence ${session} in ${project}`);
    }
  }
  for (const session of Object.keys(state.hosts?.sessions ?? {})) {
    left.push(`host session ${session}`);
  }
  for (const key of Object.keys(state.lease?.leases ?? {})) {
    left.push(`lease ${key}`);
  }
  return left;
}

// Every reference a project holds on the dev service (every project's, without one), as {id, projectId, what}: each
// scene's still and its passes, its keys' passes, its clip and pass clips, the scene's own resource and voice-over, and
// each storyboard panel's and placed image's resource of the project's documents. state is /__dev/state.
export function referencesOf(state, projectId) {
  const refs = [];
  const add = (id, owner, what) => {
    if (id) {
      refs.push({ id, projectId: owner, what });
    }
  };
  for (const scene of Object.values(state.sync?.scenes ?? {})) {
    if (projectId !== undefined && scene.projectId !== projectId) {
      continue;
    }
    const binding = scene.binding ?? {};
    const name = `scene "${scene.name ?? scene.id}"`;
    add(binding.stillResourceId, scene.projectId, `the still of ${name}`);
    for (const [pass, id] of Object.entries(binding.passes ?? {})) {
      add(id, scene.projectId, `the ${pass} pass of ${name}`);
    }
    for (const key of binding.keys ?? []) {
      for (const [pass, id] of Object.entries(key.passes ?? {})) {
        add(id, scene.projectId, `the ${pass} pass of the key at tick ${key.frame} of ${name}`);
      }
    }
    add(binding.clipResourceId, scene.projectId, `the clip of ${name}`);
    for (const [pass, id] of Object.entries(binding.clipPasses ?? {})) {
      add(id, scene.projectId, `the ${pass} clip of ${name}`);
    }
    add(scene.resourceId, scene.projectId, `the resource of ${name}`);
    add(scene.voiceoverResourceId, scene.projectId, `the voice-over of ${name}`);
  }
  for (const document of Object.values(state.sync?.documents ?? {})) {
    if (projectId !== undefined && document.projectId !== projectId) {
      continue;
    }
    for (const panel of document.panels ?? []) {
      add(panel.imageResourceId, document.projectId, `the panel at tick ${panel.frame} of document ${document.id}`);
    }
    for (const item of document.items ?? []) {
      add(item.resourceId, document.projectId, `image ${item.id} placed on document ${document.id}`);
    }
  }
  return refs;
}

// The references of a project (every project's, without one), as referencesOf finds them, and those that name a resource
// the service does not hold ready.
export async function sceneReferences(baseUrl, projectId) {
  const state = await (await fetch(`${baseUrl}/__dev/state`)).json();
  const resources = state.resources ?? {};
  const refs = referencesOf(state, projectId).map((ref) => ref.id);
  return { refs, missing: refs.filter((id) => resources[id]?.status !== "ready"), resources };
}
