// A peer that dies as it starts, as one does on a Node that lacks what it uses: it names a global that no Node
// has. The test support's own tests start it to check that such a peer fails the tests that need it, with its
// error.
const id = zizevaMissingRuntimeGlobal.randomUUID(); // eslint-disable-line no-undef
console.log(JSON.stringify({ port: 0, id }));
