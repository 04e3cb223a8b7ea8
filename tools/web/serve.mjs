// SPDX-License-Identifier: GPL-3.0-or-later
// The static server for the web build: node serve.mjs DIR [PORT]. Serves on 127.0.0.1 only;
// PORT 0 picks a free one. Prints the address on stdout. The files go out through `send` (its
// types, ranges, conditional requests); what it does not check is checked here first: GET and
// HEAD only, a Host header naming this machine (a page elsewhere cannot rebind its own name to
// it) and no symbolic link that leads out of the folder.
import { createServer } from "node:http";
import { realpath, stat } from "node:fs/promises";
import { join, sep } from "node:path";
import send from "send";

const LOCAL_NAMES = ["127.0.0.1", "localhost", "[::1]"];

function refuse(response, status, text, headers = {}) {
  response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", ...headers });
  response.end(text + "\n");
}

// Whether the path, every link followed (the folder's index too for a folder asked for as one),
// names a file inside the folder: 200, 403 or 404.
async function check(base, path) {
  const inside = (file) => file === base || file.startsWith(base + sep);
  try {
    const file = await realpath(join(base, path));
    if (!inside(file)) return 403;
    if (!path.endsWith("/") || !(await stat(file)).isDirectory()) return 200;
    return inside(await realpath(join(file, "index.html"))) ? 200 : 403;
  } catch {
    return 404;
  }
}

async function answer(base, port, request, response) {
  if (request.method !== "GET" && request.method !== "HEAD")
    return refuse(response, 405, "only GET and HEAD", { Allow: "GET, HEAD" });
  const host = (request.headers.host || "").toLowerCase();
  if (!LOCAL_NAMES.some((name) => host === `${name}:${port}` || (port === 80 && host === name)))
    return refuse(response, 421, "this server answers to 127.0.0.1, localhost and [::1] only");
  if (!request.url.startsWith("/")) return refuse(response, 400, "bad request");
  const { pathname } = new URL(request.url, "http://localhost");
  let path;
  try {
    path = decodeURIComponent(pathname);
  } catch {
    return refuse(response, 400, "bad escape in the address");
  }
  if (path.includes("\0")) return refuse(response, 400, "bad request");
  const status = await check(base, path);
  if (status !== 200) return refuse(response, status, status === 404 ? "not found" : "outside the site");
  send(request, pathname, { root: base, index: "index.html" })
    .on("error", (e) => refuse(response, e.status || 500, e.status === 404 ? "not found" : e.message))
    .pipe(response);
}

export async function serveSite(root, port = 0) {
  const base = await realpath(root);
  const server = createServer((request, response) => {
    answer(base, server.address().port, request, response).catch((e) => {
      console.error(`vexaron: ${request.url}: ${e.message}`);
      if (!response.headersSent) refuse(response, 500, "server error");
      else response.destroy();
    });
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => done(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error("usage: node serve.mjs DIR [PORT]");
    process.exit(2);
  }
  serveSite(root, Number(port || 8080)).then(
    (server) => console.log(`VEXARON: http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)`),
    (e) => {
      console.error(`vexaron: cannot serve ${root} on port ${port || 8080}: ${e.message}`);
      process.exit(1);
    });
}
