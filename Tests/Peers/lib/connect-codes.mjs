// Shared by the Connect peers: Connect codes by their wire name ("not_found"), and a wait that ends early
// when the client goes away.
import { Code } from "@connectrpc/connect";

export const codesByName = new Map(
  Object.entries(Code)
    .filter(([, value]) => typeof value === "number")
    .map(([name, value]) => [name.replace(/([a-z])([A-Z])/g, "$1_$2").toLowerCase(), value]),
);

export function waitFor(ms, signal) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener("abort", () => {
      clearTimeout(timer);
      reject(signal.reason ?? new Error("aborted"));
    });
  });
}
