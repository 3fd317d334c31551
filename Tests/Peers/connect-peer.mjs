// A Connect server on connect-node that serves every service of the schema, built at run time from the
// descriptor set given as the first argument. It speaks Connect (binary and JSON, GET for side-effect-free
// methods) and gRPC-Web. Two listeners share the handlers: "port" compresses answers only above the
// library's default size, "gzipPort" gzips every answer the client accepts compressed.
//
// Every method answers by the request's control headers:
//   x-peer-fail: <code name>      fail with that Connect code; x-peer-message gives the (percent-encoded) text,
//                                 x-peer-details a JSON array of {"type", "value" (base64)} details
//   x-peer-delay-ms: <n>          answer after n milliseconds
//   x-peer-hang: 1                never answer (until the client goes away)
//   x-peer-response: <json>       the response message in JSON (default: an empty message)
// and echoes the request in the response headers: x-peer-echo (the request message, binary, base64),
// x-peer-http-method, x-peer-protocol, x-peer-timeout-ms, x-peer-request-headers (base64 of a JSON object),
// x-peer-list (a comma-separated value), and in the trailers x-peer-trailer and x-peer-trailer-list.
import { readFileSync } from "node:fs";
import http from "node:http";
import { create, fromBinary, fromJson, toBinary } from "@bufbuild/protobuf";
import { createFileRegistry } from "@bufbuild/protobuf";
import { FileDescriptorSetSchema } from "@bufbuild/protobuf/wkt";
import { ConnectError, Code } from "@connectrpc/connect";
import { connectNodeAdapter } from "@connectrpc/connect-node";
import { announce, stopOnSignal } from "./lib/announce.mjs";
import { codesByName, waitFor } from "./lib/connect-codes.mjs";

const descriptorSetPath = process.argv[2];
if (!descriptorSetPath) {
  console.error("usage: connect-peer.mjs <descriptor set>");
  process.exit(2);
}
const registry = createFileRegistry(fromBinary(FileDescriptorSetSchema, readFileSync(descriptorSetPath)));

function handlerFor(method) {
  return async (request, ctx) => {
    const header = (name) => ctx.requestHeader.get(name);
    const headersSeen = {};
    ctx.requestHeader.forEach((value, name) => {
      headersSeen[name] = value;
    });

    ctx.responseHeader.set("x-peer-echo", Buffer.from(toBinary(method.input, request)).toString("base64"));
    ctx.responseHeader.set("x-peer-http-method", ctx.requestMethod);
    ctx.responseHeader.set("x-peer-protocol", ctx.protocolName);
    ctx.responseHeader.set("x-peer-timeout-ms", String(ctx.timeoutMs() ?? -1));
    ctx.responseHeader.set("x-peer-request-headers", Buffer.from(JSON.stringify(headersSeen)).toString("base64"));
    ctx.responseHeader.set("x-peer-list", "alpha, beta");
    ctx.responseTrailer.set("x-peer-trailer", "done");
    ctx.responseTrailer.set("x-peer-trailer-list", "1, 2");

    if (header("x-peer-hang") === "1") {
      await new Promise((resolve, reject) => ctx.signal.addEventListener("abort", () => reject(ctx.signal.reason)));
    }
    const delay = Number(header("x-peer-delay-ms") ?? 0);
    if (delay > 0) {
      await waitFor(delay, ctx.signal);
    }

    const failName = header("x-peer-fail");
    if (failName) {
      const code = codesByName.get(failName.toLowerCase()) ?? Code.Unknown;
      const message = decodeURIComponent(header("x-peer-message") ?? "");
      const error = new ConnectError(message, code);
      for (const detail of JSON.parse(header("x-peer-details") ?? "[]")) {
        error.details.push({ type: detail.type, value: Buffer.from(detail.value, "base64") });
      }
      throw error;
    }

    const responseJson = header("x-peer-response");
    return responseJson ? fromJson(method.output, JSON.parse(responseJson), { registry }) : create(method.output);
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
        implementation[method.localName] = handlerFor(method);
      }
    }
    router.service(type, implementation);
  }
}

function listen(compressMinBytes) {
  const handler = connectNodeAdapter({
    routes,
    connect: true,
    grpcWeb: true,
    grpc: false,
    compressMinBytes,
    jsonOptions: { registry },
  });
  const server = http.createServer(handler);
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const plain = await listen(undefined);
const gzipping = await listen(0);
announce({ port: plain.address().port, gzipPort: gzipping.address().port });
stopOnSignal(
  () => plain.closeAllConnections(),
  () => gzipping.closeAllConnections(),
  () => plain.close(),
  () => gzipping.close(),
);
