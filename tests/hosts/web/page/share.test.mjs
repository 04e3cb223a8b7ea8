// SPDX-License-Identifier: GPL-3.0-or-later
// The games the page keeps in the browser: kept through a reload, saved as a file the desktop
// verifies, shared as a link that plays to the same end in a new page; broken links and a full
// storage are one line each.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";
import { deflateRawSync } from "node:zlib";
import { desktopBinary, menuShown, openBrowser, screenIs, startAGameByKeys, storedRecord,
  waitForScreen } from "./browser.mjs";

const corpus = resolve(import.meta.dirname, "../../../replays");
const footer = (replay, field) => replay.match(new RegExp(`^# ${field} (\\S+)$`, "m"))[1];
const sha256 = (text) => createHash("sha256").update(text, "utf8").digest("hex");
const KEPT_KEY = "vexaron.kept-games";
// A player's record with a high score of 5, below the score of the replay played here.
const LOW = "VEXARON settings: high score, adapter, speed. 4.0".padEnd(53) + "\n" +
  "     5" + " ".repeat(4) + "\0".repeat(6) + " 0s";
const base64url = (bytes) => Buffer.from(bytes).toString("base64url");

async function verified(file) {
  const { stdout } = await promisify(execFile)(desktopBinary, ["--verify", file]);
  return JSON.parse(stdout).verified;
}

// The page with `replays` kept as if played before, newest first.
async function withKept(page, replays) {
  await page.evaluate(([key, list]) => localStorage.setItem(key, JSON.stringify(list)),
    [KEPT_KEY, replays.map((replay, i) => ({ end: Date.UTC(2026, 0, 2, 3, 4, 5 - i), score: 10,
      high: true, replay }))]);
  await page.reload();
  await page.evaluate(() => window.vexaron.ready);
  await page.locator("#kept li").nth(replays.length - 1).waitFor();
}

describe("the games the page keeps, saves and links", () => {
  let chrome, dir, highScoreGame;
  before(async () => {
    chrome = await openBrowser();
    dir = await mkdtemp(join(tmpdir(), "vexaron-share-"));
    highScoreGame = await readFile(join(corpus, "high-score-over-10-vga-medium.vexreplay"), "utf8");
  });
  after(async () => {
    await chrome.close();
    await rm(dir, { recursive: true, force: true });
  });

  test("a game played is kept through a reload and saved as a file that verifies", { timeout: 120000 }, async () => {
    const page = await chrome.page();
    await waitForScreen(page, menuShown);
    await startAGameByKeys(page);
    await page.keyboard.press("Escape");
    const save = page.locator("#kept li").first().getByRole("button", { name: "Save replay" });
    await save.waitFor({ timeout: 20000 });
    const [download] = await Promise.all([page.waitForEvent("download"), save.click()]);
    assert.match(download.suggestedFilename(), /^\d{4}-\d\d-\d\d-\d{6}-score-0\.vexreplay$/);
    const file = join(dir, download.suggestedFilename());
    await download.saveAs(file);
    assert.equal(await verified(file), true);

    await page.reload();
    await page.evaluate(() => window.vexaron.ready);
    await page.locator("#kept li").first().waitFor();
    assert.equal(await page.locator("#kept li").count(), 1);
    const kept = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)), KEPT_KEY);
    assert.equal(kept[0].replay, await readFile(file, "utf8"));
    assert.deepEqual(page.warnings, []);
  });

  test("Copy link: the link plays to the game's end in a new page and leaves the record alone", { timeout: 180000 }, async () => {
    const page = await chrome.page("?headless",
      { storage: LOW, permissions: ["clipboard-read", "clipboard-write"] });
    await withKept(page, [highScoreGame]);
    const copy = page.locator("#kept").getByRole("button", { name: "Copy link" });

    // A clipboard that refuses: the link stands in a field to copy by hand.
    await page.evaluate(() => {
      window.realWrite = navigator.clipboard.writeText.bind(navigator.clipboard);
      navigator.clipboard.writeText = () => Promise.reject(new DOMException("refused"));
    });
    await copy.click();
    const field = page.locator("#kept .link");
    await field.waitFor();
    const inField = await field.inputValue();
    assert.ok(inField.startsWith(chrome.base + "?headless#r="), inField);
    await page.evaluate(() => { navigator.clipboard.writeText = window.realWrite; });
    await copy.click();
    await page.locator("#kept .line", { hasText: "Link copied" }).waitFor();
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(link, inField);
    assert.equal(await field.isHidden(), true);

    // The desktop takes the page's link (the browser's deflate, zlib's inflate).
    await writeFile(join(dir, "link.txt"), link);
    assert.equal(await verified(join(dir, "link.txt")), true);

    // The replay's last screen stays once it has played.
    const watcher = await chrome.page(link.slice(chrome.base.length), { storage: LOW });
    const end = footer(highScoreGame, "dump-sha256");
    let shown = "";
    for (const until = Date.now() + 150000; shown !== end && Date.now() < until;) {
      await watcher.waitForTimeout(100);
      shown = sha256(await watcher.evaluate(() => window.vexaron.dump()));
    }
    assert.equal(shown, end, "the linked replay did not reach its footer's screen");
    assert.equal(await storedRecord(watcher), LOW);
    assert.deepEqual(watcher.warnings, []);
  });

  test("a broken link is one line and the page starts as usual", { timeout: 120000 }, async () => {
    const page = await chrome.page("?headless");
    const good = (await page.evaluate((r) => window.vexaron.link(r), highScoreGame)).split("#r=")[1];
    const cases = [
      ["a character not in base64url", good.slice(0, 20) + "*" + good.slice(21), "is damaged"],
      ["cut short", good.slice(0, Math.floor(good.length / 8) * 4), "is damaged"],
      ["not deflate", "____________", "is damaged"],
      ["another version", base64url(deflateRawSync(Buffer.from([7, 0]))), "version 7"],
      ["a bomb", base64url(deflateRawSync(Buffer.alloc(17 << 20))), "more than any replay"],
    ];
    for (const [what, data, says] of cases) {
      const opened = await chrome.page("#r=" + data);
      await opened.evaluate(() => window.vexaron.linkOpened);
      await waitForScreen(opened, menuShown);
      assert.equal(opened.warnings.length, 1, `${what}: ${opened.warnings.join("; ")}`);
      assert.match(opened.warnings[0], /^vexaron: .*the replay link/, what);
      assert.ok(opened.warnings[0].includes(says), `${what}: ${opened.warnings[0]}`);
    }
  });

  test("a full storage is one line: the game stays on the page, the high score in storage", { timeout: 120000 }, async () => {
    const page = await chrome.page();
    await withKept(page, [highScoreGame]);
    await waitForScreen(page, menuShown);
    await startAGameByKeys(page);
    await page.evaluate(() => {
      for (let size = 1 << 20, i = 0; size >= 1; size >>= 1) {
        try {
          for (;;) localStorage.setItem("filler-" + i++, "x".repeat(size));
        } catch (e) { /* full at this size: a smaller one may still fit */ }
      }
    });
    await page.keyboard.press("Escape");
    await page.locator("#kept li").nth(1).waitFor({ timeout: 20000 });
    await screenIs(page, 1);
    // The filler may leave the settings record no room either: that is the game's own line.
    const ours = page.warnings.filter((w) => !w.startsWith("vexaron: cannot keep the settings"));
    assert.equal(ours.length, 1, page.warnings.join("; "));
    assert.match(ours[0], /^vexaron: the browser's storage is full/);
    const stored = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)), KEPT_KEY);
    assert.deepEqual(stored.map((g) => g.replay), [highScoreGame]);
  });
});
