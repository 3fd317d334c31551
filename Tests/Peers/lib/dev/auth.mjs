// AuthService (API-key sign-in, refresh with rotation, realtime tokens) and UsersService.GetMe of the dev
// service.
//
//   ExchangeApiKey  the key given to the dev service (--api-key, default "zizeva-dev-key") signs in as the
//                   seeded user "user_dev" and gets an access token (no refresh token); any other key is
//                   refused Unauthenticated ("API_KEY_INVALID").
//   Refresh         a live refresh token of the shared token table buys a new pair; the used refresh token
//                   and the access tokens issued with it stop working (rotation). A refresh token that is
//                   unknown, used or expired is refused Unauthenticated ("REFRESH_TOKEN_INVALID").
//   RealtimeToken   for the bearer's user, a connection token in the form the Centrifuge peer accepts:
//                   "ok:<user id>:<ttl seconds>".
//   GetMe           the bearer's user.
//
// Test control routes:
//   POST /__auth/pair     {userId?, accessTtlSeconds?} -> {accessToken, refreshToken}: a pair as a
//                             browser sign-in would have got it
//   POST /__auth/revoke   {token}                      -> {}: the token stops working
//   POST /__auth/forget   {}                           -> {forgotten}: every token stops working, as after a
//                             restart of a service that keeps its data but not its sessions
//
// state.auth counts what was asked: exchanges (with the keys received), refreshes (with the refresh tokens
// received) and realtime tokens (with the access tokens they were asked with).

const AccessTtlSeconds = 3600;
const RefreshTtlSeconds = 30 * 24 * 3600;
const RealtimeTtlSeconds = 600;

export function install(service) {
  const reset = () => {
    service.state.auth = { exchanges: [], refreshes: [], realtimeTokens: [] };
  };
  reset();
  service.onReset(reset);

  // Refresh token -> the access token issued with it, so rotation retires both.
  const pairs = new Map();

  function issuePair(userId, accessTtlSeconds = AccessTtlSeconds) {
    const accessToken = service.issueAccessToken(userId, { ttlSeconds: accessTtlSeconds, kind: "access" });
    const refreshToken = service.issueAccessToken(userId, { ttlSeconds: RefreshTtlSeconds, kind: "refresh" });
    pairs.set(refreshToken, accessToken);
    return { accessToken, refreshToken };
  }

  function bearerOf(call) {
    const match = /^Bearer\s+(.+)$/i.exec(call.header("authorization") ?? "");
    return match ? match[1] : "";
  }

  service.implement("zizeva.auth.v1.AuthService", "ExchangeApiKey", async (request) => {
    const apiKey = request.apiKey ?? "";
    service.state.auth.exchanges.push({ apiKey });
    if (apiKey.length === 0 || apiKey !== service.apiKey) {
      service.fail(service.Code.Unauthenticated, "the API key is not valid", "API_KEY_INVALID");
    }
    const user = service.state.users.get("user_dev");
    return {
      user: { id: user.id, email: user.email, name: user.name },
      accessToken: service.issueAccessToken(user.id, { ttlSeconds: AccessTtlSeconds, kind: "access" }),
      expiresIn: BigInt(AccessTtlSeconds),
    };
  });

  service.implement("zizeva.auth.v1.AuthService", "Refresh", async (request) => {
    const refreshToken = request.refreshToken ?? "";
    service.state.auth.refreshes.push({ refreshToken });
    const entry = service.state.tokens.get(refreshToken);
    if (!entry || entry.kind !== "refresh" || entry.expiresAt <= service.now()) {
      service.fail(service.Code.Unauthenticated, "the refresh token is not valid", "REFRESH_TOKEN_INVALID");
    }
    service.state.tokens.delete(refreshToken);
    const previousAccess = pairs.get(refreshToken);
    if (previousAccess) {
      service.state.tokens.delete(previousAccess);
      pairs.delete(refreshToken);
    }
    const pair = issuePair(entry.userId);
    return {
      tokens: {
        accessToken: pair.accessToken,
        refreshToken: pair.refreshToken,
        expiresIn: BigInt(AccessTtlSeconds),
        refreshExpiresIn: BigInt(RefreshTtlSeconds),
      },
    };
  });

  service.implement("zizeva.auth.v1.AuthService", "RealtimeToken", async (request, call) => {
    service.state.auth.realtimeTokens.push({ accessToken: bearerOf(call) });
    const user = service.requireUser(call);
    const expiresAtMs = service.now() + RealtimeTtlSeconds * 1000;
    return {
      token: `ok:${user.id}:${RealtimeTtlSeconds}`,
      expiresAt: { seconds: BigInt(Math.floor(expiresAtMs / 1000)), nanos: 0 },
    };
  });

  service.implement("zizeva.users.v1.UsersService", "GetMe", async (request, call) => {
    const user = service.requireUser(call);
    return { user: { id: user.id, email: user.email, name: user.name } };
  });

  service.jsonRoute("/__auth/", async (req, input, reply) => {
    if (req.url === "/__auth/pair") {
      const userId = input.userId ?? "user_dev";
      if (!service.state.users.has(userId)) {
        service.state.users.set(userId, { id: userId, email: `${userId}@example.test`, name: userId });
      }
      return reply(200, issuePair(userId, Number(input.accessTtlSeconds ?? AccessTtlSeconds)));
    }
    if (req.url === "/__auth/revoke") {
      service.state.tokens.delete(input.token ?? "");
      return reply(200, {});
    }
    if (req.url === "/__auth/forget") {
      const forgotten = service.state.tokens.size;
      service.state.tokens.clear();
      pairs.clear();
      return reply(200, { forgotten });
    }
    return reply(404, { error: "no such auth control route" });
  });
}
