// SPDX-License-Identifier: GPL-3.0-or-later
// The page's HTML and CSS as the site serves them: comments and the indentation out.
// node minify_page.mjs IN OUT; the kind is told by the name's ending.
import { readFileSync, writeFileSync } from "node:fs";

const [from, to] = process.argv.slice(2);
let text = readFileSync(from, "utf8");
if (from.endsWith(".css")) {
  // Spaces inside values (calc's "- 2em", "1px solid") stay; only those around the punctuation go.
  text = text.replace(/\/\*[\s\S]*?\*\//g, "").replace(/\s+/g, " ")
    .replace(/\s*([{};,>])\s*/g, "$1").replace(/:\s+/g, ":").replace(/;}/g, "}").trim();
} else {
  // Every container on the page is a flex box, where the blanks between tags draw nothing.
  text = text.replace(/>\s+</g, "><").trim();
}
writeFileSync(to, text + "\n");
