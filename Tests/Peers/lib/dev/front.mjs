// A front before the dev service, as a gateway or load balancer stands before a real one: for the calls of a method it
// answers an HTML page of its own (a 502, 503, 504 or 429; a 401 or 403 of a front that checks sign-ins itself and refuses
// calls) instead of the service's answer, or cuts the connection, having passed the call on to the service or not.
//
// Test control: POST /__dev/front {"method": "zizeva.x.v1.FooService/Bar", "status": 503, "times": n, "skip": n,
// "forMs": n, "passOn": true, "giveUpAfterMs": n, "cut": true, "queue": true}
//   lets the next `skip` calls of the method through, then takes the `times` after them (default 1; with "forMs", every
//   call from the first it takes until n ms later on the service's clock). A call taken is passed on to the service
//   ("passOn", which carries it out and answers the front) or not; the front answers it with its page of `status` once
//   the service answered it, or after giveUpAfterMs of the service's clock if that comes first (the service goes on
//   with the call), or at once when it was not passed on. With "cut" the connection is closed instead of the page.
//   "queue" adds the script after the method's earlier ones, as /__dev/script does; {"method": ..., "times": 0} ends
//   them. A call passed on is recorded with the page its caller got ("page" in GET /__dev/calls), one not passed on
//   is recorded by the front, with its request.
import http from "node:http";
import { readBody } from "../read-body.mjs";
import { gunzipSync } from "node:zlib";
import { fromBinary, fromJson, toJson } from "@bufbuild/protobuf";

const pageText = { 401: "Unauthorized", 403: "Forbidden", 429: "Too Many Requests", 502: "Bad Gateway", 503: "Service Unavailable", 504: "Gateway Time-out" };

// A front's own page of status, as {contentType, body}: the HTML page it answers here, or with json a JSON body with a
// code of the front's own (a number, not the protocol's error), as some gateways answer. The host's checks answer the
// same pages from their own front (Tests/Host/lib).
export function frontPage(status, { json = false } = {}) {
  const title = pageText[status] ?? "Error";
  return json
    ? { contentType: "application/json", body: JSON.stringify({ code: status, message: title.toLowerCase() }) }
    : { contentType: "text/html", body: `<html><body><h1>${status} ${title}</h1></body></html>` };
}

export function install(service) {
  const scripts = new Map();

  service.onReset(() => scripts.clear());

  service.jsonRoute("/__dev/front", async (req, input, reply) => {
    if (typeof input.method !== "string" || !input.method) {
      return reply(400, { error: "method is required" });
    }
    const status = Number(input.status ?? 502);
    if (!Number.isInteger(status) || status < 100 || status > 599) {
      return reply(400, { error: "status must be an HTTP status" });
    }
    if (input.queue !== true || !scripts.has(input.method)) {
      scripts.set(input.method, []);
    }
    scripts.get(input.method).push({
      status,
      times: Number(input.times ?? 1),
      skip: Number(input.skip ?? 0),
      forMs: Number(input.forMs ?? 0),
      passOn: input.passOn === true,
      giveUpAfterMs: Number(input.giveUpAfterMs ?? 0),
      cut: input.cut === true,
    });
    return reply(200, {});
  });

  // The script that takes this call of the method, if one does (counting the call).
  function take(method) {
    const queue = scripts.get(method) ?? [];
    while (queue.length > 0) {
      const script = queue[0];
      if (script.forMs > 0 && script.skip === 0) {
        script.spellEndsAt ??= service.now() + script.forMs;
        script.times = service.now() < script.spellEndsAt ? Infinity : 0;
      }
      if (script.skip > 0) {
        script.skip -= 1;
        return null;
      }
      if (script.times > 0) {
        script.times -= 1;
        return script;
      }
      queue.shift();
    }
    return null;
  }

  // Passes the call on to the service; resolves once its answer came whole, or the service's connection failed.
  function passOn(req, body, status, cut) {
    return new Promise((resolve) => {
      const headers = { ...req.headers, "x-dev-front-page": String(status), ...(cut ? { "x-dev-front-cut": "1" } : {}) };
      const upstream = http.request(new URL(req.url, service.baseUrl), { method: req.method, headers }, (answer) => {
        answer.resume();
        answer.on("end", resolve);
        answer.on("error", resolve);
      });
      upstream.on("error", resolve);
      upstream.end(body);
    });
  }

  // The request of a call the front kept from the service, in the JSON form the calls record keeps (null when it cannot
  // be read), so that the record tells apart the calls of one method it answered.
  function requestJson(method, req, body) {
    try {
      const [serviceName, methodName] = method.split("/");
      const input = service.registry.getService(serviceName)?.methods.find((m) => m.name === methodName)?.input;
      if (!input) {
        return null;
      }
      const bytes = String(req.headers["content-encoding"] ?? "").includes("gzip") ? gunzipSync(body) : body;
      const json = String(req.headers["content-type"] ?? "").includes("json")
        ? fromJson(input, JSON.parse(bytes.toString("utf8")), { registry: service.registry })
        : fromBinary(input, bytes);
      const recorded = toJson(input, json, { registry: service.registry });
      return JSON.stringify(recorded).length <= 8192 ? recorded : null;
    } catch {
      return null;
    }
  }

  service.intercept((req) => {
    if (req.method !== "POST" || req.headers["x-dev-front-page"]) {
      return null;
    }
    const method = new URL(req.url, "http://localhost").pathname.replace(/^\//, "");
    const script = scripts.has(method) ? take(method) : null;
    if (!script) {
      return null;
    }
    return async (request, res) => {
      const body = await readBody(request);
      if (script.passOn) {
        const answered = passOn(request, body, script.status, script.cut);
        await service.waitOn(script.giveUpAfterMs > 0 ? Promise.race([answered, service.sleep(script.giveUpAfterMs)]) : answered);
      } else {
        service.recordCall({ method, page: script.status, ...(script.cut ? { cut: true } : {}), auth: Boolean(request.headers.authorization), request: requestJson(method, request, body) });
      }
      if (script.cut) {
        request.socket.destroy();
        return;
      }
      const page = frontPage(script.status);
      res.writeHead(script.status, { "content-type": page.contentType, "content-length": String(Buffer.byteLength(page.body)) });
      res.end(page.body);
    };
  });
}
