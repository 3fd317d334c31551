// The smallest peer: answers GET /ping with "pong". It proves the peer launcher of the test support.
import http from "node:http";
import { announce, stopOnSignal } from "./lib/announce.mjs";

const server = http.createServer((req, res) => {
  if (req.method === "GET" && req.url === "/ping") {
    res.writeHead(200, { "content-type": "text/plain" });
    res.end("pong");
    return;
  }
  res.writeHead(404);
  res.end();
});
server.listen(0, "127.0.0.1", () => announce({ port: server.address().port }));
stopOnSignal(() => server.close());
