// The dev service's presence (PresenceService): UpdatePresence and ClearPresence, one entry per user and
// host session of a project under service.state.presence, each change published on "presence:<project>"
// ("presence:updated" with the entry's fields, "presence:left" when an entry is withdrawn).
//
// State: projectId -> Map("<userId>/<sessionId>" -> entry with the PresenceEntry fields).
const PRESENCE = "zizeva.projects.v1.PresenceService";
const maxEntriesPerProject = 200;

export function install(service) {
  const { Code } = service;

  function presenceOf(projectId) {
    service.state.presence ??= new Map();
    if (!service.state.presence.has(projectId)) {
      service.state.presence.set(projectId, new Map());
    }
    return service.state.presence.get(projectId);
  }

  function requireProject(request) {
    if (!request.projectId) {
      service.fail(Code.InvalidArgument, "project_id is required", "INVALID_ARGUMENT");
    }
    const projects = service.state.projects;
    if (projects instanceof Map && projects.size > 0 && !projects.has(request.projectId)) {
      service.fail(Code.NotFound, "no such project", "PROJECT_NOT_FOUND");
    }
  }

  // Field names as the presence messages and the realtime events spell them.
  function wireFields(entry) {
    const fields = {
      project_id: entry.projectId,
      user_id: entry.userId,
      name: entry.name,
      surface: entry.surface,
      scene_id: entry.sceneId,
      field: entry.field,
      away: entry.away,
      host: entry.host,
      sequence_path: entry.sequencePath,
      session_id: entry.sessionId,
      frame: Number(entry.frame ?? 0),
      marker_id: entry.markerId,
      level: entry.level,
      camera: entry.camera,
      sync_state: entry.syncState,
      sync_done: entry.syncDone,
      sync_total: entry.syncTotal,
      sync_marker_id: entry.syncMarkerId,
      sync_percent: entry.syncPercent,
      sequence_guid: entry.sequenceGuid,
      at: entry.at,
    };
    if (entry.viewX !== undefined && entry.viewY !== undefined) {
      fields.view_x = entry.viewX;
      fields.view_y = entry.viewY;
    }
    return fields;
  }

  service.implement(PRESENCE, "UpdatePresence", async (request, call) => {
    const user = service.requireUser(call);
    requireProject(request);
    if (request.syncPercent < 0 || request.syncPercent > 100) {
      service.fail(Code.InvalidArgument, "sync_percent must lie from 0 to 100", "INVALID_ARGUMENT");
    }
    const entries = presenceOf(request.projectId);
    const key = `${user.id}/${request.sessionId}`;
    if (!entries.has(key) && entries.size >= maxEntriesPerProject) {
      service.fail(Code.ResourceExhausted, "too many presence entries", "RESOURCE_EXHAUSTED");
    }
    const entry = {
      projectId: request.projectId,
      userId: user.id,
      name: user.name,
      surface: request.surface,
      sceneId: request.sceneId,
      field: request.field,
      away: request.away,
      host: request.host,
      sequencePath: request.sequencePath,
      sessionId: request.sessionId,
      frame: request.frame,
      markerId: request.markerId,
      level: request.level,
      camera: request.camera,
      syncState: request.syncState,
      syncDone: request.syncDone,
      syncTotal: request.syncTotal,
      syncMarkerId: request.syncMarkerId,
      syncPercent: request.syncPercent,
      syncQueue: [...request.syncQueue],
      sequenceGuid: request.sequenceGuid,
      viewX: request.viewX,
      viewY: request.viewY,
      at: Math.floor(service.now() / 1000),
    };
    entries.set(key, entry);
    service.publish(`presence:${request.projectId}`, { type: "presence:updated", ...wireFields(entry) });
    return {};
  });

  service.implement(PRESENCE, "ClearPresence", async (request, call) => {
    const user = service.requireUser(call);
    requireProject(request);
    const entries = presenceOf(request.projectId);
    const key = `${user.id}/${request.sessionId}`;
    const entry = entries.get(key);
    if (entry) {
      entries.delete(key);
      service.publish(`presence:${request.projectId}`, {
        type: "presence:left",
        project_id: request.projectId,
        user_id: user.id,
        name: user.name,
        host: entry.host,
        session_id: request.sessionId,
      });
    }
    return {};
  });
}
