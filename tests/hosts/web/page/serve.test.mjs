// SPDX-License-Identifier: GPL-3.0-or-later
// make web-play's server against a small site with a sibling folder and links out of it.
import assert from "node:assert/strict";
import { request } from "node:http";
import { mkdir, mkdtemp, rm, symlink, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { serveSite } from "../../../../tools/web/serve.mjs";

const SECRET = "a note that must stay private";

// One request as sent, with the Host header given (null: none at all).
function ask(port, path, { method = "GET", host = `127.0.0.1:${port}` } = {}) {
  return new Promise((done, fail) => {
    const headers = host === null ? {} : { Host: host };
    const r = request({ host: "127.0.0.1", port, path, method, headers, setHost: false }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => done({ status: res.statusCode, type: res.headers["content-type"],
                                 body: Buffer.concat(chunks).toString("latin1") }));
    });
    r.setTimeout(5000, () => r.destroy(new Error(`${method} ${path}: no answer in 5 s`)));
    r.on("error", fail);
    r.end();
  });
}

describe("the web-play server", () => {
  let dir, server, port;
  before(async () => {
    dir = await mkdtemp(join(tmpdir(), "vexaron-serve-"));
    const site = join(dir, "site");
    await mkdir(join(site, "fonts"), { recursive: true });
    await mkdir(join(dir, "site.old"));
    await writeFile(join(dir, "site.old", "notes.txt"), SECRET);
    await writeFile(join(site, "index.html"), "<!doctype html><title>t</title>");
    await writeFile(join(site, "page.js"), "0;");
    await writeFile(join(site, "page.css"), "a{}");
    await writeFile(join(site, "vexaron.wasm"), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    await writeFile(join(site, "manifest.webmanifest"), "{}");
    await writeFile(join(site, "fonts", "a.psf"), "font");
    await symlink("/etc", join(site, "etc"));
    await symlink(join(dir, "site.old", "notes.txt"), join(site, "notes.txt"));
    await symlink("fonts/a.psf", join(site, "same.psf"));  // a link that stays inside
    server = await serveSite(site, 0);
    port = server.address().port;
  });
  after(async () => {
    await new Promise((done) => server.close(done));
    await rm(dir, { recursive: true, force: true });
  });

  test("serves the site's files with their types, HEAD without a body", async () => {
    for (const [path, type] of [
      ["/", "text/html"], ["/index.html", "text/html"], ["/page.js", "text/javascript"],
      ["/page.css", "text/css"], ["/vexaron.wasm", "application/wasm"],
      ["/manifest.webmanifest", "application/manifest+json"], ["/same.psf", undefined],
    ]) {
      const got = await ask(port, path);
      assert.equal(got.status, 200, path);
      if (type) assert.ok(got.type.startsWith(type), `${path}: ${got.type}`);
    }
    assert.equal((await ask(port, "/same.psf")).body, "font");
    const head = await ask(port, "/vexaron.wasm", { method: "HEAD" });
    assert.deepEqual([head.status, head.type, head.body], [200, "application/wasm", ""]);
    assert.equal((await ask(port, "/missing.js")).status, 404);
  });

  test("refuses what leads out of the folder and stays up after a bad address", async () => {
    for (const [path, status] of [
      ["/%zz", 400], ["/%00index.html", 400], ["/..%2fsite.old%2fnotes.txt", 403],
      ["/%2e%2e/site.old/notes.txt", 404], ["/etc/passwd", 403], ["/etc/", 403],
      ["/notes.txt", 403],
    ]) {
      const got = await ask(port, path);
      assert.equal(got.status, status, path);
      assert.ok(!got.body.includes(SECRET) && !got.body.includes("root:"), path);
    }
    assert.equal((await ask(port, "/")).status, 200);
  });

  test("answers GET and HEAD only", async () => {
    for (const method of ["POST", "PUT", "DELETE", "OPTIONS", "PATCH"]) {
      const got = await ask(port, "/index.html", { method });
      assert.equal(got.status, 405, method);
      assert.equal(got.body.includes("doctype"), false, method);
    }
  });

  test("answers to this machine's own names with its port only", async () => {
    for (const host of [`localhost:${port}`, `LOCALHOST:${port}`, `[::1]:${port}`])
      assert.equal((await ask(port, "/", { host })).status, 200, host);
    for (const host of ["attacker.example", `attacker.example:${port}`,
      `127.0.0.1.attacker.example:${port}`, `localhost:${port + 1}`, "localhost", "", null]) {
      const got = await ask(port, "/", { host });
      // Node's own parser already refuses a request with no Host at all.
      assert.equal(got.status, host === null ? 400 : 421, String(host));
      assert.equal(got.body.includes("doctype"), false, String(host));
    }
  });
});
