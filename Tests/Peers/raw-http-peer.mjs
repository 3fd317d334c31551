// A plain node:http peer for answers that a conforming server never gives. Routes:
//   /echo...           answers 200 application/json: the request as received (method, url, HTTP version,
//                      raw header lines in order, body in base64).
//   /hang...           reads the request and never answers.
//   /drop-once...      the first time a path is asked for: reads the request and closes its connection without an
//                      answer (a kept-alive connection that dies as the request reaches the server); after that
//                      answers as /echo does.
//   /drop-and-refuse...  the same, and as it closes that connection the peer stops taking connections for the
//                      milliseconds that "ms=<n>" in the query gives (1000 by default), all of them refused, then takes them
//                      again on its port (a server that goes away as a request reaches it: what libcurl sends again
//                      by itself on a new connection is refused).
//   /reply/<b64url>/... answers exactly what the base64url-encoded JSON after /reply/ describes:
//                      {"status": 200, "headers": [["name", "value"], ...], "body": "<base64>",
//                       "cut": true (optional: close the connection halfway through the body),
//                       "cutAfter": n (optional: announce the whole body's length, send only its first n bytes and
//                       close the connection: a page cut short after its headers),
//                       "nest": n (optional: "@NEST@" in the body becomes n "[" and n "]", so that a
//                       deeply nested body needs no long URL),
//                       "delayMs": n (optional: answer only after n milliseconds),
//                       "trickleMs": n (optional: send the headers at once, then the body one byte every n
//                       milliseconds),
//                       "raw": "<base64>" (optional: send these bytes as they are, status line and headers
//                       included, and close the connection: an answer cut short inside its headers)}.
// Every request is also kept; GET /requests answers them all as JSON, oldest first. One whose body never came whole
// (its client went away first) is kept as its connection closes, with "incomplete": true and what of its body came.
import http from "node:http";
import { announce, stopOnSignal } from "./lib/announce.mjs";

const seen = [];
const hanging = new Set();
const delayed = new Set();
const dropped = new Set();

function describe(req, body) {
  return {
    method: req.method,
    url: req.url,
    httpVersion: req.httpVersion,
    rawHeaders: req.rawHeaders,
    body: body.toString("base64"),
  };
}

function reply(res, answer) {
  if (answer.raw !== undefined) {
    res.socket.write(Buffer.from(answer.raw, "base64"), () => res.socket.destroy());
    return;
  }
  const headers = [];
  for (const [name, value] of answer.headers ?? []) {
    headers.push(name, value);
  }
  let body = Buffer.from(answer.body ?? "", "base64");
  if (answer.nest) {
    body = Buffer.from(body.toString("utf8").replace("@NEST@", "[".repeat(answer.nest) + "]".repeat(answer.nest)), "utf8");
  }
  if (answer.cutAfter >= 0) {
    headers.push("content-length", String(body.length));
    res.writeHead(answer.status ?? 200, headers);
    // Closed once what it sends has gone out, so that the headers and the bytes before the cut arrive.
    res.write(body.subarray(0, answer.cutAfter), () => res.socket.destroy());
    return;
  }
  if (answer.cut) {
    headers.push("content-length", String(body.length + 100));
    res.writeHead(answer.status ?? 200, headers);
    res.write(body);
    res.socket.destroy();
    return;
  }
  headers.push("content-length", String(body.length));
  res.writeHead(answer.status ?? 200, headers);
  if (answer.trickleMs > 0) {
    res.flushHeaders();
    trickle(res, body, 0, answer.trickleMs);
    return;
  }
  res.end(body);
}

function trickle(res, body, sent, intervalMs) {
  const timer = setTimeout(() => {
    delayed.delete(timer);
    if (res.destroyed) {
      return;
    }
    if (sent + 1 >= body.length) {
      res.end(body.subarray(sent));
      return;
    }
    res.write(body.subarray(sent, sent + 1));
    trickle(res, body, sent + 1, intervalMs);
  }, intervalMs);
  delayed.add(timer);
}

const server = http.createServer((req, res) => {
  const chunks = [];
  let ended = false;
  req.on("data", (chunk) => chunks.push(chunk));
  req.on("close", () => {
    if (!ended) {
      seen.push({ ...describe(req, Buffer.concat(chunks)), incomplete: true });
    }
  });
  req.on("end", () => {
    ended = true;
    const body = Buffer.concat(chunks);
    if (req.method === "GET" && req.url === "/requests") {
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify(seen));
      return;
    }
    seen.push(describe(req, body));
    if ((req.url.startsWith("/drop-once") || req.url.startsWith("/drop-and-refuse")) && !dropped.has(req.url)) {
      dropped.add(req.url);
      if (req.url.startsWith("/drop-and-refuse")) {
        const ms = Number(/[?&]ms=(\d+)/.exec(req.url)?.[1] ?? 1000);
        const port = server.address().port;
        server.close();
        setTimeout(() => server.listen(port, "127.0.0.1"), ms);
      }
      req.socket.destroy();
      return;
    }
    if (req.url.startsWith("/echo") || req.url.startsWith("/drop-once") || req.url.startsWith("/drop-and-refuse")) {
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify(describe(req, body)));
      return;
    }
    if (req.url.startsWith("/hang")) {
      hanging.add(res);
      res.on("close", () => hanging.delete(res));
      return;
    }
    const match = /^\/reply\/([A-Za-z0-9_-]+)/.exec(req.url);
    if (match) {
      let answer;
      try {
        answer = JSON.parse(Buffer.from(match[1], "base64url").toString("utf8"));
      } catch (error) {
        res.writeHead(400, { "content-type": "text/plain" });
        res.end(`bad reply: ${error}`);
        return;
      }
      if (answer.delayMs > 0) {
        const timer = setTimeout(() => {
          delayed.delete(timer);
          reply(res, answer);
        }, answer.delayMs);
        delayed.add(timer);
        return;
      }
      reply(res, answer);
      return;
    }
    res.writeHead(404, { "content-type": "text/plain" });
    res.end("no such route");
  });
});

server.listen(0, "127.0.0.1", () => announce({ port: server.address().port }));
stopOnSignal(() => {
  for (const timer of delayed) {
    clearTimeout(timer);
  }
  for (const res of hanging) {
    res.socket?.destroy();
  }
  server.close();
});
