// The dev service's host sessions and command results (HostCommandService): UpdateHostSession,
// ClearHostSession and ReportCommandResult, kept per user under service.state.hosts.
//
// NavigateBrowser is delivered while the caller has a web presence on the project (a presence entry whose host
// is not "unreal"); every request is kept in navigations with its answer.
//
// State: sessions, "<userId>/<host>/<sessionId>" -> the session as last announced (HostSession fields);
//        results, commandId -> {projectId, userId, ok, errorCode, error, result, completedAt (as reported),
//        receivedAt, reports (how many results arrived for the id)};
//        levels, every level a host session announced, in order, each once in a row (it outlives the sessions).
//
// Test control: POST /__dev/host-update {"latestPluginVersion": "1.2.0", "updateRequired": false, "updateUrl":
// "https://..."} sets what every later UpdateHostSession answers (all three empty and false until then, so
// there is no update notice); an empty body goes back to that.
// POST /__dev/host-command {"to": "user" | "project", "userId"?, "command": {...}} publishes
// {"type": "host:command", ...command} on "user:<userId>" (default user_dev) or on
// "project:<command.project_id>", as the service does when someone runs a command on an editor; the
// answer names the channel.
const HOSTS = "zizeva.hosts.v1.HostCommandService";
const maxResults = 1000;

function hostOf(request) {
  return request.host || "unreal";
}

export function install(service) {
  const { Code } = service;

  function hosts() {
    service.state.hosts ??= { sessions: new Map(), results: new Map(), levels: [] };
    return service.state.hosts;
  }

  function requireSessionId(request) {
    if (!request.sessionId) {
      service.fail(Code.InvalidArgument, "session_id is required", "INVALID_ARGUMENT");
    }
    if (request.sessionId.length > 64) {
      service.fail(Code.InvalidArgument, "session_id is longer than 64 characters", "INVALID_ARGUMENT");
    }
  }

  service.implement(HOSTS, "UpdateHostSession", async (request, call) => {
    const user = service.requireUser(call);
    requireSessionId(request);
    const host = hostOf(request);
    const levels = hosts().levels;
    if (request.level && levels[levels.length - 1] !== request.level) {
      levels.push(request.level);
    }
    hosts().sessions.set(`${user.id}/${host}/${request.sessionId}`, {
      sessionId: request.sessionId,
      host,
      hostProject: request.hostProject,
      engineVersion: request.engineVersion,
      pluginVersion: call.header("x-zizeva-plugin") || request.pluginVersion,
      level: request.level,
      at: Math.floor(service.now() / 1000),
    });
    const update = hosts().update ?? {};
    return { latestPluginVersion: update.latestPluginVersion ?? "", updateRequired: update.updateRequired ?? false, updateUrl: update.updateUrl ?? "" };
  });

  service.implement(HOSTS, "ClearHostSession", async (request, call) => {
    const user = service.requireUser(call);
    requireSessionId(request);
    hosts().sessions.delete(`${user.id}/${hostOf(request)}/${request.sessionId}`);
    return {};
  });

  service.implement(HOSTS, "ReportCommandResult", async (request, call) => {
    const user = service.requireUser(call);
    const result = request.result;
    if (!result || !result.commandId) {
      service.fail(Code.InvalidArgument, "result.command_id is required", "INVALID_ARGUMENT");
    }
    const results = hosts().results;
    if (!results.has(result.commandId) && results.size >= maxResults) {
      results.delete(results.keys().next().value);
    }
    results.set(result.commandId, {
      projectId: request.projectId,
      userId: user.id,
      ok: result.ok,
      errorCode: result.errorCode,
      error: result.error,
      result: result.result ?? null,
      completedAt: Number(result.completedAt ?? 0n),
      receivedAt: Math.floor(service.now() / 1000),
      reports: (results.get(result.commandId)?.reports ?? 0) + 1,
    });
    if (request.projectId) {
      service.publish(`project:${request.projectId}`, {
        type: "host:command_result",
        project_id: request.projectId,
        command_id: result.commandId,
        ok: result.ok,
        error_code: result.errorCode,
        error: result.error,
      });
    }
    return {};
  });

  service.implement(HOSTS, "NavigateBrowser", async (request, call) => {
    const user = service.requireUser(call);
    const entries = service.state.presence?.get(request.projectId);
    const delivered = [...(entries?.values() ?? [])].some((entry) => entry.userId === user.id && (entry.host || "") !== "unreal");
    hosts().navigations ??= [];
    hosts().navigations.push({
      userId: user.id,
      projectId: request.projectId,
      sceneId: request.sceneId,
      documentId: request.documentId,
      panelId: request.panelId,
      host: request.host,
      delivered,
    });
    if (delivered) {
      service.publish(`user:${user.id}`, { type: "browser:navigate", project_id: request.projectId, scene_id: request.sceneId });
    }
    return { delivered };
  });

  service.jsonRoute("/__dev/host-update", async (req, input, reply) => {
    const { latestPluginVersion = "", updateRequired = false, updateUrl = "" } = input ?? {};
    if (typeof latestPluginVersion !== "string" || typeof updateRequired !== "boolean" || typeof updateUrl !== "string") {
      return reply(400, { error: "latestPluginVersion and updateUrl must be strings, updateRequired a boolean" });
    }
    hosts().update = { latestPluginVersion, updateRequired, updateUrl };
    return reply(200, hosts().update);
  });

  service.jsonRoute("/__dev/host-command", async (req, input, reply) => {
    const command = input.command;
    if (!command || typeof command !== "object" || Array.isArray(command)) {
      return reply(400, { error: "command must be an object" });
    }
    let channel;
    if (input.to === "user") {
      channel = `user:${input.userId ?? "user_dev"}`;
    } else if (input.to === "project" && typeof command.project_id === "string" && command.project_id) {
      channel = `project:${command.project_id}`;
    } else {
      return reply(400, { error: "to must be \"user\", or \"project\" with a command.project_id" });
    }
    service.publish(channel, { type: "host:command", ...command });
    return reply(200, { channel });
  });
}
