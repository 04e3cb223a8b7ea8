// SPDX-License-Identifier: GPL-3.0-or-later
// A PNG from the browser build's writer (stored deflate blocks, as it has no zlib) deflated
// with Node's zlib for the site: node pack_png.mjs IN.png OUT.png. Every other chunk stays.
import { readFileSync, writeFileSync } from "node:fs";
import { crc32, deflateSync, inflateSync } from "node:zlib";

const [from, to] = process.argv.slice(2);
const png = readFileSync(from);
const SIGNATURE = png.subarray(0, 8);
const chunks = [];
for (let at = 8; at < png.length;) {
  const length = png.readUInt32BE(at);
  chunks.push({ type: png.toString("latin1", at + 4, at + 8), data: png.subarray(at + 8, at + 8 + length) });
  at += 12 + length;
}
const image = inflateSync(Buffer.concat(chunks.filter((c) => c.type === "IDAT").map((c) => c.data)));
const chunk = (type, data) => {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
};
const out = [SIGNATURE];
for (const c of chunks) {
  if (c.type === "IDAT") {
    if (out.idat) continue;
    out.idat = true;
    out.push(chunk("IDAT", deflateSync(image, { level: 9 })));
  } else {
    out.push(chunk(c.type, c.data));
  }
}
writeFileSync(to, Buffer.concat(out));
