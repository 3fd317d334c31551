// A WebSocket echo server for the engine's WebSockets module tests. Binary messages come back as they
// are; text messages are commands:
//   "close <code> [reason]"   closes with that code and reason
//   "drop"                    ends the TCP connection without a close frame
//   "big <bytes>"             sends one binary message of that size, byte i = i & 0xFF
//   "fragments <bytes> <n>"   sends one binary message of that size as n WebSocket frames
//   "lastclose"               answers "lastclose <code> <reason>" with the close code and reason of the
//                             last connection that the client closed
// Paths: /info answers the chosen subprotocol and the x-test-header request header as a JSON text message;
// /reject answers the upgrade with 404; /hang accepts the TCP connection and never answers the upgrade.
// Options: --tls-cert <pem> --tls-key <pem> serve wss:// instead of ws://.
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import { WebSocketServer } from "ws";
import { announce, stopOnSignal } from "./lib/announce.mjs";

function option(name) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : undefined;
}

const certPath = option("--tls-cert");
const keyPath = option("--tls-key");
const server = certPath
  ? https.createServer({ cert: fs.readFileSync(certPath), key: fs.readFileSync(keyPath) })
  : http.createServer();

const wss = new WebSocketServer({
  noServer: true,
  handleProtocols: (protocols) => (protocols.has("centrifuge-protobuf") ? "centrifuge-protobuf" : protocols.values().next().value ?? false),
});

let lastClose = { code: 0, reason: "" };
const hanging = new Set();

server.on("upgrade", (req, socket, head) => {
  // The server leaves an upgraded socket's errors to its taker: a client that drops the line (a reset) ends that socket
  // only, not the peer.
  socket.on("error", () => socket.destroy());
  const path = new URL(req.url, "http://peer").pathname;
  if (path === "/reject") {
    socket.end("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  if (path === "/hang") {
    hanging.add(socket);
    socket.on("close", () => hanging.delete(socket));
    socket.on("error", () => {});
    return;
  }
  wss.handleUpgrade(req, socket, head, (ws) => wss.emit("connection", ws, req, path));
});

function pattern(size) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = i & 0xff;
  return bytes;
}

wss.on("connection", (ws, req, path) => {
  if (path === "/info") {
    ws.send(JSON.stringify({ protocol: ws.protocol, header: req.headers["x-test-header"] ?? "" }));
  }
  let closedByServer = false;
  ws.on("close", (code, reason) => {
    if (!closedByServer) lastClose = { code, reason: reason.toString("utf8") };
  });
  ws.on("message", (data, isBinary) => {
    if (isBinary) {
      ws.send(data, { binary: true });
      return;
    }
    const [command, ...args] = data.toString("utf8").split(" ");
    if (command === "close") {
      closedByServer = true;
      ws.close(Number(args[0]), args.slice(1).join(" "));
    } else if (command === "drop") {
      closedByServer = true;
      ws.terminate();
    } else if (command === "big") {
      ws.send(pattern(Number(args[0])), { binary: true });
    } else if (command === "fragments") {
      const bytes = pattern(Number(args[0]));
      const parts = Number(args[1]);
      const step = Math.ceil(bytes.length / parts);
      for (let i = 0; i < parts; i++) {
        ws.send(bytes.subarray(i * step, Math.min(bytes.length, (i + 1) * step)), { binary: true, fin: i === parts - 1 });
      }
    } else if (command === "lastclose") {
      ws.send(`lastclose ${lastClose.code} ${lastClose.reason}`);
    }
  });
});

server.listen(Number(option("--port") ?? 0), "127.0.0.1", () => announce({ port: server.address().port }));
stopOnSignal(
  () => { for (const socket of hanging) socket.destroy(); },
  () => { for (const ws of wss.clients) ws.terminate(); },
  () => server.close(),
);
