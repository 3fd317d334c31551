// The dev service's realtime side: every service.publish(channel, data) goes to the Centrifuge peer named by
// --centrifuge-url (POST /api/publish with the JSON text), in the order published, and WebSocket upgrades
// on /connection/websocket are passed through to that peer byte for byte. Without --centrifuge-url
// publications are only recorded and upgrades are refused.
//
// State (service.state.realtime): published, every publication as {channel, type, at, delivered}.
//
// Test control: POST /__dev/realtime {"dropForMs": n} drops every realtime connection passed through, as a line that
// breaks does, and refuses the upgrades that come in the next n ms of the service's clock (503); {"dropForMs": 0}
// drops them and refuses none. Answers {"dropped": count}.
import net from "node:net";

const maxRecorded = 1000;

export function install(service) {
  const centrifugeUrl = service.option("--centrifuge-url", null);
  const target = centrifugeUrl ? new URL(centrifugeUrl) : null;
  if (target && target.protocol !== "http:") {
    throw new Error(`--centrifuge-url must be an http:// URL, not ${centrifugeUrl}`);
  }

  function realtime() {
    service.state.realtime ??= { published: [] };
    return service.state.realtime;
  }

  // The connections passed through, and until when new ones are refused (the service's clock).
  const passed = new Set();
  let refuseUntil = 0;
  service.jsonRoute("/__dev/realtime", async (req, input, reply) => {
    const ms = Number(input.dropForMs ?? 0);
    if (!Number.isFinite(ms) || ms < 0) {
      return reply(400, { error: "dropForMs must be a number of at least 0" });
    }
    const dropped = passed.size;
    for (const socket of [...passed]) {
      socket.destroy();
    }
    refuseUntil = service.now() + ms;
    return reply(200, { dropped });
  });

  // One publication at a time, so that subscribers see them in the order they were made.
  let queue = Promise.resolve();

  service.onPublish((channel, data) => {
    const record = { channel, type: data?.type ?? "", at: new Date(service.now()).toISOString(), delivered: false };
    const published = realtime().published;
    published.push(record);
    if (published.length > maxRecorded) {
      published.shift();
    }
    if (!target) {
      return;
    }
    const text = JSON.stringify(data);
    queue = queue.then(async () => {
      try {
        const response = await fetch(new URL("/api/publish", target), {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify({ channel, text }),
          signal: AbortSignal.timeout(5000),
        });
        record.delivered = response.ok;
        if (!response.ok) {
          console.error(`realtime: publish to ${channel} answered ${response.status}`);
        }
      } catch (error) {
        console.error(`realtime: publish to ${channel} failed: ${error.message}`);
      }
    });
  });

  service.onUpgrade("/connection/websocket", (req, socket, head) => {
    if (!target || service.now() < refuseUntil) {
      socket.end("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\n\r\n");
      return;
    }
    passed.add(socket);
    socket.on("close", () => passed.delete(socket));
    const upstream = net.connect(Number(target.port || 80), target.hostname, () => {
      const lines = [`${req.method} ${req.url} HTTP/${req.httpVersion}`];
      for (let index = 0; index + 1 < req.rawHeaders.length; index += 2) {
        lines.push(`${req.rawHeaders[index]}: ${req.rawHeaders[index + 1]}`);
      }
      upstream.write(`${lines.join("\r\n")}\r\n\r\n`);
      if (head?.length) {
        upstream.write(head);
      }
      socket.pipe(upstream);
      upstream.pipe(socket);
    });
    upstream.on("error", () => socket.destroy());
    socket.on("error", () => upstream.destroy());
    socket.on("close", () => upstream.destroy());
    upstream.on("close", () => socket.destroy());
  });
}
