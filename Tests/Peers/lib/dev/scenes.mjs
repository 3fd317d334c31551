// The dev service's scene edits: CreateScene, UpdateScene and DeleteScene of ScenesService, on the scenes
// the sequencer sync keeps under service.state.sync.scenes, each change published on the project's realtime
// channel "project:<id>" as "scene:created" (with the whole scene), "scene:patched" (with the changed
// fields) or "scene:deleted", carrying the project's version and an "origin" naming the web client.
const SCENES = "zizeva.projects.v1.ScenesService";

export function install(service) {
  const { Code } = service;

  function sync() {
    service.state.sync ??= { links: new Map(), scenes: new Map(), documents: new Map() };
    return service.state.sync;
  }

  // The project's version: the link's when it is linked, else a counter of its own.
  function bumpVersion(projectId) {
    const link = sync().links.get(projectId);
    if (link) {
      link.version = (link.version ?? 0) + 1;
      return link.version;
    }
    service.state.sceneVersions ??= new Map();
    const next = (service.state.sceneVersions.get(projectId) ?? 0) + 1;
    service.state.sceneVersions.set(projectId, next);
    return next;
  }

  function sceneJson(scene) {
    const json = {
      id: scene.id,
      name: scene.name ?? "",
      description: scene.description ?? "",
      position: scene.position ?? 0,
      duration: scene.duration ?? 0,
      resourceType: scene.resourceType ?? 0,
      resourceId: scene.resourceId ?? "",
      voiceoverResourceId: scene.voiceoverResourceId ?? "",
    };
    if (scene.binding) {
      json.externalBinding = { marker_id: scene.binding.markerId, span_status: scene.binding.spanStatus ?? "" };
    }
    return json;
  }

  function publish(projectId, type, body, request) {
    service.publish(`project:${projectId}`, {
      type,
      project_id: projectId,
      version: bumpVersion(projectId),
      origin: { actor_kind: "web", origin_op_id: request.clientOpId ?? "" },
      ...body,
    });
  }

  function sceneOrFail(projectId, sceneId) {
    const scene = sync().scenes.get(sceneId);
    if (!scene || scene.projectId !== projectId) {
      service.fail(Code.NotFound, `scene ${sceneId} not found`, "SCENE_NOT_FOUND");
    }
    return scene;
  }

  service.implement(SCENES, "CreateScene", async (request, call) => {
    service.requireUser(call);
    if (!request.projectId) {
      service.fail(Code.InvalidArgument, "project_id is required", "INVALID_ARGUMENT");
    }
    const projectScenes = [...sync().scenes.values()].filter((scene) => scene.projectId === request.projectId);
    const scene = {
      id: service.newId("scene"),
      projectId: request.projectId,
      sequenceId: sync().links.get(request.projectId)?.sequenceId ?? "",
      name: request.name,
      description: request.description,
      refined: false,
      position: projectScenes.length,
      duration: request.duration,
      resourceType: request.resourceType,
      resourceId: request.resourceId,
      voiceoverResourceId: request.voiceoverResourceId,
    };
    sync().scenes.set(scene.id, scene);
    publish(request.projectId, "scene:created", { scene_id: scene.id, scene: sceneJson(scene) }, request);
    return { sceneId: scene.id, message: "created" };
  });

  service.implement(SCENES, "UpdateScene", async (request, call) => {
    service.requireUser(call);
    const scene = sceneOrFail(request.projectId, request.sceneId);
    // Only the fields the request carries change (proto3 optional fields are undefined when absent).
    const fields = {};
    for (const [name, value] of [
      ["name", request.name],
      ["description", request.description],
      ["duration", request.duration],
      ["resourceType", request.resourceType],
      ["resourceId", request.resourceId],
      ["voiceoverResourceId", request.voiceoverResourceId],
    ]) {
      if (value !== undefined) {
        scene[name] = value;
        fields[name] = value;
      }
    }
    publish(request.projectId, "scene:patched", { scene_id: scene.id, fields }, request);
    return { message: "updated" };
  });

  service.implement(SCENES, "DeleteScene", async (request, call) => {
    service.requireUser(call);
    const scene = sceneOrFail(request.projectId, request.sceneId);
    sync().scenes.delete(scene.id);
    publish(request.projectId, "scene:deleted", { scene_id: scene.id }, request);
    return { message: "deleted" };
  });
}
