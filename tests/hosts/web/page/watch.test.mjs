// SPDX-License-Identifier: GPL-3.0-or-later
// The page's replay player in Chromium: a replay watched, paused, sought with the viewer's keys
// and the position bar shows what the desktop's headless run shows at the same game times;
// the viewer's presses never reach the game, the stored record stays the player's, a broken
// file is one line, and the controls fit a phone's thumbs.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { desktopRun, openBrowser, storedRecord, waitForScreen } from "./browser.mjs";

const corpus = resolve(import.meta.dirname, "../../../replays");
const LONG = "eleven-minutes-vga-medium.vexreplay";
const sha256 = (text) => createHash("sha256").update(text, "utf8").digest("hex");
const footer = (replay, field) => replay.match(new RegExp(`^# ${field} (\\S+)$`, "m"))[1];
// Nanoseconds as the command line takes seconds, all nine decimals.
const seconds = (ns) => `${Math.floor(ns / 1e9)}.${String(ns % 1e9).padStart(9, "0")}`;
const nanos = (text) => {
  const [whole, part = ""] = text.split(".");
  return Number(whole) * 1e9 + Number(part.padEnd(9, "0"));
};
// Another player's record, VGA Medium with a high score of 4321: the replay's own set-up
// starts from none, and its high score must not land here.
const FOREIGN = "VEXARON settings: high score, adapter, speed. 4.0".padEnd(53) + "\n" +
  "  4321" + "2 m".padEnd(10, " ") + " 0s";

const menuShown = (dump) => dump.startsWith("text") && dump.includes("HARDWARE CONFIGURATION");
const textShown = (dump) => dump.startsWith("text");  // the title or the menu: the game's own
const gameNanos = (page) => page.evaluate(() => Math.round(window.vexaron.gameTime() * 1e9));

// Waits until a seek to `ns` has arrived: the game stands still at the first moment it looks
// at the host from there (a few frames on at most), as the headless run's --run-for stops; that time.
async function standsAt(page, ns) {
  await page.waitForFunction((want) => {
    const now = window.vexaron.gameTime() * 1e9;
    return now >= want - 1 && now < want + 100e6;
  }, ns, { timeout: 20000, polling: 20 })
    .catch(async () => assert.fail(`the game stands at ${await gameNanos(page)}, not ${ns}`));
  const at = await settled(page);
  assert.ok(at >= ns && at < ns + 100e6, `sought ${ns}, the game stands at ${at}`);
  return at;
}

// Waits until a paused game's time stops moving; its time.
async function settled(page) {
  let last = -1;
  for (;;) {
    const now = await gameNanos(page);
    if (now === last) return now;
    last = now;
    await page.waitForTimeout(250);
  }
}

describe("the page's replay player", () => {
  let chrome, replay, length;
  const headless = new Map();  // game time (ns) -> the headless run's dump there
  async function headlessDump(ns) {
    if (!headless.has(ns)) {
      const args = ns === length ? [] : ["--run-for", seconds(ns)];
      headless.set(ns, (await desktopRun(replay, args)).dump);
    }
    return headless.get(ns);
  }
  async function showsHeadless(page, ns, what) {
    const dump = await page.evaluate(() => window.vexaron.dump());
    assert.ok(dump === await headlessDump(ns),
              `${what}: the page's screen at ${seconds(ns)} s differs from the headless run's`);
  }

  before(async () => {
    chrome = await openBrowser();
    replay = await readFile(join(corpus, LONG), "utf8");
    length = nanos(footer(replay, "game-time"));
  });
  after(() => chrome.close());

  test("sought by keys and by the bar it shows the headless run's screens, and keeps nothing", { timeout: 240000 }, async () => {
    const page = await chrome.page("", { storage: FOREIGN });
    await waitForScreen(page, textShown);
    await page.evaluate((text) => { window.watched = window.watchReplay(text, "long.vexreplay"); },
                        replay);
    await page.locator("#player").waitFor();
    await page.waitForFunction(() => window.vexaron.gameTime() > 0.5, null, { timeout: 60000 });
    await page.keyboard.press("Space");
    await page.waitForFunction(() => document.querySelector("#view-play").ariaLabel === "Play");

    // To the end, 60 s back from there (into a stretch kept on the way), and 5 s on.
    await page.keyboard.press("End");
    assert.equal(await standsAt(page, length), length);
    await showsHeadless(page, length, "at the end");
    assert.equal(sha256(await page.evaluate(() => window.vexaron.dump())),
                 footer(replay, "dump-sha256"));
    await page.keyboard.press("ArrowDown");
    const back = await standsAt(page, length - 60e9);
    await showsHeadless(page, back, "60 s back");
    await page.keyboard.press("ArrowRight");
    const on = await standsAt(page, back + 5e9);
    await showsHeadless(page, on, "5 s on");

    // Back near the start with the bar; the game's own keys, the mouse and the viewer's keys
    // pressed there reach nothing but the player: played on, it shows the headless run.
    const bar = await page.locator("#view-seek").boundingBox();
    await page.mouse.click(bar.x + bar.width * 0.1, bar.y + bar.height / 2);
    await page.waitForFunction(() => window.vexaron.gameTime() < 200, null, { timeout: 20000 });
    const there = await settled(page);
    assert.ok(there > 30e9 && there < 100e9, `the bar sought ${there}`);
    await showsHeadless(page, there, "sought on the bar");
    for (const key of ["Enter", "Digit2", "KeyS", "KeyX", "Tab", "Digit3", "Backspace"])
      await page.keyboard.press(key);
    assert.equal(await standsAt(page, there), there);
    const screen = await page.locator("#screen").boundingBox();
    await page.mouse.click(screen.x + screen.width / 2, screen.y + screen.height / 2);
    await page.mouse.move(screen.x + 10, screen.y + 10);
    await page.keyboard.press("Space");
    await page.waitForFunction((t) => window.vexaron.gameTime() * 1e9 > t + 2e9, there,
                               { timeout: 20000 });
    await page.keyboard.down("ArrowLeft");  // the base would move: here it is a seek back
    await page.keyboard.up("ArrowLeft");
    await page.keyboard.press("Space");
    const after = await settled(page);
    await showsHeadless(page, after, "played on after the keys");
    await page.screenshot({ path: join(dirname(process.env.WEB_SITE || "build-web/site"),
                                       "page-player.png") });

    // Esc goes back to the player's own game, its stored record untouched.
    await page.keyboard.press("Escape");
    assert.equal(await page.evaluate(() => window.watched), true);
    assert.equal(await page.locator("#player").isVisible(), false);
    await waitForScreen(page, textShown);
    assert.equal(await storedRecord(page), FOREIGN);
    assert.deepEqual(page.warnings, []);
  });

  test("a broken file is one line and the game goes on; a chosen file plays", { timeout: 120000 }, async () => {
    const page = await chrome.page();
    await waitForScreen(page, menuShown);
    // Dropped on the page, as from a file manager.
    await page.evaluate(() => {
      const files = new DataTransfer();
      files.items.add(new File(["# vexaron replay 1\n5 press nowhere\n"], "broken.vexreplay"));
      window.dispatchEvent(new DragEvent("drop", { dataTransfer: files, cancelable: true }));
    });
    await page.waitForFunction(() => document.getElementById("note")?.textContent);
    const line = await page.locator("#note").textContent();
    assert.equal(line, "broken.vexreplay:2: unknown key 'nowhere'");
    assert.deepEqual(page.warnings, ["vexaron: " + line]);
    assert.equal(await page.locator("#player").isVisible(), false);
    // The player's game is there again and takes keys.
    await waitForScreen(page, menuShown);
    for (let i = 0; i < 7; ++i) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await waitForScreen(page, (d) => !d.includes("HARDWARE CONFIGURATION"));

    await page.setInputFiles("#file", { name: LONG, mimeType: "text/plain",
                                        buffer: Buffer.from(replay) });
    await page.locator("#player").waitFor();
    await page.waitForFunction(() => window.vexaron.gameTime() > 0.5, null, { timeout: 60000 });
    assert.equal(await page.locator("#note").textContent(), "");
    await page.getByRole("button", { name: "Back to the game" }).click();
    await page.locator("#player").waitFor({ state: "hidden" });
    await waitForScreen(page, textShown);
    assert.deepEqual(page.warnings, ["vexaron: " + line]);
  });

  test("on a phone the controls take thumbs and the touch keys give way", { timeout: 120000 }, async () => {
    const page = await chrome.page("", { viewport: { width: 390, height: 844 }, hasTouch: true,
                                         isMobile: true });
    await waitForScreen(page, menuShown);
    assert.equal(await page.locator("#touch").isVisible(), true);
    await page.evaluate((text) => { window.watchReplay(text); }, replay);
    await page.locator("#player").waitFor();
    assert.equal(await page.locator("#touch").isVisible(), false);
    assert.equal(await page.locator("#player .guide").isVisible(), false);
    for (const box of await page.locator("#player button, #view-seek").evaluateAll((all) =>
      all.map((e) => e.getBoundingClientRect().toJSON())))
      assert.ok(box.height >= 40 && box.width >= 40, `a control of ${box.width}x${box.height}`);
    // Played from the start (past the first pass through the whole replay) for a while.
    await page.waitForFunction(() => window.vexaron.gameTime() > 6 && window.vexaron.gameTime() < 60,
                               null, { timeout: 60000, polling: 50 });
    await page.locator("#view-play").tap();
    await page.waitForFunction(() => document.querySelector("#view-play").ariaLabel === "Play");
    const paused = await settled(page);
    await page.locator("[aria-label='Back 5 seconds']").tap();
    await standsAt(page, paused - 5e9);
    await page.screenshot({ path: join(dirname(process.env.WEB_SITE || "build-web/site"),
                                       "page-player-phone.png") });
    assert.deepEqual(page.warnings, []);
  });
});
