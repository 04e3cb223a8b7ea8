// SPDX-License-Identifier: GPL-3.0-or-later
// The service worker as the site serves it: node stamp_worker.mjs SITE IN OUT writes IN with
// its VERSION set to a digest of the files its FILES list names in SITE ("./" is index.html),
// so every build that changes one of them is a new version.
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [site, from, to] = process.argv.slice(2);
const text = readFileSync(from, "utf8");
const list = text.match(/const FILES = (\[[^\]]*\]);/);
if (!list || !text.includes("@VERSION@")) {
  console.error(`stamp_worker: ${from} has no FILES list or no @VERSION@`);
  process.exit(1);
}
const digest = createHash("sha256");
for (const file of JSON.parse(list[1].replace(/\s+/g, ""))) {
  digest.update(file + "\0");
  digest.update(readFileSync(join(site, file === "./" ? "index.html" : file)));
}
writeFileSync(to, text.replace("@VERSION@", digest.digest("hex").slice(0, 16)));
