// The Centrifuge client protocol in its protobuf form: the schema (Proto/centrifuge/client.proto, read by
// protobufjs) and the framing both directions use, a varint length before each message, any number of
// frames per WebSocket message, a frame possibly continued in the next message.
import path from "node:path";
import { fileURLToPath } from "node:url";
import protobuf from "protobufjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const schemaPath = path.resolve(here, "../../../Proto/centrifuge/client.proto");
const root = protobuf.loadSync(schemaPath);
const lookup = (name) => root.lookupType(`centrifugal.centrifuge.protocol.${name}`);

export const Command = lookup("Command");
export const Reply = lookup("Reply");

/** A uint64/int64 field as a JavaScript number (the peer's offsets stay far below 2^53). */
export function toNumber(value) {
  if (value === undefined || value === null) return 0;
  return typeof value === "object" ? Number(value.toString()) : Number(value);
}

export function varint(value) {
  const bytes = [];
  let rest = BigInt(value);
  do {
    let group = Number(rest & 0x7fn);
    rest >>= 7n;
    if (rest > 0n) group |= 0x80;
    bytes.push(group);
  } while (rest > 0n);
  return Buffer.from(bytes);
}

/** One frame: the varint length, then the encoded Reply (an empty Reply for a ping). */
export function replyFrame(reply) {
  const body = reply ? Reply.encode(Reply.fromObject(reply)).finish() : Buffer.alloc(0);
  return Buffer.concat([varint(body.length), body]);
}

/** Collects received bytes and hands out whole frames; a frame may span messages. */
export class FrameReader {
  constructor(maxFrame = 64 * 1024 * 1024) {
    this.buffer = Buffer.alloc(0);
    this.maxFrame = maxFrame;
  }

  /** Adds bytes and returns the frames completed by them (Buffers; empty for a pong). Throws on a bad length. */
  push(bytes) {
    this.buffer = this.buffer.length ? Buffer.concat([this.buffer, bytes]) : Buffer.from(bytes);
    const frames = [];
    let pos = 0;
    for (;;) {
      let length = 0n;
      let shift = 0n;
      let at = pos;
      let complete = false;
      while (at < this.buffer.length) {
        const byte = this.buffer[at++];
        length |= BigInt(byte & 0x7f) << shift;
        shift += 7n;
        if ((byte & 0x80) === 0) {
          complete = true;
          break;
        }
        if (shift > 63n) throw new Error("frame length varint too long");
      }
      if (!complete) break;
      if (length > BigInt(this.maxFrame)) throw new Error(`frame too large (${length})`);
      const end = at + Number(length);
      if (end > this.buffer.length) break;
      frames.push(this.buffer.subarray(at, end));
      pos = end;
    }
    this.buffer = this.buffer.subarray(pos);
    return frames;
  }
}
