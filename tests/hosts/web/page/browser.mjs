// SPDX-License-Identifier: GPL-3.0-or-later
// What the page tests share: the site on a local server, Debian's Chromium, the desktop
// build's headless run of the same script.
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { chromium } from "playwright-core";
import { serveSite } from "../../../../tools/web/serve.mjs";

const root = resolve(import.meta.dirname, "../../../..");
export const site = resolve(root, process.env.WEB_SITE || "build-web/site");
export const desktopBinary = resolve(root, process.env.VEXARON || "build/vexaron");
export const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";
export const chromiumArgs = ["--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--no-first-run"];

// The site served and a browser open for one test file; close() ends both.
export async function openBrowser() {
  const server = await serveSite(site, 0);
  const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
  const base = `http://127.0.0.1:${server.address().port}/`;
  let context = null;
  return {
    base,
    browser,
    // A fresh profile (empty local storage unless `storage` gives the record) at `query`, on
    // this server unless `at` names another. The previous one closes: a page in the background
    // would get its timers slowed down.
    async page(query = "", { storage, at = base, ...options } = {}) {
      if (context) await context.close();
      context = await browser.newContext({ viewport: { width: 1024, height: 800 }, ...options });
      if (storage !== undefined)
        await context.addInitScript((text) => {
          if (!sessionStorage.getItem("seeded")) {
            localStorage.setItem("vexaron.dat", text);
            sessionStorage.setItem("seeded", "1");
          }
        }, storage);
      const page = await context.newPage();
      page.warnings = [];
      page.on("console", (m) => {
        if (m.type() === "warning" || m.type() === "error") page.warnings.push(m.text());
      });
      page.on("pageerror", (e) => page.warnings.push("page error: " + e.message));
      page.on("crash", () => page.warnings.push("the page crashed"));
      await page.goto(at + query);
      await page.evaluate(() => window.vexaron.ready);
      return page;
    },
    async close() {
      if (context) await context.close();
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

// Waits until the screen dump passes `test` (a function of the dump text, run in the page).
export function waitForScreen(page, test, timeout = 20000) {
  return page.waitForFunction(`(${test})(window.vexaron.dump())`, null, { timeout, polling: 50 });
}

export const storedRecord = (page) =>
  page.evaluate(() => window.localStorage.getItem("vexaron.dat"));

// The desktop build's headless run of `script` with a fresh settings file (and `args`, a
// NUMBER say): its screen dump, tone log and settings record (null when none was written).
export async function desktopRun(script, args = []) {
  const dir = await mkdtemp(join(tmpdir(), "vexaron-web-"));
  try {
    const file = (name) => join(dir, name);
    await import("node:fs/promises").then((fs) => fs.writeFile(file("script.txt"), script));
    await promisify(execFile)(desktopBinary, ["--headless", "--input", file("script.txt"),
      "--dump", file("dump.txt"), "--tone-log", file("tones.csv"), "--settings", file("s.dat"), ...args]);
    return {
      dump: await readFile(file("dump.txt"), "utf8"),
      toneLog: await readFile(file("tones.csv"), "utf8"),
      // A replay plays in its own set-up and keeps no record.
      record: await readFile(file("s.dat"), "latin1").catch(() => null),
    };
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Plays `script` through the page's hook; a run that does not end in `timeout` ms fails with
// where the game stood.
export async function runScript(page, script, timeout = 60000) {
  let timer;
  const stuck = new Promise((_, fail) => {
    timer = setTimeout(async () => {
      const where = await page.evaluate(() =>
        [window.vexaron.gameTime(), document.body.dataset.screen, document.hidden]).catch(() => []);
      fail(new Error(`the script did not end: game time, screen, hidden: ${where}; ` +
                     page.warnings.join("; ")));
    }, timeout);
  });
  try {
    return await Promise.race([page.evaluate((s) => window.vexaron.runScript(s), script), stuck]);
  } finally {
    clearTimeout(timer);
  }
}

export const menuShown = (dump) => dump.startsWith("text") && dump.includes("HARDWARE CONFIGURATION");
// After the hardware choice the title screen waits for a key, unless the choice's own key
// already counted as one: `press` gives it one when it still waits.
export async function leaveTitle(page, press) {
  await page.waitForTimeout(1000);
  if ((await page.evaluate(() => window.vexaron.dump())).startsWith("text")) await press();
  await waitForScreen(page, (d) => d.startsWith("graphics vga"));
}

// The attract screen takes 1 and 2 once its last line is drawn: keys pressed while it is set up
// are flushed with the BIOS buffer, as on the PC.
export const attractReady = (page) =>
  waitForScreen(page, (d) => d.startsWith("graphics") && /[^0\n]/.test(d.split("\n")[1 + 188]));

export const screenIs = (page, which) =>
  page.waitForFunction((w) => document.body.dataset.screen === String(w), which, { timeout: 20000 });

// From the first-run menu, as a player does: the eighth choice, the title, the attract screen,
// then 1 for a game.
export async function startAGameByKeys(page) {
  for (let i = 0; i < 7; ++i) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await leaveTitle(page, () => page.keyboard.press("Enter"));
  await screenIs(page, 1);
  await attractReady(page);
  await page.keyboard.press("Digit1");
  await screenIs(page, 2);
}
