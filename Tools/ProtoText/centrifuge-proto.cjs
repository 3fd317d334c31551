#!/usr/bin/env node
// Writes Proto/centrifuge/client.proto: the Centrifuge client protocol schema that the official
// Centrifuge JavaScript client (npm package "centrifuge", Tests/Peers/node_modules) is compiled from.
//
//   node Tools/ProtoText/centrifuge-proto.cjs [out.proto]
//
// The package ships the schema only as generated protobuf.js code, so the schema is read back from
// that code: the messages in the order the package defines them, each message's fields in declaration
// order (the order of its prototype's default values), and each field's number, type, label and map
// key and value from its generated encoder. Every message is then checked against protoc: a message
// with every field set, encoded by the package, must decode with the printed schema without unknown
// fields and with every field named. Comments, reserved numbers and file options are not part of the
// generated code and are not reproduced.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const Module = require("module");
const { execFileSync } = require("child_process");

const repoRoot = path.resolve(__dirname, "..", "..");
const pkgDir = path.join(repoRoot, "Tests", "Peers", "node_modules", "centrifuge");
const bundle = path.join(pkgDir, "build", "protobuf", "index.js");
const protoPackage = "centrifugal.centrifuge.protocol";

// The generated classes are module-local in the package's bundle; load the bundle with one export added.
function loadProtocol() {
	const source = fs.readFileSync(bundle, "utf8");
	if (!/\bconst centrifugal = \$root\.centrifugal\b/.test(source)) {
		throw new Error(`${bundle}: the generated protocol namespace was not found`);
	}
	const m = new Module(bundle, module);
	m.filename = bundle;
	m.paths = Module._nodeModulePaths(path.dirname(bundle));
	m._compile(`${source}\nmodule.exports.__centrifugal = centrifugal;\n`, bundle);
	return m.exports.__centrifugal.centrifuge.protocol;
}

const scalarTypes = new Set(["double", "float", "int32", "int64", "uint32", "uint64", "sint32", "sint64",
	"fixed32", "fixed64", "sfixed32", "sfixed64", "bool", "string", "bytes"]);

function scalar(type, where) {
	if (!scalarTypes.has(type)) throw new Error(`${where}: unexpected writer call .${type}()`);
	return type;
}

// One field from the statement of the generated encoder that writes it.
function parseField(messageName, name, statement) {
	const where = `${messageName}.${name}`;
	const id = statement.match(/\/\* id (\d+), wireType \d+ =\*\//);
	if (!id) throw new Error(`${where}: no field number in the encoder`);
	const number = Number(id[1]);
	const messageRef = (expr) => {
		const re = new RegExp(`\\$root\\.${protoPackage.replace(/\./g, "\\.")}\\.(\\w+)\\.encode\\(${expr.replace(/[.[\]]/g, "\\$&")}(?=[,)])`);
		const m = statement.match(re);
		return m ? m[1] : null;
	};
	if (statement.includes(`Object.keys(message.${name})`)) {
		const key = statement.match(/\/\* id 1, wireType \d+ =\*\/ \d+\)\.(\w+)\(keys\[i\]\)/);
		if (!key) throw new Error(`${where}: map key not found`);
		const valueMessage = messageRef(`message.${name}[keys[i]]`);
		const valueScalar = statement.match(/\/\* id 2, wireType \d+ =\*\/ \d+\)\.(\w+)\(message\.\w+\[keys\[i\]\]\)/);
		if (!valueMessage && !valueScalar) throw new Error(`${where}: map value not found`);
		return { name, number, map: { key: scalar(key[1], where), value: valueMessage ?? scalar(valueScalar[1], where) } };
	}
	if (statement.includes(`message.${name}.length`)) {
		if (/\.fork\(\);/.test(statement)) throw new Error(`${where}: packed repeated fields are not handled`);
		const element = messageRef(`message.${name}[i]`);
		if (element) return { name, number, repeated: true, type: element };
		const s = statement.match(new RegExp(`\\.(\\w+)\\(message\\.${name}\\[i\\]\\)`));
		if (!s) throw new Error(`${where}: repeated element type not found`);
		return { name, number, repeated: true, type: scalar(s[1], where) };
	}
	const sub = messageRef(`message.${name}`);
	if (sub) return { name, number, type: sub };
	const s = statement.match(new RegExp(`\\.(\\w+)\\(message\\.${name}\\)`));
	if (!s) throw new Error(`${where}: field type not found`);
	return { name, number, type: scalar(s[1], where) };
}

function readSchema(protocol) {
	const messages = [];
	for (const [name, cls] of Object.entries(protocol)) {
		if (typeof cls !== "function" || typeof cls.encode !== "function") {
			throw new Error(`${name} is not a generated message (enums are not handled)`);
		}
		const encoder = cls.encode.toString();
		// One statement per field: "if (message.<name> != null ...)" up to the next one.
		const statements = new Map();
		const parts = encoder.split(/\n\s*if \(message\./).slice(1);
		for (const part of parts) {
			const fieldName = part.match(/^(\w+)/)[1];
			statements.set(fieldName, part);
		}
		const order = Object.keys(cls.prototype).filter((k) => statements.has(k));
		if (order.length !== statements.size) {
			throw new Error(`${name}: the encoder writes fields the prototype does not declare`);
		}
		if (/oneOf/i.test(Object.keys(cls.prototype).join(" "))) throw new Error(`${name}: oneofs are not handled`);
		messages.push({ name, fields: order.map((f) => parseField(name, f, statements.get(f))) });
	}
	return messages;
}

function printSchema(messages) {
	const out = [
		"// The Centrifuge client protocol, as the official Centrifuge JavaScript client (npm package",
		"// \"centrifuge\") is compiled from it. Written by Tools/ProtoText/centrifuge-proto.cjs from that",
		"// package's generated code; regenerate instead of editing.",
		"",
		'syntax = "proto3";',
		"",
		`package ${protoPackage};`,
		"",
	];
	messages.forEach((m, i) => {
		if (i) out.push("");
		if (m.fields.length === 0) {
			out.push(`message ${m.name} {}`);
			return;
		}
		out.push(`message ${m.name} {`);
		for (const f of m.fields) {
			const type = f.map ? `map<${f.map.key}, ${f.map.value}>` : `${f.repeated ? "repeated " : ""}${f.type}`;
			out.push(`  ${type} ${f.name} = ${f.number};`);
		}
		out.push("}");
	});
	return out.join("\n") + "\n";
}

// A value for every field, one level of nested messages deep.
function sampleValue(messagesByName, type, depth) {
	switch (type) {
		case "string": return "s";
		case "bytes": return new Uint8Array([1, 2]);
		case "bool": return true;
		case "double": case "float": return 1.5;
		case "int32": case "uint32": case "sint32": case "fixed32": case "sfixed32": return 7;
		case "int64": case "uint64": case "sint64": case "fixed64": case "sfixed64": return 9;
		default: return depth > 0 ? sampleMessage(messagesByName, messagesByName.get(type), depth - 1) : {};
	}
}

function sampleMessage(messagesByName, message, depth) {
	const value = {};
	for (const f of message.fields) {
		if (f.map) value[f.name] = { k: sampleValue(messagesByName, f.map.value, depth) };
		else if (f.repeated) value[f.name] = [sampleValue(messagesByName, f.type, depth)];
		else value[f.name] = sampleValue(messagesByName, f.type, depth);
	}
	return value;
}

function verify(protocol, messages, protoPath) {
	const messagesByName = new Map(messages.map((m) => [m.name, m]));
	for (const m of messages) {
		const bytes = protocol[m.name].encode(sampleMessage(messagesByName, m, 1)).finish();
		const text = execFileSync("protoc", [`-I${path.dirname(protoPath)}`, `--decode=${protoPackage}.${m.name}`, path.basename(protoPath)],
			{ input: Buffer.from(bytes), encoding: "utf8" });
		if (/^\s*\d+:/m.test(text) || /^\s*\d+ \{/m.test(text)) throw new Error(`${m.name}: protoc sees unknown fields:\n${text}`);
		for (const f of m.fields) {
			if (!new RegExp(`^${f.name}[ :]`, "m").test(text)) throw new Error(`${m.name}.${f.name} did not come through:\n${text}`);
		}
	}
}

function main(argv) {
	const out = argv[0] ?? path.join(repoRoot, "Proto", "centrifuge", "client.proto");
	const protocol = loadProtocol();
	const messages = readSchema(protocol);
	const text = printSchema(messages);
	const tmpDir = fs.mkdtempSync(path.join(os.tmpdir(), "centrifuge-proto-"));
	try {
		const tmpProto = path.join(tmpDir, "client.proto");
		fs.writeFileSync(tmpProto, text);
		verify(protocol, messages, tmpProto);
	} finally {
		fs.rmSync(tmpDir, { recursive: true, force: true });
	}
	fs.mkdirSync(path.dirname(out), { recursive: true });
	fs.writeFileSync(out, text);
	const maps = messages.reduce((n, m) => n + m.fields.filter((f) => f.map).length, 0);
	process.stderr.write(`${out}: ${messages.length} messages, ${maps} map fields\n`);
}

main(process.argv.slice(2));
