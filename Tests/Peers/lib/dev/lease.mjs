// The dev service's sequence leases: ClaimSequence, RequestSequence, AnswerSequence and ReleaseSequence of
// SequencerSyncService, with the leases in memory under service.state.lease, and every change published as a
// "sequence_lease" event on the project's realtime channel "project:<id>".
//
// Model: one lease per (project, sequence GUID, letter case ignored), held by one editor session. A claim
// by the holder's session renews it; a claim on a free or expired lease takes it; a claim with take_over_own
// by the holder's own user in another session takes it over. Another session asks for the lease with a
// request; the holder hands it over or keeps it with an answer, and when the holder does neither the
// requester's next claim after grant_at takes it. A release by the holder frees the sequence; a release by
// the requester withdraws the request.
//
// Test control: POST /__dev/lease {"ttlSeconds": n, "grantDelaySeconds": n} changes the lease time-outs
// (defaults 60 s and 60 s); the leases are visible under "lease" in GET /__dev/state.

const SYNC = "zizeva.unreal.v1.SequencerSyncService";

function timestamp(ms) {
  return { seconds: BigInt(Math.floor(ms / 1000)), nanos: (ms % 1000) * 1e6 };
}

function iso(ms) {
  return new Date(ms).toISOString();
}

export function install(service) {
  const { Code } = service;

  function store() {
    service.state.lease ??= { leases: new Map(), ttlSeconds: 60, grantDelaySeconds: 60 };
    return service.state.lease;
  }

  service.onReset(() => {
    service.state.lease = undefined;
  });

  function keyOf(projectId, sequenceGuid) {
    return `${projectId}/${String(sequenceGuid ?? "").toLowerCase()}`;
  }

  function requireIds(request) {
    if (!request.projectId || !request.sequenceGuid || !request.sessionId) {
      service.fail(Code.InvalidArgument, "project_id, sequence_guid and session_id are required", "INVALID_ARGUMENT");
    }
  }

  // The lease after its time-outs: an expired lease is gone, a request past its grant time wins.
  function settle(key, now) {
    const lease = store().leases.get(key);
    if (!lease) {
      return undefined;
    }
    if (lease.request && now >= lease.request.grantAt) {
      const request = lease.request;
      Object.assign(lease, {
        holderUserId: request.userId,
        holderName: request.name,
        holderSessionId: request.sessionId,
        since: now,
        idleSeconds: 0,
        expiresAt: now + store().ttlSeconds * 1000,
        request: undefined,
      });
      publish(lease, "grant");
      return lease;
    }
    if (now >= lease.expiresAt) {
      store().leases.delete(key);
      publish(lease, "expire", null);
      return undefined;
    }
    return lease;
  }

  function leaseMessage(lease) {
    if (!lease) {
      return undefined;
    }
    return {
      sequenceGuid: lease.sequenceGuid,
      sequenceId: lease.sequenceId,
      holderUserId: lease.holderUserId,
      holderName: lease.holderName,
      holderSessionId: lease.holderSessionId,
      since: timestamp(lease.since),
      idleSeconds: lease.idleSeconds,
      expiresAt: timestamp(lease.expiresAt),
      request: lease.request
        ? {
            userId: lease.request.userId,
            name: lease.request.name,
            sessionId: lease.request.sessionId,
            origin: lease.request.origin,
            requestedAt: timestamp(lease.request.requestedAt),
            grantAt: timestamp(lease.request.grantAt),
          }
        : undefined,
    };
  }

  function leaseJson(lease) {
    return {
      sequence_guid: lease.sequenceGuid,
      sequence_id: lease.sequenceId,
      holder_user_id: lease.holderUserId,
      holder_name: lease.holderName,
      holder_session_id: lease.holderSessionId,
      since: iso(lease.since),
      idle_seconds: lease.idleSeconds,
      expires_at: iso(lease.expiresAt),
      request: lease.request
        ? {
            user_id: lease.request.userId,
            name: lease.request.name,
            session_id: lease.request.sessionId,
            origin: lease.request.origin,
            requested_at: iso(lease.request.requestedAt),
            grant_at: iso(lease.request.grantAt),
          }
        : null,
    };
  }

  // A "sequence_lease" event; a null lease says the sequence is free.
  function publish(lease, transition, content = lease) {
    service.publish(`project:${lease.projectId}`, {
      type: "sequence_lease",
      project_id: lease.projectId,
      sequence_guid: lease.sequenceGuid,
      sequence_id: lease.sequenceId,
      transition,
      lease: content ? leaseJson(content) : null,
    });
  }

  function sequenceIdOf(projectId) {
    return service.state.sync?.links?.get(projectId)?.sequenceId ?? "";
  }

  service.implement(SYNC, "ClaimSequence", async (request, call) => {
    const user = service.requireUser(call);
    requireIds(request);
    const now = service.now();
    const key = keyOf(request.projectId, request.sequenceGuid);
    let lease = settle(key, now);
    const idleSeconds = Math.max(0, request.idleSeconds ?? 0);
    if (!lease) {
      lease = {
        projectId: request.projectId,
        sequenceGuid: request.sequenceGuid,
        sequenceId: sequenceIdOf(request.projectId),
        holderUserId: user.id,
        holderName: user.name,
        holderSessionId: request.sessionId,
        since: now,
        idleSeconds,
        expiresAt: now + store().ttlSeconds * 1000,
      };
      store().leases.set(key, lease);
      publish(lease, "grant");
      return { state: "granted", lease: leaseMessage(lease) };
    }
    if (lease.holderSessionId.toLowerCase() === request.sessionId.toLowerCase()) {
      lease.idleSeconds = idleSeconds;
      lease.expiresAt = now + store().ttlSeconds * 1000;
      return { state: "granted", lease: leaseMessage(lease) };
    }
    if (request.takeOverOwn && lease.holderUserId === user.id) {
      Object.assign(lease, { holderSessionId: request.sessionId, holderName: user.name, since: now, idleSeconds, expiresAt: now + store().ttlSeconds * 1000, request: undefined });
      publish(lease, "take_over");
      return { state: "granted", lease: leaseMessage(lease) };
    }
    return { state: "held", lease: leaseMessage(lease) };
  });

  service.implement(SYNC, "RequestSequence", async (request, call) => {
    const user = service.requireUser(call);
    requireIds(request);
    const now = service.now();
    const lease = settle(keyOf(request.projectId, request.sequenceGuid), now);
    if (!lease) {
      return {};
    }
    if (lease.holderSessionId.toLowerCase() === request.sessionId.toLowerCase()) {
      return { lease: leaseMessage(lease) };
    }
    if (lease.request && lease.request.sessionId.toLowerCase() !== request.sessionId.toLowerCase()) {
      service.fail(Code.AlreadyExists, "someone else already asked for the sequence", "CONFLICT");
    }
    lease.request = {
      userId: user.id,
      name: user.name,
      sessionId: request.sessionId,
      origin: request.origin || "unreal",
      requestedAt: now,
      grantAt: now + store().grantDelaySeconds * 1000,
    };
    publish(lease, "request");
    return { lease: leaseMessage(lease) };
  });

  service.implement(SYNC, "AnswerSequence", async (request, call) => {
    service.requireUser(call);
    requireIds(request);
    const now = service.now();
    const lease = settle(keyOf(request.projectId, request.sequenceGuid), now);
    if (!lease || lease.holderSessionId.toLowerCase() !== request.sessionId.toLowerCase()) {
      service.fail(Code.FailedPrecondition, "this session does not hold the sequence", "SEQUENCE_HELD");
    }
    if (!lease.request) {
      return { lease: leaseMessage(lease) };
    }
    if (request.handOver) {
      const asker = lease.request;
      Object.assign(lease, {
        holderUserId: asker.userId,
        holderName: asker.name,
        holderSessionId: asker.sessionId,
        since: now,
        idleSeconds: 0,
        expiresAt: now + store().ttlSeconds * 1000,
        request: undefined,
      });
      publish(lease, "hand_over");
    } else {
      lease.request = undefined;
      publish(lease, "keep");
    }
    return { lease: leaseMessage(lease) };
  });

  service.implement(SYNC, "ReleaseSequence", async (request, call) => {
    service.requireUser(call);
    requireIds(request);
    const key = keyOf(request.projectId, request.sequenceGuid);
    const lease = settle(key, service.now());
    if (!lease) {
      return {};
    }
    const session = request.sessionId.toLowerCase();
    if (lease.holderSessionId.toLowerCase() === session) {
      store().leases.delete(key);
      publish(lease, "release", null);
    } else if (lease.request && lease.request.sessionId.toLowerCase() === session) {
      lease.request = undefined;
      publish(lease, "withdraw");
    }
    return {};
  });

  service.jsonRoute("/__dev/lease", async (req, config, reply) => {
    for (const name of ["ttlSeconds", "grantDelaySeconds"]) {
      if (Number.isFinite(config[name]) && config[name] >= 0) {
        store()[name] = config[name];
      }
    }
    reply(200, { ttlSeconds: store().ttlSeconds, grantDelaySeconds: store().grantDelaySeconds });
  });
}
