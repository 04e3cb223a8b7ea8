// SPDX-License-Identifier: GPL-3.0-or-later
// What a first visit to the site costs: every file the page and its service worker load, as the
// server sent it in full (a 304 sends no body), each gzipped at zlib's default level as a static
// server sends it. firstVisitWeight(browser, site) gives { bytes, files }.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { serveSite } from "./serve.mjs";

export const WEIGHT_LIMIT_KB = 148;

export async function firstVisitWeight(browser, site) {
  const server = await serveSite(site, 0);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const sent = [];
  server.on("request", (request, response) => response.on("finish", () => {
    if (response.statusCode === 200 && request.method === "GET") sent.push(new URL(request.url, base).pathname);
  }));
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  try {
    const page = await context.newPage();
    await page.goto(base);
    await page.waitForFunction(() => window.vexaron && window.vexaron.lastDrawAt > 0 &&
      window.vexaron.dump().includes("V E X A R O N"), null, { polling: "raf" });
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForTimeout(500);
  } finally {
    await context.close();
    await new Promise((done) => server.close(done));
  }
  const files = sent.map((path) => ({
    path, bytes: gzipSync(readFileSync(join(site, path.endsWith("/") ? path + "index.html" : path))).length,
  }));
  return { bytes: files.reduce((sum, f) => sum + f.bytes, 0), files };
}
