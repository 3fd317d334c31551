// The fault search's readings of what the front saw and the service holds, and the words of its failure lines, apart
// from the search's runs (fault-search.mjs), so that fault-search-check.mjs can hold them to cases.
import { methods } from "./fault-plan.mjs";
import { referencesOf } from "./host-run.mjs";
import { capturesOf } from "./report-words.mjs";

const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;

// Words as one command line for a POSIX shell, each quoted where it needs it, to paste as it is.
export function commandLine(words) {
  return words.map((word) => (/^[\w@%+=:,./-]+$/.test(word) ? word : `'${word.replaceAll("'", "'\\''")}'`)).join(" ");
}

// When a run began to sign off, as far as the report and the signals tell: the first stop signal, its "Stopping: " line,
// the end of its wait for host commands, or its end.
export function signOffBeganAt(run) {
  const at = [run.endedAt, ...run.signals.map((each) => each.at)];
  for (const { line, at: when } of run.lines) {
    if (/^Stopping: |^ {2}none (arrived|waited)\b/.test(line)) {
      at.push(when);
    }
  }
  return Math.min(...at);
}

// The answer a verdict names as a call's own failure ("FAILED: LinkProject failed: [rpc:...] ...") where the docs ride that
// answer out for the step's limit and then say no call got through: the service busy (its own resource_exhausted or
// unavailable, a front's 429) or away (a front's 502, 503 or 504, the client's deadline). Null when the verdict names
// none so. The storage quota's resource_exhausted is a refusal, and a call's own.
export function riddenOutNamedAsFailure(line) {
  const named = /\b(\w+) failed: (\[(?:rpc|local):\w+\][^;]*)/g;
  for (const [, call, answer] of line.matchAll(named)) {
    if (/STORAGE_EXCEEDED|quota/i.test(answer)) {
      continue;
    }
    if (/^\[rpc:(resource_exhausted|unavailable)\]|^\[local:deadline_exceeded\]|\bHTTP (429|502|503|504)\b/.test(answer)) {
      return `${call} failed: ${answer.trim()}`;
    }
  }
  return null;
}

// For a run that says Done, what it did not deliver: the markers the service holds no scene for with its span taken and
// its still; else the still and key passes the run captured that the marker's scene does not hold, or holds as another
// picture than the one captured (by the resource's hash). Null when every marker is delivered whole.
export function undeliveredOf(run, scenes, resources, sequence) {
  const own = new Map(scenes.filter((scene) => scene.projectId === run.project && scene.binding)
    .map((scene) => [String(scene.binding.markerId ?? "").toLowerCase(), scene]));
  const undelivered = sequence.markers.filter((marker) => {
    const binding = own.get(marker.id.toLowerCase())?.binding;
    return !(binding?.spanStatus === "ok" && binding.stillResourceId);
  });
  if (undelivered.length > 0) {
    return `the service holds no scene with a still for ${undelivered.length} of its ${sequence.markers.length} markers (${undelivered.slice(0, 3).map((marker) => `"${marker.name}"`).join(", ")})`;
  }
  // The last capture of each picture: a marker's still pass, a key's pass.
  const last = new Map();
  for (const capture of capturesOf(run.result?.out ?? [])) {
    last.set(`${capture.kind} ${capture.marker} ${capture.kind === "key" ? capture.tick : ""} ${capture.pass}`, capture);
  }
  const wanting = [];
  for (const capture of last.values()) {
    const marker = sequence.markers.find((each) => each.name === capture.marker);
    const binding = marker && own.get(marker.id.toLowerCase())?.binding;
    if (!binding) {
      continue;
    }
    const passes = capture.kind === "still" ? binding.passes : (binding.keys ?? []).find((key) => Number(key.frame) === capture.tick)?.passes;
    const id = passes?.[capture.pass];
    const what = `the ${capture.pass} pass of "${capture.marker}"${capture.kind === "key" ? `'s key at tick ${capture.tick}` : ""}`;
    if (!id) {
      wanting.push(`${what}, which it captured, is not on its scene`);
    } else if (resources[id]?.sha256 && resources[id].sha256 !== capture.sha256) {
      wanting.push(`${what} names ${id}, another picture than the one captured (SHA-256 ${resources[id].sha256.slice(0, 12)}..., not ${capture.sha256.slice(0, 12)}...)`);
    }
  }
  return wanting.length > 0 ? `${wanting.length} of the ${last.size} pictures it captured are wanting: ${wanting.slice(0, 3).join("; ")}` : null;
}

// The uploads a run left unfinished beyond one for each picture it did not deliver (a picture by its bytes' hash, whose
// earlier upload a retry goes on from rather than make another): known are those the host was told of. Markers of
// byte-identical stills take the same picture, each with an upload of its own, which may all be under way at once: each
// may leave one (one whose finalisation may still land, where another of them delivered the picture). Null when there
// are none so.
export function surplusUploadsOf(run, known, state) {
  const resources = state.resources ?? {};
  const captures = capturesOf(run.result?.out ?? []);
  // Each picture by its first capture (a twin's capture of the same bytes comes later), and how many captures take it.
  const captured = new Map([...captures].reverse().map((capture) => [capture.sha256, capture]));
  const takers = new Map();
  for (const capture of captures) {
    takers.set(capture.sha256, (takers.get(capture.sha256) ?? new Set()).add(`${capture.kind} ${capture.marker} ${capture.tick} ${capture.pass}`));
  }
  const delivered = new Set(referencesOf(state, run.project).map((ref) => resources[ref.id]).filter((resource) => resource?.status === "ready").map((resource) => resource.sha256));
  const bySha = new Map();
  for (const resource of known) {
    bySha.set(resource.sha256, [...(bySha.get(resource.sha256) ?? []), resource]);
  }
  let surplus = 0;
  const shown = [];
  for (const [sha, left] of bySha.entries()) {
    const taking = Math.max(1, takers.get(sha)?.size ?? 1);
    const given = Boolean(sha) && delivered.has(sha);
    const allowed = given ? taking - 1 : taking;
    if (left.length > allowed) {
      surplus += left.length - allowed;
      const capture = captured.get(sha);
      const picture = capture ? `the ${capture.pass} pass of "${capture.marker}"` : `picture ${String(sha).slice(0, 12)}...`;
      shown.push({ count: left.length, text: `${left.length} of ${picture}${given ? ", which it delivered" : ""}` });
    }
  }
  if (surplus === 0) {
    return null;
  }
  shown.sort((a, b) => b.count - a.count);
  return `the ${run.label} run left ${known.length} upload(s) unfinished on the service, ${surplus} more than one for each picture it did not deliver (${shown.slice(0, 3).map((each) => each.text).join("; ")}${shown.length > 3 ? `; and so for ${shown.length - 3} more pictures` : ""})`;
}

// The calls by the schedule each goes on while the service is away or busy for it (docs/host.md): a step's call again 1 s
// later, away or busy; the sync's attempts on the sync's backoff (1, 2, 4 ... 30 s) while the service is busy; a
// release's lookups and deletions of one resource 1 s, 2 s and then every 4 s later while it is busy. While the service
// is away the sync and a release go again at once as the line comes back, so no schedule holds them then.
export const syncCalls = ["CreateUploads", "FinalizeUploads", "SyncMarkers"].map((method) => methods[method].name);
const [createCall, finalizeCall] = ["CreateUploads", "FinalizeUploads"].map((method) => methods[method].name);
const uploadCalls = [createCall, finalizeCall];
export const releaseCalls = ["GetResource", "DeleteResource"].map((method) => methods[method].name);
// The announces, which also go when what they say changes: judged by their words (the requests' bytes, which the front
// keeps for them).
export const announceCalls = ["UpdatePresence", "UpdateHostSession"].map((method) => methods[method].name);
// The steps' calls that go again 1 s later (the sign-in's go on the session's own backoff once a token was refused).
const stepCalls = ["ListProjects", "CreateProject", "RealtimeToken", "LinkProject", "UpdatePresence", "UpdateHostSession", "ClaimSequence", "GetLinkState",
  "ClearPresence", "ClearHostSession", "ReleaseSequence"].map((method) => methods[method].name).concat("zizeva.users.v1.UsersService/GetMe");
const schedules = {
  step: { away: () => 1, busy: () => 1 },
  sync: { busy: (index) => Math.min(2 ** index, 30) },
  release: { busy: (index) => [1, 2][index] ?? 4 },
};
// The calls of one attempt of the sync come within this of each other; its upload calls, each of a request of its own,
// within the longer spread (pictures captured late on a busy machine, sends paced by the service's budget): an upload call
// that repeats a request of the attempt under way begins the next.
const attemptGapMs = 500;
const uploadSpreadMs = 5000;

// How an answer reads, as the front saw it go to the host: "busy" (the service's own resource_exhausted or unavailable,
// a front's 429), "away" (a front's page, or no answer that reached the host) or "answered".
export function answerOf(entry) {
  if (entry.gave) {
    return entry.gave === 429 ? "busy" : "away";
  }
  if (!entry.delivered) {
    return "away";
  }
  return entry.answered === 429 || entry.answered === 503 ? "busy" : "answered";
}

// 7: over the stretches in which one run alone was calling (a second run's calls are not told apart from the first's),
// each series of a sender's calls that followed an answer of one kind (busy, or away) holds no more calls than its
// schedule allows in that time, within a tenth of each wait, and one more (a send of the call's own, such as an announce
// whose words changed). Calls once the run began to sign off are not judged: the sign-off sends what waits at once.
export function judgeSchedules(runs, front, problems) {
  const slackMs = 100;
  for (const run of runs.filter((each) => !each.guardKilled)) {
    const others = runs.filter((each) => each !== run);
    const until = signOffBeganAt(run);
    const alone = (at) => at >= run.startedAt && at < until && others.every((other) => at < other.startedAt || at > other.endedAt);
    const calls = front.passed.filter((entry) => alone(entry.at));
    // An upload that takes up a resource kept from an earlier upload of its picture looks it up itself, within its sync
    // attempt, between the releases' sends of that resource: a lookup while an attempt is under way (from its first call
    // to attemptGapMs after its last) is taken for the upload's, and a release's series of sends ends there.
    // An attempt in which an upload went through (finalised, or refused by the service itself) starts the sync's backoff
    // over for the uploads, though other uploads of it met the service busy: their next attempt goes 1 s later again.
    const attemptSpans = [];
    for (const entry of calls.filter((each) => syncCalls.includes(each.method))) {
      const last = attemptSpans[attemptSpans.length - 1];
      const through = answerOf(entry) === "answered" && (entry.method === finalizeCall || (entry.method === createCall && entry.answered !== 200));
      if (last && entry.at - last.to < attemptGapMs) {
        last.to = entry.at;
        last.uploadThrough ||= through;
      } else {
        attemptSpans.push({ from: entry.at, to: entry.at, uploadThrough: through });
      }
    }
    const duringAttempt = (at) => attemptSpans.some((span) => at >= span.from && at <= span.to + attemptGapMs);
    const uploadWentThrough = (at) => attemptSpans.some((span) => span.uploadThrough && at >= span.from && at <= span.to);
    const lookup = methods.GetResource.name;
    const senders = new Map();
    const note = (key, schedule, entry) => senders.set(key, { schedule, calls: [...(senders.get(key)?.calls ?? []), entry] });
    for (const entry of calls) {
      if (releaseCalls.includes(entry.method)) {
        const id = entry.request?.toString("latin1").match(/res_[0-9a-f]{20}/)?.[0];
        if (id) {
          note(`the release of ${id}`, "release", entry.method === lookup && duringAttempt(entry.at) ? { ...entry, byUpload: true } : entry);
        }
      } else if (syncCalls.includes(entry.method)) {
        note(entry.method.split("/")[1], "sync", entry);
      } else if (stepCalls.includes(entry.method)) {
        note(entry.method.split("/")[1], "step", entry);
      }
    }
    const found = [];
    for (const [sender, { schedule, calls: list }] of senders.entries()) {
      // The sync's calls by attempt: those within attemptGapMs of the one before are one attempt's, and so are its upload
      // calls of requests it has not sent within uploadSpreadMs; an attempt reads busy if one of its calls was answered
      // busy, away if one found the service away and none busy.
      const sends = [];
      for (const entry of list) {
        const answer = entry.byUpload ? "the upload's" : answerOf(entry);
        const last = sends[sends.length - 1];
        const request = uploadCalls.includes(entry.method) && entry.request ? entry.request.toString("latin1") : undefined;
        const sameAttempt = last && !last.requests.has(request)
          && (entry.at - last.lastAt < attemptGapMs || (request !== undefined && entry.at - last.lastAt < uploadSpreadMs));
        if (schedule === "sync" && sameAttempt) {
          if (request !== undefined) {
            last.requests.add(request);
          }
          last.lastAt = entry.at;
          last.answer = last.answer === "busy" || answer === "busy" ? "busy" : last.answer === "away" || answer === "away" ? "away" : "answered";
          continue;
        }
        sends.push({ at: entry.at, lastAt: entry.at, answer, words: announceCalls.includes(entry.method) ? entry.request?.toString("latin1") : undefined,
          startsOver: uploadCalls.includes(entry.method) && uploadWentThrough(entry.at), requests: new Set(request !== undefined ? [request] : []) });
      }
      for (let from = 0; from < sends.length; from++) {
        const kind = sends[from].answer;
        const waitOf = schedules[schedule][kind];
        // A send whose words are not those of the send before is one of the call's own, as what it says changed: the
        // schedule counts from it again.
        const sameWords = (index) => sends[index].words === sends[index - 1].words;
        // An attempt that started the backoff over ends a series and begins the next.
        if (!waitOf || (from > 0 && sends[from - 1].answer === kind && sameWords(from) && !sends[from].startsOver)) {
          continue;
        }
        let to = from;
        while (to + 1 < sends.length && sends[to].answer === kind && sameWords(to + 1) && (to === from || !sends[to].startsOver)) {
          to += 1;
        }
        if (to === from) {
          continue;
        }
        const spanMs = sends[to].at - sends[from].lastAt;
        let allowed = 0;
        for (let sum = 0; ; allowed++) {
          sum += waitOf(allowed) * 900 - slackMs;
          if (sum > spanMs) {
            break;
          }
        }
        const count = to - from;
        if (count > allowed + 1) {
          const waits = [];
          for (let index = from + 1; index <= Math.min(to, from + 6); index++) {
            waits.push(((sends[index].at - sends[index - 1].lastAt) / 1000).toFixed(1));
          }
          found.push(`${sender}: ${count} more send(s) in ${seconds(spanMs)} after the service was ${kind} for it, where its schedule (${schedule === "step" ? "1 s" : schedule === "release" ? "1, 2, then every 4 s" : "the sync's backoff, 1, 2, 4 ... 30 s"}) allows ${allowed + 1} (${waits.join(" s, ")} s apart${to - from > 6 ? " ..." : ""})`);
          break;
        }
      }
    }
    if (found.length > 0) {
      problems.push({ invariant: 7, text: `the ${run.label} run's calls went more often than their schedules: ${found.slice(0, 3).join("; ")}${found.length > 3 ? `; and ${found.length - 3} more` : ""}` });
    }
  }
}

// The service's budget (FConnectServiceBudget, docs/host.md): while the service is in trouble every send of the run to it
// takes a token of one bucket, at most burst at once and perSecond after that, for troubleSeconds after the last answer
// that said so. reactionMs: how long after such an answer reached the host a call may still be one it sent before it read
// that answer (a busy machine's host reads it late), in the plain build.
export const serviceBudget = { burst: 30, perSecond: 10, troubleSeconds: 30, reactionMs: 1000 };

// Whether an answer, as the front saw it go, says that the service is in trouble: too busy (its own resource_exhausted or
// unavailable, a front's 429), away (a front's page, no answer that reached the host) or refusing the sign-in (its own
// unauthenticated).
export function saysInTrouble(entry) {
  return answerOf(entry) !== "answered" || (entry.delivered && entry.answered === 401);
}

// 8: over the stretches in which one run alone was calling, from an answer that said the service was in trouble (once it
// reached the host) to troubleSeconds after the last such answer, the run's calls to the service, every method together,
// number no more in any second than the budget's burst and a second's worth, and in any ten seconds than its burst and ten
// seconds' worth (a call more for rounding each). Calls once the run began to sign off are not judged: the exit sends what
// waits at once. reactionMs: the host's time to read an answer, longer in a slower build.
export function judgeBudget(runs, front, problems, { reactionMs = serviceBudget.reactionMs } = {}) {
  const { burst, perSecond, troubleSeconds } = serviceBudget;
  for (const run of runs.filter((each) => !each.guardKilled)) {
    const others = runs.filter((each) => each !== run);
    const until = signOffBeganAt(run);
    const alone = (at) => at >= run.startedAt && at < until && others.every((other) => at < other.startedAt || at > other.endedAt);
    const calls = front.passed.filter((entry) => alone(entry.at) && entry.method.includes("Service/"));
    // The stretches: each begins as the host had a troubled answer (a front's page given, the service's answer delivered; one
    // the host never had tells it nothing by then, but keeps a stretch going) and ends troubleSeconds after the last.
    const stretches = [];
    for (const entry of calls.filter(saysInTrouble).sort((a, b) => a.at - b.at)) {
      const known = entry.gaveAt ?? entry.deliveredAt;
      const current = stretches[stretches.length - 1];
      if (current && entry.at <= current.to) {
        current.to = Math.max(current.to, entry.at + troubleSeconds * 1000);
        if (known !== undefined && current.from === Infinity) {
          current.from = known + reactionMs;
        }
        continue;
      }
      stretches.push({ from: known !== undefined ? known + reactionMs : Infinity, to: entry.at + troubleSeconds * 1000 });
    }
    const found = [];
    for (const { from, to } of stretches.filter((stretch) => stretch.from < stretch.to)) {
      const times = calls.map((entry) => entry.at).filter((at) => at >= from && at <= to).sort((a, b) => a - b);
      for (const seconds of [1, 10]) {
        const allowed = burst + perSecond * seconds + 1;
        for (let start = 0, end = 0; start < times.length; start++) {
          while (end < times.length && times[end] < times[start] + seconds * 1000) {
            end++;
          }
          if (end - start > allowed) {
            found.push(`${end - start} calls in ${seconds} s from ${((times[start] - run.startedAt) / 1000).toFixed(1)} s in, where the budget allows ${allowed}`);
            break;
          }
        }
      }
    }
    if (found.length > 0) {
      problems.push({ invariant: 8, text: `the ${run.label} run sent the service more than its budget while the service was in trouble: ${found.slice(0, 2).join("; ")}` });
    }
  }
}

// Each invariant by the words a failure line gives it: they cover every problem the invariant's checks report.
export const invariantNames = {
  1: "every reference a project holds names a resource the service holds finished",
  2: "each run's verdict and exit status are the documented ones, and a run that says Done delivered every marker's still and passes",
  3: "every upload left unfinished is one the report counts and the record keeps, and at most one for each picture not delivered",
  4: "each sign-off word agrees with the service, and a part left open keeps the run in its record",
  5: "the next run clears what the earlier run left, or says it could not and keeps it listed",
  6: "no run outlasts its bounds",
  7: "while the service is busy or away for a call, the call goes no more often than its schedule",
  8: "while the service is busy, away or refuses the sign-in, the run's calls, every method together, keep to its budget",
};

// A seed's line: "seed N: ok in ..." with what ran and what it drew, or "seed N: FAILED invariant I (its words): [I]
// problem; ... | ran: ... | drew: ... | replay: COMMAND".
export function seedLine({ name, problems, ran, ms, drew, replay }) {
  if (problems.length === 0) {
    return `${name}: ok in ${seconds(ms)} (${ran}) | drew: ${drew}`;
  }
  const invariants = [...new Set(problems.map((problem) => problem.invariant))].sort((a, b) => a - b);
  return `${name}: FAILED invariant ${invariants.join(", ")} (${invariants.map((each) => invariantNames[each] ?? "the search's own").join("; ")}): `
    + `${problems.map((problem) => `[${problem.invariant}] ${problem.text}`).join("; ")} | ran: ${ran}; ${seconds(ms)} in all | drew: ${drew} | replay: ${replay}`;
}
