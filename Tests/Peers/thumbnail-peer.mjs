// A picture server for the scene thumbnail tests, on 127.0.0.1 and an announced port.
//
//   GET /png/<w>x<h>/<anything>   200 with a PNG of that size (1..4096 each side), solid colour
//   GET /empty/...                204 without a body
//   GET /missing/...              404
//   GET /error/...                500
//   GET /garbage/...              200 with bytes that are no picture
//   GET /slow/<ms>/<w>x<h>/...    waits <ms> (at most 30,000) milliseconds, then answers like /png/
//   GET /__log                    every picture request so far: [{path, authorization, at}]
//   POST /__clear                 forgets the log
import http from "node:http";
import { deflateSync } from "node:zlib";
import { announce, stopOnSignal } from "./lib/announce.mjs";

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) {
    c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// An 8-bit RGBA PNG of one colour.
function png(width, height, [r, g, b, a]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const row = Buffer.alloc(1 + width * 4);
  for (let x = 0; x < width; x++) {
    row.set([r, g, b, a], 1 + x * 4);
  }
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

function size(text) {
  const match = /^(\d+)x(\d+)$/.exec(text ?? "");
  if (!match) {
    return null;
  }
  const width = Number(match[1]);
  const height = Number(match[2]);
  return width >= 1 && height >= 1 && width <= 4096 && height <= 4096 ? { width, height } : null;
}

const log = [];

function answerPng(res, dims) {
  if (!dims) {
    res.writeHead(400).end("bad size");
    return;
  }
  const body = png(dims.width, dims.height, [200, 40, 10, 255]);
  res.writeHead(200, { "content-type": "image/png", "content-length": body.length }).end(body);
}

const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  const parts = url.pathname.split("/").filter(Boolean);
  if (req.method === "GET" && url.pathname === "/__log") {
    res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(log));
    return;
  }
  if (req.method === "POST" && url.pathname === "/__clear") {
    log.length = 0;
    res.writeHead(200).end("{}");
    return;
  }
  log.push({ path: url.pathname, authorization: req.headers.authorization ?? "", at: Date.now() });
  switch (parts[0]) {
    case "png":
      answerPng(res, size(parts[1]));
      return;
    case "empty":
      res.writeHead(204).end();
      return;
    case "missing":
      res.writeHead(404).end("not found");
      return;
    case "error":
      res.writeHead(500).end("broken");
      return;
    case "garbage":
      res.writeHead(200, { "content-type": "image/png" }).end(Buffer.from("this is not a picture at all"));
      return;
    case "slow": {
      const delay = Math.min(30000, Math.max(0, Number(parts[1]) || 0));
      setTimeout(() => answerPng(res, size(parts[2])), delay);
      return;
    }
    default:
      res.writeHead(404).end("unknown route");
  }
});

server.listen(0, "127.0.0.1", () => {
  announce({ port: server.address().port });
});
stopOnSignal(() => server.close());
