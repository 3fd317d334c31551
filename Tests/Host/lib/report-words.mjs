// The host's report and run record, read loosely and in one place (docs/host.md: "What a run does", the sign-off's
// parts, "The run record"), for checks that judge a run by the service's own record and need the run's words only
// where a rule is about them. The wording grows; what is not recognised here reads as "open" (the run did not claim
// the thing done), never as done.

// The verdict: the report's last line.
export function verdictOf(out) {
  const line = out[out.length - 1] ?? "";
  const kind = line.startsWith("Done: ") ? "done" : line.startsWith("INCOMPLETE: ") ? "incomplete" : line.startsWith("FAILED: ") ? "failed" : "none";
  return { kind, line };
}

// Splits a list at its commas outside parentheses and brackets: a part's reason may hold commas of its own.
function splitParts(text) {
  const parts = [];
  let depth = 0;
  let from = 0;
  for (let at = 0; at < text.length; at++) {
    const char = text[at];
    if (char === "(" || char === "[") {
      depth += 1;
    } else if ((char === ")" || char === "]") && depth > 0) {
      depth -= 1;
    } else if (char === "," && depth === 0 && text[at + 1] === " ") {
      parts.push(text.slice(from, at).trim());
      from = at + 2;
    }
  }
  parts.push(text.slice(from).trim());
  return parts.filter((part) => part !== "");
}

const things = [
  ["host session", /^host session\b/],
  ["presence", /^presence\b/],
  ["lease", /^lease\b/],
];

// How the run says its sign-off went: the last line that gives the sign-off's parts ("Done: ", "Signed off: ",
// "Stopped at once ...: "), null when the report has none. Each thing (presence, host session, lease) is "done" (cleared,
// released), "nothing" (nothing to clear, no lease held, or not named at all: no announce of it reached the service) or
// "open" (unconfirmed, not cleared, not released, anything else), with the part's words; uploads are counted as the
// report counts them: unconfirmed, not released (the service too busy for their release), kept and left.
export function signOffOf(out) {
  let found = null;
  for (const line of out) {
    const match = /^(Done|Signed off|Stopped at once[^:]*): (.*)$/.exec(line);
    if (match) {
      found = { line, how: match[1], atOnce: match[1].startsWith("Stopped at once"), text: match[2] };
    }
  }
  if (!found) {
    return null;
  }
  const parts = splitParts(found.text);
  const said = {};
  for (const [name] of things) {
    said[name] = { state: "nothing", words: "(not named)" };
  }
  const uploads = { unconfirmed: 0, notReleased: 0, kept: 0, left: 0 };
  for (const part of parts) {
    const counted = /^(\d+) uploads? (unconfirmed|not released|kept|left)\b/.exec(part);
    if (counted) {
      uploads[counted[2] === "not released" ? "notReleased" : counted[2]] += Number(counted[1]);
      continue;
    }
    if (/^no lease held\b/.test(part)) {
      said.lease = { state: "nothing", words: part };
      continue;
    }
    const thing = things.find(([, test]) => test.test(part));
    if (!thing) {
      continue;
    }
    const rest = part.replace(thing[1], "").trim();
    const state = /^(cleared|released)$/.test(rest) ? "done" : /^nothing to clear\b|^nothing to release\b/.test(rest) ? "nothing" : "open";
    said[thing[0]] = { state, words: part };
  }
  return { ...found, parts, said, uploads };
}

// The pictures the run captured, as its report lists them ("  still captured: "NAME" at tick T, PASS, N bytes, SHA-256
// H", and "  key captured: ..." for a key's): {kind, marker, tick, pass, sha256}, in the order they came.
export function capturesOf(out) {
  return out.map((line) => /^ {2}(still|key) captured: "(.*)" at tick (-?\d+), ([\w-]+), \d+ bytes, SHA-256 ([0-9a-f]{64})$/.exec(line))
    .filter((match) => match)
    .map(([, kind, marker, tick, pass, sha256]) => ({ kind, marker, tick: Number(tick), pass, sha256 }));
}

// The project the run made or linked ("Project created: "NAME" (ID)"), "" before it had one.
export function projectOf(out) {
  return out.map((line) => /^Project (?:created|linked|found|made)[^:]*: ".*" \(([^()\s]+)\)$/.exec(line)?.[1]).find((id) => id) ?? "";
}

// The editor session the run announced ("Host session ID announced"), "" when it said none.
export function announcedSessionOf(out) {
  return out.map((line) => /^Host session (\S+) announced/.exec(line)?.[1]).find((id) => id) ?? "";
}

// The clean-up of earlier runs of a state folder, as the next run says it, by the earlier run's session: "cleared"
// (made sure none is left), "open" (not known to be cleared, not cleared, left alone), with the line.
export function cleanUpsOf(out) {
  const said = new Map();
  for (const line of out) {
    const session = /\(session ([^)\s]+)\)/.exec(line)?.[1];
    if (!session) {
      continue;
    }
    if (/^Made sure no /.test(line) && !/not cleared|unconfirmed|left\b/.test(line.replace(/uploads? kept \([^)]*\)/g, ""))) {
      said.set(session, { state: "cleared", line });
    } else if (/^What an earlier run|^Made sure no /.test(line)) {
      said.set(session, { state: "open", line });
    }
  }
  return said;
}

// The run record of a state folder (DIR/host-run.json): its runs with their sessions and the resources they list; null
// when there is none, and { unreadable } when it cannot be read.
export function recordOf(text) {
  if (text === null) {
    return null;
  }
  try {
    const runs = (JSON.parse(text).runs ?? []).map((run) => ({
      ...run,
      session: run.session_id ?? run.session ?? "",
      resources: Array.isArray(run.resources) ? run.resources : [],
    }));
    return { runs };
  } catch (error) {
    return { runs: [], unreadable: String(error.message ?? error) };
  }
}
