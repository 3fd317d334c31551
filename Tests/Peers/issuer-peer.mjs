// An OAuth 2.0 issuer for the browser sign-in, on oidc-provider 9.x, the way the plugin meets its issuer:
//
//   node issuer-peer.mjs [--account ID] [--port N]
//
// Routes: /oauth2/auth (authorization), /oauth2/token (token), /userinfo (what the dev service asks to
// check an issuer access token), plus the interaction page /interaction/<uid> that answers at once.
// One public native client, "zizeva-unreal-plugin": PKCE S256, redirect http://127.0.0.1/callback on any
// port, authorization code and refresh token grants; refresh tokens are issued although the plugin sends no
// prompt=consent, and they rotate (a reused one is refused with invalid_grant and ends the grant).
//
// Announces {"port", "issuer", "authorizationUrl", "tokenUrl", "userinfoUrl"}.
//
// Test control routes:
//   POST /__issuer/decision  {"decision": "approve" | "deny"}  how every later interaction ends
//                            (deny: the browser returns to the client with error=access_denied)
//   GET  /__issuer/events    what happened so far: [{event, grantType?, error?}] (token grants and their
//                            failures, with the reason the provider gives only to its own events)
//   POST /__issuer/reset     forgets decisions and events (issued tokens stay valid)
import { randomUUID } from "node:crypto";
import http from "node:http";
import Provider from "oidc-provider";
import { announce, stopOnSignal } from "./lib/announce.mjs";

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const ClientId = "zizeva-unreal-plugin";
const Scopes = ["openid", "offline_access", "zizeva.read", "zizeva.generate"];
const accountId = option("--account", "user_dev");

let decision = "approve";
const events = [];

const server = http.createServer();
await new Promise((resolve) => server.listen(Number(option("--port", 0)), "127.0.0.1", resolve));
const port = server.address().port;
const issuer = `http://127.0.0.1:${port}`;

const provider = new Provider(issuer, {
  clients: [
    {
      client_id: ClientId,
      application_type: "native",
      token_endpoint_auth_method: "none",
      redirect_uris: ["http://127.0.0.1/callback"],
      grant_types: ["authorization_code", "refresh_token"],
      response_types: ["code"],
    },
  ],
  routes: {
    authorization: "/oauth2/auth",
    token: "/oauth2/token",
    userinfo: "/userinfo",
    revocation: "/oauth2/revoke",
    jwks: "/.well-known/jwks.json",
  },
  scopes: Scopes,
  claims: { openid: ["sub"], email: ["email"] },
  features: {
    devInteractions: { enabled: false },
    userinfo: { enabled: true },
    revocation: { enabled: true },
  },
  pkce: { required: () => true },
  // Refresh tokens whenever the client may use them: the provider would otherwise drop offline_access
  // because the plugin sends no prompt=consent.
  issueRefreshToken: async (ctx, client) => client.grantTypeAllowed("refresh_token"),
  rotateRefreshToken: () => true,
  // Cookie signing keys are made for this run only.
  cookies: { keys: [randomUUID(), randomUUID()] },
  interactions: { url: (ctx, interaction) => `/interaction/${interaction.uid}` },
  findAccount: async (ctx, sub) => ({
    accountId: sub,
    claims: async () => ({ sub, email: `${sub}@example.test` }),
  }),
  renderError: async (ctx, out) => {
    ctx.type = "html";
    ctx.body = `<!DOCTYPE html><html><body><h1>${out.error}</h1></body></html>`;
  },
});

provider.on("grant.success", (ctx) => {
  events.push({ event: "grant.success", grantType: ctx.oidc.params?.grant_type ?? null });
});
provider.on("grant.error", (ctx, error) => {
  events.push({ event: "grant.error", grantType: ctx.oidc.params?.grant_type ?? null, error: error.error, detail: error.error_detail ?? null });
});
// The provider warns about its development key store and the unsupported runtime; neither matters here.
provider.on("server_error", (ctx, error) => console.error("issuer-peer:", error));

async function interaction(req, res) {
  const details = await provider.interactionDetails(req, res);
  if (decision === "deny") {
    events.push({ event: "interaction.denied" });
    await provider.interactionFinished(req, res, { error: "access_denied", error_description: "The user declined" }, { mergeWithLastSubmission: false });
    return;
  }
  const subject = details.session?.accountId ?? accountId;
  const grant = details.grantId
    ? await provider.Grant.find(details.grantId)
    : new provider.Grant({ accountId: subject, clientId: details.params.client_id });
  grant.addOIDCScope(String(details.params.scope ?? "openid"));
  const grantId = await grant.save();
  events.push({ event: "interaction.approved" });
  await provider.interactionFinished(req, res, { login: { accountId: subject }, consent: { grantId } }, { mergeWithLastSubmission: false });
}

function readJson(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => {
      try {
        resolve(JSON.parse(Buffer.concat(chunks).toString("utf8") || "{}"));
      } catch {
        resolve({});
      }
    });
  });
}

async function control(req, res) {
  const reply = (status, body) => {
    res.writeHead(status, { "content-type": "application/json" });
    res.end(JSON.stringify(body));
  };
  if (req.method === "POST" && req.url === "/__issuer/decision") {
    const body = await readJson(req);
    if (body.decision !== "approve" && body.decision !== "deny") {
      return reply(400, { error: "decision is approve or deny" });
    }
    decision = body.decision;
    return reply(200, { decision });
  }
  if (req.method === "GET" && req.url === "/__issuer/events") {
    return reply(200, events);
  }
  if (req.method === "POST" && req.url === "/__issuer/reset") {
    decision = "approve";
    events.length = 0;
    return reply(200, {});
  }
  return reply(404, { error: "no such control route" });
}

const callback = provider.callback();
server.on("request", async (req, res) => {
  try {
    if (req.url.startsWith("/__issuer/")) {
      return await control(req, res);
    }
    if (req.method === "GET" && req.url.startsWith("/interaction/")) {
      return await interaction(req, res);
    }
    return callback(req, res);
  } catch (error) {
    console.error("issuer-peer:", error);
    if (!res.headersSent) {
      res.writeHead(500, { "content-type": "text/plain" });
    }
    res.end(String(error?.message ?? error));
  }
});

announce({
  port,
  issuer,
  authorizationUrl: `${issuer}/oauth2/auth`,
  tokenUrl: `${issuer}/oauth2/token`,
  userinfoUrl: `${issuer}/userinfo`,
});
stopOnSignal(
  () => server.closeAllConnections(),
  () => server.close(),
);
