// The web build in real headless Chromium, served from a local server.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { dirname, join } from "node:path";
import { desktopRun, openBrowser, runScript, site, storedRecord, waitForScreen } from "./browser.mjs";

// Picks VGA at medium speed, starts a one-player game, shoots an alien and leaves with Esc.
const GAME = `clock 12:00:00
1 tap down
1.2 tap down
1.4 tap down
1.6 tap down
1.8 tap down
2.0 tap down
2.2 tap down
2.6 tap enter
4 tap space
7 tap 1
9 press left
9.4 release left
9.5 tap space
11 tap space
12.5 press right
13.2 release right
13.3 tap space
15 tap space
16.5 tap space
18 tap esc
24 quit
`;

const HEADER = "VEXARON settings: high score, adapter, speed. 4.0".padEnd(53) + "\n";
const record = (score, adapterAndSpeed) =>
  HEADER + String(score).padStart(6) + " ".repeat(4) + "\0".repeat(6) + adapterAndSpeed;

// How much of the canvas, as drawn, is the title screen's blue.
const titleBlue = (page) => page.evaluate(() => {
  const canvas = document.getElementById("screen");
  const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  let count = 0;
  for (let i = 0; i < data.length; i += 4)
    if (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0xaa) ++count;
  return count / (data.length / 4);
});

const menuShown = (dump) => dump.startsWith("text") && dump.includes("HARDWARE CONFIGURATION");
const screenIs = (page, which) =>
  page.waitForFunction((w) => document.body.dataset.screen === String(w), which, { timeout: 20000 });

describe("the page in Chromium", () => {
  let chrome;
  before(async () => {
    chrome = await openBrowser();
  });
  after(() => chrome.close());

  test("draws the title screen with the hardware menu on a first visit", { timeout: 90000 }, async () => {
    const page = await chrome.page();
    await waitForScreen(page, menuShown);
    await page.waitForFunction(() => window.vexaron.lastDrawAt > 0);
    await page.waitForTimeout(100);
    const blue = await titleBlue(page);
    assert.ok(blue > 0.4, `only ${blue} of the canvas is the title's blue`);
    const size = await page.evaluate(() => {
      const box = document.getElementById("screen").getBoundingClientRect();
      return [box.width, box.height];
    });
    assert.ok(Math.abs(size[0] / size[1] - 4 / 3) < 0.01, `canvas is ${size}`);
    await page.screenshot({ path: join(dirname(site), "page-title.png") });
    assert.deepEqual(page.warnings, []);
  });

  test("plays a game started by real key presses and keeps the hardware choice", { timeout: 90000 }, async () => {
    const page = await chrome.page();
    await waitForScreen(page, menuShown);
    for (let i = 0; i < 7; ++i) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await waitForScreen(page, (d) => d.startsWith("graphics vga"));
    await page.keyboard.press("Digit1");
    await screenIs(page, 2);
    await page.waitForTimeout(1500);
    const bottom = (dump) => dump.split("\n").slice(170, 200).join("\n");
    const before = bottom(await page.evaluate(() => window.vexaron.dump()));
    await page.keyboard.down("ArrowRight");
    await page.waitForTimeout(600);
    await page.keyboard.up("ArrowRight");
    const moved = bottom(await page.evaluate(() => window.vexaron.dump()));
    assert.ok(moved !== before, "the base did not move");
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    assert.equal((await storedRecord(page)).slice(70), " 2m");
    assert.deepEqual(page.warnings, []);
  });

  test("a scripted game gives the desktop run's screen, tones and record; a reload keeps it",
       { timeout: 90000 }, async () => {
    const desktop = await desktopRun(GAME);
    const page = await chrome.page("?headless");
    assert.equal(await runScript(page, GAME), "script");
    // The quit lands at the first step boundary at or after its time, as on the desktop.
    const end = await page.evaluate(() => window.vexaron.gameTime());
    assert.ok(end >= 24 && end < 24.001, `ended at ${end} s`);
    assert.equal(await page.evaluate(() => window.vexaron.dump()), desktop.dump);
    assert.equal(await page.evaluate(() => window.vexaron.toneLog()), desktop.toneLog);
    assert.ok(await titleBlue(page) < 0.01, "the canvas does not show the game's last screen");
    const stored = await storedRecord(page);
    assert.equal(stored, desktop.record);
    assert.equal(stored.slice(54, 60), "    10");
    assert.equal(stored.slice(70), " 2m");

    await page.reload();
    await page.evaluate(() => window.vexaron.ready);
    await waitForScreen(page, (d) => d.includes("V E X A R O N"));
    await page.waitForTimeout(500);
    assert.ok(!menuShown(await page.evaluate(() => window.vexaron.dump())));
    assert.equal(await storedRecord(page), stored);
    assert.deepEqual(page.warnings, []);
  });

  test("a damaged record is treated as fresh, with a warning", { timeout: 90000 }, async () => {
    const page = await chrome.page("?headless", { storage: "not a settings record" });
    await waitForScreen(page, menuShown);
    assert.ok(page.warnings.some((w) => w.includes("damaged")), page.warnings.join("\n"));
    await page.waitForTimeout(200);
    assert.equal(await storedRecord(page), record(" ", "").slice(0, 64) + "\0".repeat(9));
  });

  test("a game never lowers the stored high score", { timeout: 90000 }, async () => {
    const page = await chrome.page("?headless", { storage: record(5000, " 2m") });
    await runScript(page, GAME);
    assert.equal(await storedRecord(page), record(5000, " 2m"));
  });
});
