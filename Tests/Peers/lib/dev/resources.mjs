// The dev service's resources: uploads singly and in batches, finalisation, deletion, and the HTTP PUT sink
// that receives the bytes. Resources live in service.state.resources (id -> record); the bytes of an
// upload are kept as <blobDir>/<resource id>.
//
//   CreateUpload(s)    checks type and size, creates a resource in status "uploading" and answers a PUT URL
//                      on this server with the headers the PUT must carry (Content-Type and a per-upload
//                      token). With content_sha256 set, a ready resource of the caller with the same hash
//                      and size is answered as `existing` instead. CreateUploads takes 1 to 16 items, all or
//                      nothing.
//   PUT /upload/<id>   the sink: refuses a request without the asked-for headers, with a bearer token or the
//                      plugin header, or whose bytes differ from the declared size or hash; stores the bytes
//                      and marks the resource "uploaded".
//   FinalizeUpload(s)  turns an uploaded resource into a ready one (checks the storage quota); each item of
//                      FinalizeUploads succeeds or fails on its own, failures as UploadItemError (a script's
//                      itemError, dev-service.mjs, fails the items it names so; it fails a CreateUploads whole).
//                      A finalisation may go twice for one resource (a client that never heard the first's answer
//                      finalises again): one of a resource that is ready already is answered with it, as the first
//                      was, and does nothing again (no second quota check; a ready resource counts once).
//   DeleteResource     removes the resource and its bytes.
//   GetResource        the resource's reference.
//
// Test control routes (POST, JSON bodies):
//   /upload-sink/script  {"status": 500, "times": 1, "delayMs": 0}: the next `times` PUTs (default 1) wait
//                        delayMs and then answer that status; a 2xx status still stores the bytes; with
//                        "drop": true each is read whole and its connection closed without an answer instead (a
//                        kept-alive connection that dies as the PUT reaches the sink); with "cut": true each is
//                        read whole and answered that status with a text/html page of 200 bytes, its connection
//                        closed after the first 13 of them (a front's page cut short); with "answerDelayMs": n each
//                        is stored at once and answered n ms later, whether or not its caller is still there (a store
//                        slow on the way back); with "forMs": n every PUT from the first one it takes until n ms later,
//                        whatever `times` says (a spell); with "location": a path, each failure status goes with that
//                        Location header (a store that sends the PUT elsewhere)
//   /upload-sink/quota   {"bytes": n}: the storage quota of every user (0 or absent: none)
//   /upload-sink/answers {"dropCreateItems": n, "omitPutUrl": true, "dropFinalizeItems": n,
//                         "contentTypeHeader": {"name": "content-type", "value": "image/png"}}: malformed
//                        answers, each once: the next CreateUploads answer leaves out its last n items (their
//                        resources are created all the same); the next create answer carries no PUT URL; the
//                        next FinalizeUploads leaves its last n ids alone and out of the answer; the next
//                        create answer names the PUT's content type under that header name, and the service
//                        pins that type instead of the requested one
//   /upload-sink/reset   drops the scripts, the malformed answers and the quota
//
// A PUT the sink holds (delayMs, answerDelayMs) is noted as held (service.holding) until its answer went.
//
// state.uploads counts what arrived: puts [{resourceId, status, headers}] (a dropped one says whether its connection
// had carried an earlier request: reused), deletes [resource ids].
import { createHash, randomBytes } from "node:crypto";
import { fromBinary } from "@bufbuild/protobuf";
import { rmSync, writeFileSync } from "node:fs";
import path from "node:path";

const RESOURCES = "zizeva.resources.v1.ResourcesService";
const MaxBatchItems = 16;
const MaxUploadBytes = 512 * 1024 * 1024;
const UploadTtlSeconds = 15 * 60;

function timestampIn(seconds, nowMs) {
  const ms = nowMs + seconds * 1000;
  return { seconds: BigInt(Math.floor(ms / 1000)), nanos: (ms % 1000) * 1e6 };
}

export function install(service) {
  const { Code } = service;
  const ErrorDetailsSchema = service.registry.getMessage("zizeva.common.v1.ErrorDetails");
  let sinkScripts = [];
  let quotaBytes = 0;
  let faults = {};

  const reset = () => {
    service.state.resources = new Map();
    service.state.uploads = { puts: [], deletes: [] };
    sinkScripts = [];
    quotaBytes = 0;
    faults = {};
  };
  reset();
  service.onReset(reset);

  const resources = () => service.state.resources;
  const blobPath = (id) => path.join(service.blobDir, id);

  function refOf(record) {
    return {
      id: record.id,
      filename: record.filename,
      originalFilename: record.filename,
      contentType: record.contentType,
      mimeType: record.contentType,
      size: BigInt(record.size),
      projectId: record.projectId,
      url: `${service.baseUrl}/files/${record.id}`,
      processingStatus: record.status,
    };
  }

  function usedBytes(userId) {
    let total = 0;
    for (const record of resources().values()) {
      if (record.userId === userId && record.status === "ready") {
        total += record.size;
      }
    }
    return total;
  }

  // Refuses what the service would refuse before creating anything; throws a ConnectError.
  function validate(request) {
    const size = Number(request.size);
    if (!/^(image|video|audio)\/[\w.+-]+$/i.test(request.contentType)) {
      service.fail(Code.InvalidArgument, `content type "${request.contentType}" is not accepted`, "UNSUPPORTED_CONTENT_TYPE");
    }
    if (!(size > 0) || size > MaxUploadBytes) {
      service.fail(Code.InvalidArgument, `size ${size} is out of range`, "INVALID_SIZE");
    }
    if (request.contentSha256 !== undefined && !/^[0-9a-f]{64}$/.test(request.contentSha256)) {
      service.fail(Code.InvalidArgument, "content_sha256 must be 64 lower-case hex digits", "INVALID_HASH");
    }
  }

  function createOne(request, user) {
    const size = Number(request.size);
    if (request.contentSha256 !== undefined) {
      for (const record of resources().values()) {
        if (record.userId === user.id && record.status === "ready" && record.sha256 === request.contentSha256 && record.size === size) {
          return { existing: refOf(record) };
        }
      }
    }
    const id = service.newId("res");
    const token = randomBytes(18).toString("base64url");
    const pinned = faults.contentTypeHeader;
    delete faults.contentTypeHeader;
    const contentType = pinned ? pinned.value : request.contentType;
    // Struct fields arrive as plain JSON objects.
    const metadata = request.metadata ?? {};
    resources().set(id, {
      id,
      userId: user.id,
      projectId: request.projectId ?? "",
      filename: request.filename,
      contentType,
      size,
      sha256: request.contentSha256 ?? "",
      metadata,
      status: "uploading",
      token,
      stored: null,
    });
    return {
      resourceId: id,
      putUrl: faults.omitPutUrl ? "" : `${service.baseUrl}/upload/${id}`,
      headers: { [pinned ? pinned.name : "Content-Type"]: contentType, "X-Zizeva-Upload-Token": token },
      expiresAt: timestampIn(UploadTtlSeconds, service.now()),
    };
  }

  // Finalises one resource; throws a ConnectError for the item.
  function finalizeOne(resourceId, user) {
    const record = resources().get(resourceId);
    if (!record || record.userId !== user.id) {
      service.fail(Code.NotFound, `resource ${resourceId} not found`, "RESOURCE_NOT_FOUND");
    }
    if (record.status === "ready") {
      // Finalised before: answered as then, and counted once.
      return refOf(record);
    }
    if (record.status !== "uploaded") {
      service.fail(Code.FailedPrecondition, `resource ${resourceId} has not been uploaded`, "UPLOAD_INCOMPLETE");
    }
    if (quotaBytes > 0 && usedBytes(user.id) + record.size > quotaBytes) {
      service.fail(Code.ResourceExhausted, "storage quota exceeded", "STORAGE_EXCEEDED", { quota: String(quotaBytes) });
    }
    record.status = "ready";
    return refOf(record);
  }

  service.implement(RESOURCES, "CreateUpload", async (request, call) => {
    const user = service.requireUser(call);
    validate(request);
    const answer = createOne(request, user);
    delete faults.omitPutUrl;
    return answer;
  });

  // The items of a batch that a script's itemError names (dev-service.mjs: "item" and "count").
  function itemsOfError(itemError, length) {
    const from = Number(itemError.item ?? 0);
    const count = Number(itemError.count ?? 1);
    return (index) => index >= from && index < from + count && index < length;
  }

  service.implement(RESOURCES, "CreateUploads", async (request, call) => {
    const user = service.requireUser(call);
    if (request.items.length < 1 || request.items.length > MaxBatchItems) {
      service.fail(Code.InvalidArgument, `a batch takes 1 to ${MaxBatchItems} items, not ${request.items.length}`, "INVALID_BATCH");
    }
    request.items.forEach(validate);
    if (call.itemError) {
      // All or nothing: an item the service cannot take fails the batch.
      const named = itemsOfError(call.itemError, request.items.length);
      const index = request.items.findIndex((item, at) => named(at));
      if (index >= 0) {
        const { code, message, reason, context } = call.itemError;
        service.fail(code ?? "resource_exhausted", `items[${index}]: ${message ?? "scripted item failure"}`, reason, { item: String(index), ...(context ?? {}) });
      }
    }
    const items = request.items.map((item) => createOne(item, user));
    delete faults.omitPutUrl;
    const drop = Number(faults.dropCreateItems ?? 0);
    delete faults.dropCreateItems;
    return { items: items.slice(0, Math.max(0, items.length - drop)) };
  });

  service.implement(RESOURCES, "FinalizeUpload", async (request, call) => {
    const user = service.requireUser(call);
    return { resource: finalizeOne(request.resourceId, user) };
  });

  service.implement(RESOURCES, "FinalizeUploads", async (request, call) => {
    const user = service.requireUser(call);
    if (request.resourceIds.length < 1 || request.resourceIds.length > MaxBatchItems) {
      service.fail(Code.InvalidArgument, `a batch takes 1 to ${MaxBatchItems} ids, not ${request.resourceIds.length}`, "INVALID_BATCH");
    }
    const drop = Number(faults.dropFinalizeItems ?? 0);
    delete faults.dropFinalizeItems;
    const answered = request.resourceIds.slice(0, Math.max(0, request.resourceIds.length - drop));
    const named = call.itemError ? itemsOfError(call.itemError, answered.length) : () => false;
    const items = answered.map((id, index) => {
      try {
        if (named(index)) {
          const { code, message, reason, context } = call.itemError;
          service.fail(code ?? "resource_exhausted", message ?? "scripted item failure", reason, context);
        }
        return { result: { case: "resource", value: finalizeOne(id, user) } };
      } catch (error) {
        const detail = error.details?.[0];
        const details = detail ? fromBinary(ErrorDetailsSchema, detail.value) : undefined;
        return { result: { case: "error", value: { connectCode: error.code ?? Code.Unknown, message: error.rawMessage ?? String(error.message), details } } };
      }
    });
    return { items };
  });

  service.implement(RESOURCES, "GetResource", async (request, call) => {
    const user = service.requireUser(call);
    const record = resources().get(request.resourceId);
    if (!record || record.userId !== user.id) {
      service.fail(Code.NotFound, `resource ${request.resourceId} not found`, "RESOURCE_NOT_FOUND");
    }
    return { resource: refOf(record) };
  });

  service.implement(RESOURCES, "DeleteResource", async (request, call) => {
    const user = service.requireUser(call);
    service.state.uploads.deletes.push(request.resourceId);
    const record = resources().get(request.resourceId);
    if (!record || record.userId !== user.id) {
      service.fail(Code.NotFound, `resource ${request.resourceId} not found`, "RESOURCE_NOT_FOUND");
    }
    resources().delete(record.id);
    rmSync(blobPath(record.id), { force: true });
    return { message: "deleted" };
  });

  // The sink of the PUT URLs.
  service.route("PUT", "/upload/", async (req, res, body) => {
    const id = decodeURIComponent(new URL(req.url, "http://localhost").pathname.slice("/upload/".length));
    const headers = {
      contentType: req.headers["content-type"] ?? null,
      token: req.headers["x-zizeva-upload-token"] ?? null,
      authorization: req.headers.authorization ?? null,
      plugin: req.headers["x-zizeva-plugin"] ?? null,
    };
    const answer = (status, text, more = {}) => {
      service.state.uploads.puts.push({ resourceId: id, status, headers: { contentType: headers.contentType, hasToken: headers.token !== null } });
      res.writeHead(status, { "content-type": "text/plain", ...more });
      res.end(text);
    };

    if (sinkScripts[0]?.forMs > 0) {
      sinkScripts[0].spellEndsAt ??= service.now() + sinkScripts[0].forMs;
      if (service.now() >= sinkScripts[0].spellEndsAt) {
        sinkScripts.shift();
      }
    }
    const script = sinkScripts[0];
    if (script?.delayMs > 0 || script?.answerDelayMs > 0) {
      const done = service.holding(`PUT ${id}`);
      res.on("close", done);
    }
    if (script) {
      script.times -= script.forMs > 0 ? 0 : 1;
      if (script.times <= 0) {
        sinkScripts.shift();
      }
      if (script.delayMs > 0) {
        const gone = new AbortController();
        res.on("close", () => gone.abort());
        const closed = await service.sleep(script.delayMs, gone.signal).then(() => false, () => true);
        if (closed) {
          service.state.uploads.puts.push({ resourceId: id, status: "aborted", headers: {} });
          return;
        }
      }
      if (script.drop) {
        service.state.uploads.puts.push({ resourceId: id, status: "dropped", headers: {}, reused: service.earlierRequestsOn(req) > 0 });
        req.socket.destroy();
        return;
      }
      if (script.cut) {
        service.state.uploads.puts.push({ resourceId: id, status: "cut", headers: {} });
        const page = Buffer.from(`<html><body>${script.status} from the front</body></html>`.padEnd(200, " "));
        res.writeHead(script.status, { "content-type": "text/html", "content-length": String(page.length) });
        res.write(page.subarray(0, 13), () => req.socket.destroy());
        return;
      }
      if (script.status < 200 || script.status > 299) {
        return answer(script.status, "scripted sink failure", script.location ? { location: script.location } : {});
      }
    }

    const record = resources().get(id);
    if (!record || record.status !== "uploading") {
      return answer(404, "no upload is open under this URL");
    }
    if (headers.token !== record.token) {
      return answer(403, "the upload token header is missing or wrong");
    }
    if (headers.contentType !== record.contentType) {
      return answer(403, `Content-Type must be ${record.contentType}, got ${headers.contentType}`);
    }
    if (headers.authorization !== null || headers.plugin !== null) {
      return answer(400, "an upload URL takes no bearer token and no plugin header");
    }
    const sha256 = createHash("sha256").update(body).digest("hex");
    if (body.length !== record.size) {
      return answer(400, `declared ${record.size} bytes, received ${body.length}`);
    }
    if (record.sha256 && record.sha256 !== sha256) {
      return answer(400, "the bytes do not match the declared SHA-256");
    }
    writeFileSync(blobPath(id), body);
    record.status = "uploaded";
    record.stored = { size: body.length, sha256 };
    if (!record.sha256) {
      record.sha256 = sha256;
    }
    if (script?.answerDelayMs > 0) {
      await service.sleep(script.answerDelayMs);
    }
    return answer(script ? script.status : 200, "");
  });

  service.jsonRoute("/upload-sink/", async (req, input, reply) => {
    if (req.url === "/upload-sink/script") {
      sinkScripts.push({ status: Number(input.status ?? 200), times: Number(input.times ?? 1), delayMs: Number(input.delayMs ?? 0), drop: input.drop === true, cut: input.cut === true,
        answerDelayMs: Number(input.answerDelayMs ?? 0), forMs: Number(input.forMs ?? 0), location: typeof input.location === "string" ? input.location : "" });
      return reply(200, {});
    }
    if (req.url === "/upload-sink/quota") {
      quotaBytes = Number(input.bytes ?? 0);
      return reply(200, {});
    }
    if (req.url === "/upload-sink/answers") {
      faults = { ...faults, ...input };
      return reply(200, {});
    }
    if (req.url === "/upload-sink/reset") {
      sinkScripts = [];
      quotaBytes = 0;
      faults = {};
      return reply(200, {});
    }
    return reply(404, { error: "no such sink control route" });
  });
}
