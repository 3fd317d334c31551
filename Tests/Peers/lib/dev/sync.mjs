// The dev service's projects and sequencer sync: projects (ListProjects, CreateProject, GetProject, DeleteProject) under
// service.state.projects, and SequencerSyncService (LinkProject, UnlinkProject, GetLinkState, SyncMarkers,
// UnbindMarker) with DocumentsService.SyncStoryboardPanels under service.state.sync.
//
// ListProjects sorts by "created", "name" or "updated" (a leading minus sorts descending; "-updated", newest
// first, unless the request says), finds by a part of the name (any letter case), keeps to the caller's own
// projects for the scope "my" (signed in only), and pages by the request's page (1-based) and per_page (at
// most 100; without a page every project on one page); each request, as the client sent it in JSON, is kept in
// service.state.projectListRequests. DeleteProject removes a project of the caller's own, with its link and scenes
// (another user's is refused). Test control:
//   POST /__dev/projects  {"count": n, "namePrefix": "Project", "aspectRatio": "16:9"} or {"projects": [{"name",
//                         "description", "aspectRatio", "ownerId" (default "user_dev"), "externalLink",
//                         "sequences"}]}: adds projects, each updated after the one before (the last one is the
//                         newest); a given externalLink/sequences (JSON form of the messages) is what GetProject
//                         answers while the project has no live link. Answers {"ids": [...]}.
//
// Model: a project links at most one sequence (by sequence GUID, letter case ignored). Every marker of a
// linked sequence is bound to one scene of the project; a scene belongs to the sequence id the link was
// given. Every accepted change raises the link's version by one; a marker send whose base_version is not
// the current version is refused with VERSION_CONFLICT. A marker's clip and its pass clips become the scene's
// (binding.clipResourceId, binding.clipPasses by pass name); a send without a clip leaves them as they were. Each key
// keeps its passes (binding.keys[].passes by pass name); a key sent without passes keeps the ones it had.
// The lease RPCs are another module's.
import { randomUUID } from "node:crypto";
import { toJson } from "@bufbuild/protobuf";

const SYNC = "zizeva.unreal.v1.SequencerSyncService";
const PROJECTS = "zizeva.projects.v1.ProjectsService";
const DOCUMENTS = "zizeva.documents.v1.DocumentsService";

function sameText(a, b) {
  return String(a ?? "").toLowerCase() === String(b ?? "").toLowerCase();
}

function timestampAt(ms) {
  return { seconds: BigInt(Math.floor(ms / 1000)), nanos: (ms % 1000) * 1e6 };
}

// "N/D" ticks per second; null when it is not a usable rational.
function parseRational(text) {
  const match = /^\s*(\d+)\s*\/\s*(\d+)\s*$/.exec(text ?? "");
  if (!match) {
    return null;
  }
  const numerator = Number(match[1]);
  const denominator = Number(match[2]);
  return numerator >= 1 && denominator >= 1 ? { numerator, denominator } : null;
}

// The span status and its length in seconds: 3 to 10 seconds is "ok".
function classifySpan(start, end, hasEnd, rate) {
  if (!hasEnd || !rate) {
    return { status: "missing_end", seconds: 0 };
  }
  const ticks = Number(end - start);
  if (ticks < 1) {
    return { status: "invalid_span", seconds: 0 };
  }
  const seconds = (rate.denominator * ticks) / rate.numerator;
  return seconds >= 2.999 && seconds <= 10.001 ? { status: "ok", seconds } : { status: "invalid_span", seconds: 0 };
}

export function install(service) {
  const { Code } = service;
  const listRequestSchema = service.registry.getMessage("zizeva.projects.v1.ListProjectsRequest");

  function projects() {
    service.state.projects ??= new Map();
    return service.state.projects;
  }

  function sync() {
    service.state.sync ??= { links: new Map(), scenes: new Map(), documents: new Map() };
    return service.state.sync;
  }

  function projectOrFail(projectId) {
    const project = projects().get(projectId);
    if (!project) {
      service.fail(Code.NotFound, `project ${projectId} not found`, "PROJECT_NOT_FOUND");
    }
    return project;
  }

  // A new project, updated after every project before it.
  function addProject(fields) {
    service.state.projectUpdates = (service.state.projectUpdates ?? 0) + 1;
    const now = timestampAt(service.now());
    const project = { id: randomUUID(), ...fields, createdAt: now, updatedAt: now, createdOrder: service.state.projectUpdates, updateOrder: service.state.projectUpdates };
    projects().set(project.id, project);
    return project;
  }

  function externalLinkOf(link) {
    return {
      host: "unreal",
      sequencePath: link.sequencePath,
      sequenceGuid: link.sequenceGuid,
      linkedBy: link.linkedBy,
      linkedAt: link.linkedAt,
      pluginVersion: link.pluginVersion,
      engineVersion: link.engineVersion,
      hostProject: link.hostProject,
      level: link.level,
    };
  }

  // The link of the project for that sequence GUID, or a refusal with the service's reason.
  function linkOrFail(projectId, sequenceGuid) {
    const link = sync().links.get(projectId);
    if (!link) {
      service.fail(Code.FailedPrecondition, "the project is not linked", "PROJECT_NOT_LINKED");
    }
    if (!sameText(link.sequenceGuid, sequenceGuid)) {
      service.fail(Code.FailedPrecondition, "the sequence is not the linked one", "SEQUENCE_MISMATCH");
    }
    return link;
  }

  function scenesOf(projectId, sequenceId) {
    return [...sync().scenes.values()].filter((scene) => scene.projectId === projectId && scene.sequenceId === sequenceId);
  }

  function sceneMessage(scene) {
    return {
      id: scene.id,
      name: scene.name,
      description: scene.description,
      sequenceId: scene.sequenceId,
      refined: scene.refined,
      position: scene.position,
      // The picture it shows, as a read gives it.
      resourceId: scene.resourceId ?? "",
      resourceType: scene.resourceType ?? 0,
      binding: scene.binding
        ? {
            host: "unreal",
            markerId: scene.binding.markerId,
            markerFrame: scene.binding.markerFrame,
            nextMarkerFrame: scene.binding.nextMarkerFrame,
            tickResolution: scene.binding.tickResolution,
            stillResourceId: scene.binding.stillResourceId,
            spanStatus: scene.binding.spanStatus,
            note: scene.binding.note,
            passes: scene.binding.passes,
            contentHash: scene.binding.contentHash,
          }
        : undefined,
    };
  }

  // ---- ProjectsService ----

  service.implement(PROJECTS, "CreateProject", async (request, call) => {
    if (!request.name) {
      service.fail(Code.InvalidArgument, "name is required", "INVALID_ARGUMENT");
    }
    const project = addProject({
      ownerId: call.userId ?? "user_dev",
      name: request.name,
      description: request.description,
      type: request.type || "video",
      aspectRatio: request.aspectRatio || "16:9",
    });
    return { project: projectMessage(project) };
  });

  service.implement(PROJECTS, "GetProject", async (request) => {
    return { project: projectMessage(projectOrFail(request.projectId)) };
  });

  service.implement(PROJECTS, "DeleteProject", async (request, call) => {
    const user = service.requireUser(call);
    const project = projectOrFail(request.projectId);
    if (project.ownerId !== user.id) {
      service.fail(Code.PermissionDenied, `project ${request.projectId} is not yours`, "PERMISSION_DENIED");
    }
    projects().delete(project.id);
    sync().links.delete(project.id);
    for (const [id, scene] of sync().scenes) {
      if (scene.projectId === project.id) {
        sync().scenes.delete(id);
      }
    }
    return {};
  });

  // The orders ListProjects knows by sort key; a leading minus sorts descending. "-updated" when none is given.
  const listOrders = {
    created: (a, b) => a.createdOrder - b.createdOrder,
    name: (a, b) => a.name.localeCompare(b.name) || a.createdOrder - b.createdOrder,
    updated: (a, b) => a.updateOrder - b.updateOrder,
  };

  service.implement(PROJECTS, "ListProjects", async (request, call) => {
    service.state.projectListRequests ??= [];
    service.state.projectListRequests.push(toJson(listRequestSchema, request));
    const sort = request.sort || "-updated";
    const order = listOrders[sort.replace(/^-/, "")];
    if (!order) {
      service.fail(Code.InvalidArgument, `sort "${sort}" is not one of created, name, updated (with or without a leading minus)`, "INVALID_ARGUMENT");
    }
    // "my": the caller's own projects only.
    const owner = request.scope === "my" ? service.requireUser(call).id : null;
    const search = (request.search ?? "").toLowerCase();
    const descending = sort.startsWith("-");
    const all = [...projects().values()]
      .filter((project) => !search || project.name.toLowerCase().includes(search))
      .filter((project) => owner === null || project.ownerId === owner)
      .sort((a, b) => (descending ? order(b, a) : order(a, b)));
    const paged = request.page !== undefined;
    const perPage = paged ? Math.min(Math.max(request.page.perPage || 20, 1), 100) : Math.max(all.length, 1);
    const page = paged ? Math.max(request.page.page || 1, 1) : 1;
    const totalPages = Math.ceil(all.length / perPage);
    const items = all.slice((page - 1) * perPage, page * perPage).map((project) => ({
      ...projectSummary(project),
      sceneCount: [...sync().scenes.values()].filter((scene) => scene.projectId === project.id).length,
    }));
    return { items, pageInfo: { page, perPage, totalPages, totalItems: BigInt(all.length) } };
  });

  service.jsonRoute("/__dev/projects", async (req, input, reply) => {
    const given = Array.isArray(input.projects)
      ? input.projects
      : Array.from({ length: Math.min(Math.max(Number(input.count) || 0, 0), 100000) }, (_, index) => ({
          name: `${input.namePrefix ?? "Project"} ${index + 1}`,
          aspectRatio: input.aspectRatio,
        }));
    const ids = given.map(
      (entry) =>
        addProject({
          ownerId: entry.ownerId === undefined ? "user_dev" : String(entry.ownerId),
          name: String(entry.name ?? ""),
          description: String(entry.description ?? ""),
          type: "video",
          aspectRatio: entry.aspectRatio === undefined ? "16:9" : String(entry.aspectRatio),
          seededExternalLink: entry.externalLink,
          seededSequences: entry.sequences,
        }).id,
    );
    return reply(200, { ids });
  });

  // The fields a project and its list item share.
  function projectSummary(project) {
    return {
      id: project.id,
      ownerId: project.ownerId,
      name: project.name,
      description: project.description,
      type: project.type,
      aspectRatio: project.aspectRatio,
      createdAt: project.createdAt,
      updatedAt: project.updatedAt,
    };
  }

  function projectMessage(project) {
    const link = sync().links.get(project.id);
    return {
      ...projectSummary(project),
      scenes: [...sync().scenes.values()].filter((scene) => scene.projectId === project.id).map(sceneMessage),
      externalLink: link ? externalLinkOf(link) : project.seededExternalLink,
      sequences: link
        ? [{ id: link.sequenceId, name: link.sequencePath, position: 0, externalLink: externalLinkOf(link) }]
        : project.seededSequences ?? [],
    };
  }

  // ---- SequencerSyncService ----

  service.implement(SYNC, "LinkProject", async (request, call) => {
    projectOrFail(request.projectId);
    if (!request.sequenceGuid) {
      service.fail(Code.InvalidArgument, "sequence_guid is required", "INVALID_ARGUMENT");
    }
    const links = sync().links;
    let link = links.get(request.projectId);
    if (link && !sameText(link.sequenceGuid, request.sequenceGuid) && !request.force) {
      service.fail(Code.FailedPrecondition, "the project is linked to another sequence", "LINK_EXISTS");
    }
    if (!link || !sameText(link.sequenceGuid, request.sequenceGuid)) {
      const previousVersion = link?.version ?? 0;
      link = { sequenceGuid: request.sequenceGuid, sequenceId: service.newId("seq"), version: previousVersion };
      links.set(request.projectId, link);
    }
    Object.assign(link, {
      sequencePath: request.sequencePath,
      linkedBy: call.userId ?? "user_dev",
      linkedAt: timestampAt(service.now()),
      pluginVersion: request.pluginVersion,
      engineVersion: request.engineVersion,
      hostProject: request.hostProject,
      level: request.level,
      displayRate: request.displayRate,
    });
    link.version += 1;
    return { externalLink: externalLinkOf(link), version: link.version, sequenceId: link.sequenceId };
  });

  service.implement(SYNC, "UnlinkProject", async (request) => {
    projectOrFail(request.projectId);
    const link = linkOrFail(request.projectId, request.sequenceGuid);
    for (const scene of scenesOf(request.projectId, link.sequenceId)) {
      scene.binding = undefined;
    }
    sync().links.delete(request.projectId);
    return {};
  });

  service.implement(SYNC, "GetLinkState", async (request) => {
    projectOrFail(request.projectId);
    const link = sync().links.get(request.projectId);
    if (!link || !sameText(link.sequenceGuid, request.sequenceGuid)) {
      return { version: link?.version ?? 0, scenes: [], sequenceId: "" };
    }
    return {
      externalLink: externalLinkOf(link),
      version: link.version,
      scenes: scenesOf(request.projectId, link.sequenceId).map(sceneMessage),
      sequenceId: link.sequenceId,
    };
  });

  service.implement(SYNC, "SyncMarkers", async (request) => {
    projectOrFail(request.projectId);
    const link = linkOrFail(request.projectId, request.sequenceGuid);
    if (request.baseVersion !== link.version) {
      service.fail(Code.Aborted, `base version ${request.baseVersion} is not ${link.version}`, "VERSION_CONFLICT");
    }
    const rate = parseRational(request.tickResolution);
    const scenes = scenesOf(request.projectId, link.sequenceId);
    const byMarker = new Map(scenes.filter((scene) => scene.binding).map((scene) => [scene.binding.markerId.toUpperCase(), scene]));
    const ordered = [...request.markers].sort((a, b) => (a.frame < b.frame ? -1 : a.frame > b.frame ? 1 : 0));
    const results = [];
    const seen = new Set();
    ordered.forEach((marker, index) => {
      const key = marker.markerId.toUpperCase();
      seen.add(key);
      let scene = byMarker.get(key);
      if (!scene) {
        scene = {
          id: randomUUID(),
          projectId: request.projectId,
          sequenceId: link.sequenceId,
          name: marker.name,
          description: marker.note,
          refined: false,
          position: sync().scenes.size,
        };
        sync().scenes.set(scene.id, scene);
        byMarker.set(key, scene);
      }
      const next = marker.endFrame > marker.frame ? marker.endFrame : ordered[index + 1]?.frame ?? request.endFrame;
      const span = classifySpan(marker.frame, next, next > marker.frame, rate);
      const previous = scene.binding ?? { passes: {} };
      const replaceStill = marker.stillResourceId && (!scene.refined || marker.recaptured);
      scene.binding = {
        markerId: marker.markerId,
        markerFrame: marker.frame,
        nextMarkerFrame: next,
        tickResolution: request.tickResolution,
        stillResourceId: replaceStill ? marker.stillResourceId : previous.stillResourceId ?? "",
        spanStatus: span.status,
        note: marker.note,
        passes: replaceStill ? { ...marker.passes } : previous.passes,
        contentHash: replaceStill ? marker.contentHash : previous.contentHash ?? "",
        metadata: replaceStill ? marker.metadata : previous.metadata,
        // A key's passes, as a marker's: a key sent without them keeps the ones it had.
        keys: (marker.keys ?? []).map((key) => {
          const before = (previous.keys ?? []).find((each) => sameText(each.keyId, key.keyId));
          const passes = Object.keys(key.passes ?? {}).length > 0 ? { ...key.passes } : before?.passes ?? {};
          return { keyId: key.keyId, frame: key.frame, cover: key.cover, passes };
        }),
        clipResourceId: marker.clipResourceId || previous.clipResourceId || "",
        clipPasses: marker.clipResourceId ? { ...(marker.clipPasses ?? {}) } : previous.clipPasses ?? {},
      };
      if (replaceStill && marker.recaptured) {
        scene.refined = false;
      }
      results.push({
        markerId: marker.markerId,
        sceneId: scene.id,
        spanStatus: span.status,
        durationSeconds: Math.round(span.seconds),
        duration: span.seconds,
        dirtyReasons: [],
      });
    });
    const unbound = [];
    for (const scene of scenes) {
      if (scene.binding && !seen.has(scene.binding.markerId.toUpperCase())) {
        scene.binding = undefined;
        unbound.push(scene.id);
      }
    }
    link.version += 1;
    link.lastOpId = request.clientOpId;
    return { version: link.version, markers: results, unboundSceneIds: unbound };
  });

  service.implement(SYNC, "UnbindMarker", async (request) => {
    projectOrFail(request.projectId);
    const link = sync().links.get(request.projectId);
    if (!link) {
      service.fail(Code.FailedPrecondition, "the project is not linked", "PROJECT_NOT_LINKED");
    }
    const scene = scenesOf(request.projectId, link.sequenceId).find((item) => item.binding && sameText(item.binding.markerId, request.markerId));
    if (scene) {
      if (request.deleteScene) {
        sync().scenes.delete(scene.id);
      } else {
        scene.binding = undefined;
      }
      link.version += 1;
    }
    return { version: link.version };
  });

  // ---- DocumentsService.SyncStoryboardPanels ----

  service.implement(DOCUMENTS, "SyncStoryboardPanels", async (request) => {
    projectOrFail(request.projectId);
    const documents = sync().documents;
    let document = request.documentId ? documents.get(request.documentId) : undefined;
    if (request.documentId && !document) {
      service.fail(Code.NotFound, `document ${request.documentId} not found`, "DOCUMENT_NOT_FOUND");
    }
    if (!document) {
      document = { id: randomUUID(), projectId: request.projectId, kind: "storyboard", title: request.sequencePath || "Storyboard", version: 0 };
      documents.set(document.id, document);
    }
    document.panels = [...request.panels].sort((a, b) => (a.frame < b.frame ? -1 : a.frame > b.frame ? 1 : 0));
    document.sequenceGuid = request.sequenceGuid;
    document.version += 1;
    return { document: { id: document.id, projectId: document.projectId, kind: document.kind, title: document.title, version: document.version } };
  });
}
