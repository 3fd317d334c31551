// AuthService.ExchangeToken of the dev service: the issuer's access token from the browser sign-in is
// checked with the issuer (its userinfo endpoint) and swapped for the service's own token pair.
//
//   node dev-service.mjs <descriptor set> --issuer-url http://127.0.0.1:<port of issuer-peer.mjs>
//
// Without --issuer-url every exchange fails FailedPrecondition ("ISSUER_NOT_CONFIGURED"). The issuer's
// subject is the service user's id; a subject the service has not seen becomes a new user. The pair is
// an access token and a refresh token of the shared token table (kind "access" and kind "refresh"), so
// the Refresh method and the bearer checks of the other modules accept them.
//
// state.exchange.checks counts the access tokens checked with the issuer and those it refused.

function option(name) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : null;
}

const AccessTtlSeconds = 3600;
const RefreshTtlSeconds = 30 * 24 * 3600;
const IssuerCheckTimeoutMs = 10000;

export function install(service) {
  const issuerUrl = option("--issuer-url")?.replace(/\/+$/, "") ?? null;
  const reset = () => {
    service.state.exchange = { checks: 0, refused: 0 };
  };
  reset();
  service.onReset(reset);

  // The subject of a live issuer access token, or null when the issuer refuses it.
  async function subjectOf(accessToken) {
    let response;
    try {
      response = await fetch(`${issuerUrl}/userinfo`, {
        headers: { authorization: `Bearer ${accessToken}` },
        signal: AbortSignal.timeout(IssuerCheckTimeoutMs),
      });
    } catch (error) {
      service.fail(service.Code.Unavailable, `the issuer is unreachable: ${error.message}`, "ISSUER_UNREACHABLE");
    }
    if (response.status === 401 || response.status === 400) {
      return null;
    }
    if (!response.ok) {
      service.fail(service.Code.Unavailable, `the issuer answered ${response.status}`, "ISSUER_UNREACHABLE");
    }
    const claims = await response.json().catch(() => null);
    return typeof claims?.sub === "string" && claims.sub.length > 0 ? claims.sub : null;
  }

  service.implement("zizeva.auth.v1.AuthService", "ExchangeToken", async (request) => {
    if (!issuerUrl) {
      service.fail(service.Code.FailedPrecondition, "the dev service was started without --issuer-url", "ISSUER_NOT_CONFIGURED");
    }
    const accessToken = request.hydraAccessToken ?? "";
    if (accessToken.length === 0) {
      service.fail(service.Code.InvalidArgument, "hydra_access_token is required", "INVALID_ARGUMENT");
    }
    service.state.exchange.checks += 1;
    const subject = await subjectOf(accessToken);
    if (!subject) {
      service.state.exchange.refused += 1;
      service.fail(service.Code.Unauthenticated, "the issuer does not accept this access token", "TOKEN_INVALID");
    }
    if (!service.state.users.has(subject)) {
      service.state.users.set(subject, { id: subject, email: `${subject}@example.test`, name: subject });
    }
    const user = service.state.users.get(subject);
    return {
      user: { id: user.id, email: user.email, name: user.name },
      tokens: {
        accessToken: service.issueAccessToken(user.id, { ttlSeconds: AccessTtlSeconds, kind: "access" }),
        refreshToken: service.issueAccessToken(user.id, { ttlSeconds: RefreshTtlSeconds, kind: "refresh" }),
        expiresIn: BigInt(AccessTtlSeconds),
        refreshExpiresIn: BigInt(RefreshTtlSeconds),
      },
    };
  });
}
