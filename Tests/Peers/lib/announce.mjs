// Every peer listens on port 0 and announces what it bound as one JSON line on stdout, which the test
// that started it reads before it sends anything. Stopping is by process id (SIGTERM).
export function announce(fields) {
  process.stdout.write(JSON.stringify(fields) + "\n");
}

export function stopOnSignal(...closers) {
  const stop = () => {
    for (const close of closers) {
      try { close(); } catch { /* already closed */ }
    }
    process.exit(0);
  };
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}
