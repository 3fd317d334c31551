// The dev service's documents as a host sees them: ListDocuments and PlaceHostImages of DocumentsService, on
// the documents kept under service.state.sync.documents (id -> {id, projectId, kind, title, version,
// attached}), which the storyboard sync shares.
//
//   ListDocuments      the project's own documents in the order they were made, then its attached ones.
//   PlaceHostImages    places the images on a whiteboard or storyboard of the project; an empty document id
//                      takes the project's newest whiteboard, and makes one when there is none. Every request
//                      is recorded, as it arrived, in state.documentPlacements; the answer is the document and
//                      one new item id per image, each also kept on the document's items ({id, resourceId, opId}).
//                      A request whose client op id the project's placements already carry is the same placement
//                      sent again: it is answered as that one was and places nothing more.
//
// Test control route (POST, JSON body):
//   /__dev/documents   {"projectId": "...", "documents": [{"id": "...", "kind": "whiteboard", "title": "...",
//                      "attached": false}]}: adds (or replaces) those documents of the project
import { randomUUID } from "node:crypto";
import { toJson } from "@bufbuild/protobuf";

const DOCUMENTS = "zizeva.documents.v1.DocumentsService";

export function install(service) {
  const { Code } = service;
  const placeRequestSchema = service.registry.getMessage("zizeva.documents.v1.PlaceHostImagesRequest");

  function documents() {
    service.state.sync ??= { links: new Map(), scenes: new Map(), documents: new Map() };
    return service.state.sync.documents;
  }

  function placements() {
    service.state.documentPlacements ??= [];
    return service.state.documentPlacements;
  }

  // Project id and client op id of each placement carried out, to its answer.
  function placedOps() {
    service.state.documentPlacedOps ??= new Map();
    return service.state.documentPlacedOps;
  }

  function summaryOf(document) {
    return { id: document.id, kind: document.kind ?? "", title: document.title ?? "", version: document.version ?? 0 };
  }

  function messageOf(document) {
    return { id: document.id, projectId: document.projectId, kind: document.kind ?? "", title: document.title ?? "", version: document.version ?? 0 };
  }

  service.jsonRoute("/__dev/documents", async (req, input, reply) => {
    if (typeof input.projectId !== "string" || !input.projectId || !Array.isArray(input.documents)) {
      return reply(400, { error: "projectId and documents are required" });
    }
    for (const entry of input.documents) {
      if (typeof entry?.id !== "string" || !entry.id) {
        return reply(400, { error: "every document needs an id" });
      }
    }
    for (const entry of input.documents) {
      documents().set(entry.id, {
        id: entry.id,
        projectId: input.projectId,
        kind: String(entry.kind ?? ""),
        title: String(entry.title ?? ""),
        version: 1,
        attached: entry.attached === true,
      });
    }
    return reply(200, {});
  });

  service.implement(DOCUMENTS, "ListDocuments", async (request, call) => {
    service.requireUser(call);
    const own = [...documents().values()].filter((document) => document.projectId === request.projectId);
    return {
      documents: own.filter((document) => !document.attached).map(summaryOf),
      attached: own.filter((document) => document.attached).map(summaryOf),
    };
  });

  service.implement(DOCUMENTS, "PlaceHostImages", async (request, call) => {
    service.requireUser(call);
    placements().push(toJson(placeRequestSchema, request, { registry: service.registry }));
    if (!request.host) {
      service.fail(Code.InvalidArgument, "host is required", "INVALID_ARGUMENT");
    }
    if (request.images.length === 0) {
      service.fail(Code.InvalidArgument, "images are required", "INVALID_ARGUMENT");
    }
    let document;
    if (request.documentId) {
      document = documents().get(request.documentId);
      if (!document || document.projectId !== request.projectId) {
        service.fail(Code.NotFound, `document ${request.documentId} not found`, "DOCUMENT_NOT_FOUND");
      }
      if (document.kind !== "whiteboard" && document.kind !== "storyboard") {
        service.fail(Code.FailedPrecondition, "only whiteboards and storyboards take host images", "FAILED_PRECONDITION");
      }
    } else {
      const boards = [...documents().values()].filter((item) => item.projectId === request.projectId && item.kind === "whiteboard");
      document = boards[boards.length - 1];
      if (!document) {
        document = { id: randomUUID(), projectId: request.projectId, kind: "whiteboard", title: "Whiteboard", version: 0 };
        documents().set(document.id, document);
      }
    }
    const opKey = request.clientOpId ? `${request.projectId}/${request.clientOpId}` : "";
    if (opKey && placedOps().has(opKey)) {
      return placedOps().get(opKey);
    }
    document.version = (document.version ?? 0) + 1;
    const itemIds = request.images.map(() => randomUUID());
    document.items ??= [];
    request.images.forEach((image, index) => document.items.push({ id: itemIds[index], resourceId: image.resourceId, opId: request.clientOpId }));
    const answer = { document: messageOf(document), itemIds };
    if (opKey) {
      placedOps().set(opKey, answer);
    }
    return answer;
  });
}
