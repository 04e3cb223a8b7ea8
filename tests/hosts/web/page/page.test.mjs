// SPDX-License-Identifier: GPL-3.0-or-later
// The web build in real headless Chromium, served from a local server.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { dirname, join } from "node:path";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { chromium } from "playwright-core";
import { serveSite } from "../../../../tools/web/serve.mjs";
import { attractReady, chromiumArgs, chromiumPath, desktopBinary, desktopRun, leaveTitle,
  menuShown, openBrowser, runScript, screenIs, site, startAGameByKeys, storedRecord,
  waitForScreen } from "./browser.mjs";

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


// A finger on a touch key, once the key is shown and nothing covers its middle for the page's
// own hit test. Not page.tap: Chromium's emulated touches now and then give their pointer events
// the place (0, 0) though their target is right, and page.tap, which checks the place of the
// first one, then blocks the touch and retries until it times out.
async function touchKey(page, code) {
  const middle = await page.waitForFunction((c) => {
    const key = document.querySelector(`#touch [data-code=${c}]`);
    const box = key.getBoundingClientRect();
    const x = box.x + box.width / 2, y = box.y + box.height / 2;
    return key.checkVisibility() && document.elementFromPoint(x, y) === key && { x, y };
  }, code, { timeout: 20000 });
  const { x, y } = await middle.jsonValue();
  await page.touchscreen.tap(x, y);
}




// Where the base stands: the start of the first run of 8 lit pixels in its row (a bomb is
// narrower), or -1.
async function baseAt(page) {
  const row = (await page.evaluate(() => window.vexaron.dump())).split("\n")[1 + 180];
  const lit = row.match(/.{2}/g).map((p) => p !== "00");
  for (let x = 0; x + 8 <= lit.length; ++x) if (lit.slice(x, x + 8).every(Boolean)) return x;
  return -1;
}

// The base once it is on the screen (a new one comes a while after a hit).
async function nextBaseAt(page) {
  for (let tries = 0; tries < 60 && (await baseAt(page)) < 0; ++tries) await page.waitForTimeout(100);
  return baseAt(page);
}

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
    await startAGameByKeys(page);
    const baseX = () => baseAt(page);
    const nextBase = () => nextBaseAt(page);
    // The clock seeds the game's dice, so a bomb may hit the base while it moves: the next base
    // tries again.
    let before = -1;
    let moved = -1;
    for (let lives = 0; lives < 3 && moved < 0; ++lives) {
      before = await nextBase();
      assert.ok(before >= 0, "no base on the screen");
      await page.keyboard.down("ArrowRight");
      await page.waitForTimeout(600);
      await page.keyboard.up("ArrowRight");
      await page.waitForTimeout(100);
      moved = await baseX();
    }
    assert.ok(moved > before, `the base went from ${before} to ${moved}`);
    await page.waitForTimeout(300);
    // A bomb may have hit it meanwhile (no base to see); a base that is there stands still.
    const after = await baseX();
    assert.ok(after === moved || after === -1, `the base moved on to ${after} after the key was let go`);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    // Q ends the game (Esc would first free the mouse the page has captured).
    assert.ok(await page.evaluate(() => document.pointerLockElement !== null), "mouse not captured");
    await page.keyboard.press("KeyQ");
    await page.waitForFunction(() => document.body.dataset.screen !== "2");
    assert.equal((await storedRecord(page)).slice(70), " 2m");
    assert.deepEqual(page.warnings, []);
  });

  test("a key held through a pause with P still moves the base after it", { timeout: 90000 }, async () => {
    const page = await chrome.page();
    await waitForScreen(page, menuShown);
    await startAGameByKeys(page);
    // From the right edge, Left held through the pause. A bomb may hit the base meanwhile: the
    // next base tries again (one come back at the left edge could not go further left).
    let paused = -1;
    let resumed = -1;
    for (let lives = 0; lives < 3 && !(resumed >= 0 && resumed < paused); ++lives) {
      await nextBaseAt(page);
      await page.keyboard.down("ArrowRight");
      await page.waitForTimeout(1500);
      await page.keyboard.up("ArrowRight");
      await page.keyboard.down("ArrowLeft");
      await page.waitForTimeout(50);
      await page.keyboard.press("KeyP");
      await page.waitForSelector("#paused", { state: "visible" });
      paused = await baseAt(page);
      await page.waitForTimeout(400);
      await page.keyboard.press("KeyP");
      await page.waitForSelector("#paused", { state: "hidden" });
      // A loaded machine may take a while to run the game on; a base that stands still never
      // gets there.
      for (let tries = 0; tries < 30; ++tries) {
        await page.waitForTimeout(100);
        resumed = await baseAt(page);
        if (resumed >= 0 && resumed < paused) break;
      }
      await page.keyboard.up("ArrowLeft");
    }
    assert.ok(resumed >= 0 && resumed < paused, `the base went from ${paused} to ${resumed}`);
    assert.deepEqual(page.warnings, []);
  });

  test("a held move never shows the base missing or torn in a frame the page presents",
       { timeout: 90000 }, async () => {
    const page = await chrome.page();
    await waitForScreen(page, menuShown);
    await startAGameByKeys(page);
    // Each frame the page hands the canvas is looked at as the canvas gets it, in the screen's
    // own pixels: the base's rows hold the base as it stood before the move (each of its pixels
    // in its colour), at one place, with nothing of its colours beside it where a half-erased
    // one would be (a bomb falling past it is drawn in a colour of its own). The place, or -1.
    const watch = () => page.evaluate(() => {
      let picture = null;  // the canvas's bytes in the game's memory
      const band = () => picture.subarray(176 * 320, 185 * 320);
      const lit = (b, x, y) => (b[y * 320 + x] & 0xffffff) !== 0;
      // The base is the first run of 8 lit pixels in its middle row (a bomb is narrower).
      const leftOf = (b) => {
        for (let x = 0, run = 0; x < 320; ++x)
          if ((run = lit(b, x, 4) ? run + 1 : 0) === 8) return x - 7;
        return -1;
      };
      const litColumn = (b, x) => x >= 0 && x < 320 && [...Array(9).keys()].some((y) => lit(b, x, y));
      // Read from a copy: a second read of the page's own canvas (after a lost base) makes
      // Chromium warn, and the page's warnings are checked too.
      const copy = new OffscreenCanvas(320, 200).getContext("2d", { willReadFrequently: true });
      copy.drawImage(document.getElementById("screen"), 0, 0);
      picture = new Uint32Array(copy.getImageData(0, 0, 320, 200).data.buffer);
      const before = band();
      const x0 = leftOf(before);
      let from = x0, to = x0;
      while (litColumn(before, from - 1)) --from;
      while (litColumn(before, to)) ++to;
      const shape = [];  // [column from x0, row, colour] of each of the base's pixels
      for (let y = 0; y < 9; ++y)
        for (let x = from; x < to; ++x)
          if (lit(before, x, y)) shape.push([x - x0, y, before[y * 320 + x]]);
      const colours = new Set(shape.map(([, , colour]) => colour));
      const whole = (b, x) => {
        const own = new Set();
        for (const [dx, y, colour] of shape) {
          if (x + dx < 0 || x + dx >= 320 || b[y * 320 + x + dx] !== colour) return false;
          own.add(y * 320 + x + dx);
        }
        for (let y = 0; y < 9; ++y)
          for (let cx = Math.max(0, x + from - x0 - 16); cx < Math.min(320, x + to - x0 + 16); ++cx)
            if (!own.has(y * 320 + cx) && colours.has(b[y * 320 + cx])) return false;
        return true;
      };
      window.vexFrames = [];
      window.vexDraw ??= Module.page.drawArea;
      Module.page.drawArea = (...args) => {
        window.vexDraw(...args);
        const [heap, at] = args;
        picture = new Uint32Array(heap.buffer, at, 320 * 200);
        const b = band();
        const x = leftOf(b);
        window.vexFrames.push(x >= 0 && whole(b, x) ? x : -1);
      };
    });
    // A bomb may hit the base while it moves: the next base tries again.
    let frames = [];
    for (let lives = 0; lives < 3; ++lives) {
      const key = (await nextBaseAt(page)) < 160 ? "ArrowRight" : "ArrowLeft";
      await watch();
      await page.keyboard.down(key);
      await page.waitForTimeout(1200);
      await page.keyboard.up(key);
      await page.waitForTimeout(100);
      frames = await page.evaluate(() => window.vexFrames);
      // Hit, the base is gone from the last frames, though the next may be back by now.
      if ((await baseAt(page)) >= 0 && frames.length > 0 && frames.at(-1) >= 0) break;
    }
    const places = new Set(frames.filter((x) => x >= 0));
    assert.ok(places.size >= 10, `the base showed at only ${places.size} places`);
    const torn = frames.map((x, i) => [x, i]).filter(([x]) => x < 0).map(([, i]) => i);
    assert.deepEqual(torn, [], `of ${frames.length} frames these showed no whole base`);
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

  test("Game speed is kept and slows the next start as the desktop's NUMBER does", { timeout: 120000 }, async () => {
    const page = await chrome.page("?headless");
    const chosen = await page.evaluate(() => document.querySelector("#speed select").value);
    assert.equal(chosen, "0");
    await page.selectOption("#speed select", { label: "Slower" });
    // The list takes its own arrow keys (the game's handler would swallow them).
    await page.focus("#speed select");
    await page.keyboard.press("ArrowUp");
    assert.equal(await page.evaluate(() => localStorage.getItem("vexaron.game-speed")), "1000");

    const [slow, normal] = await Promise.all([desktopRun(GAME, ["1000"]), desktopRun(GAME)]);
    assert.notEqual(slow.dump, normal.dump, "NUMBER 1000 changes nothing in this game");
    assert.equal(await runScript(page, GAME), "script");
    assert.equal(await page.evaluate(() => window.vexaron.dump()), slow.dump);

    await page.reload();
    await page.evaluate(() => window.vexaron.ready);
    assert.equal(await page.evaluate(() => document.querySelector("#speed select").value), "1000");
    await page.selectOption("#speed select", { label: "Normal" });
    assert.equal(await runScript(page, GAME), "script");
    assert.equal(await page.evaluate(() => window.vexaron.dump()), normal.dump);
    assert.deepEqual(page.warnings, []);
  });

  test("an empty record is a first visit; a damaged one is set aside until a good one is stored",
       { timeout: 90000 }, async () => {
    const fresh = record(" ", "").slice(0, 64) + "\0".repeat(9);
    const aside = (page) => page.evaluate(() => localStorage.getItem("vexaron.dat.damaged"));
    for (const [stored, damaged] of [["", false], ["not a settings record", true]]) {
      const page = await chrome.page("?headless", { storage: stored });
      await waitForScreen(page, menuShown);
      await page.waitForFunction((f) => localStorage.getItem("vexaron.dat") === f, fresh);
      assert.equal(page.warnings.some((w) => w.includes("damaged")), damaged, page.warnings.join("\n"));
      assert.equal(await aside(page), damaged ? stored : null);
      if (!damaged) continue;
      // Still aside after a reload that made no hardware choice; gone once the game stores one.
      await page.reload();
      await page.evaluate(() => window.vexaron.ready);
      await waitForScreen(page, menuShown);
      assert.equal(await aside(page), stored);
      await runScript(page, GAME);
      assert.equal((await storedRecord(page)).slice(70), " 2m");
      assert.equal(await aside(page), null);
    }
  });

  test("game time runs fast with ?headless, at the real pace when it says 0 or false",
       { timeout: 90000 }, async () => {
    for (const [query, fast] of [["?headless", true], ["?headless=1", true], ["?headless=0", false],
      ["?headless=false", false], ["?headless=off", false], ["", false]]) {
      const page = await chrome.page(query);
      const start = await page.evaluate(() => window.vexaron.gameTime());
      await page.waitForTimeout(1000);
      const ran = await page.evaluate(() => window.vexaron.gameTime()) - start;
      assert.equal(ran > 3, fast, `${query}: ${ran} game seconds in one second`);
    }
  });

  test("once loaded, a reload with the network off and the server gone plays the desktop's game",
       { timeout: 120000 }, async () => {
    const desktop = await desktopRun(GAME);
    // A server of its own, to switch off.
    const server = await serveSite(site, 0);
    let page;
    try {
      page = await chrome.page("?headless", { at: `http://127.0.0.1:${server.address().port}/` });
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
      await page.evaluate(() => navigator.serviceWorker.ready);
    } finally {
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
    }
    await page.context().setOffline(true);
    const answered = [];
    page.on("response", (r) => answered.push([r.url(), r.fromServiceWorker()]));
    await page.reload();
    await page.evaluate(() => window.vexaron.ready);
    assert.ok(answered.length >= 5 && answered.every(([, kept]) => kept), JSON.stringify(answered));
    assert.equal(await runScript(page, GAME), "script");
    assert.equal(await page.evaluate(() => window.vexaron.dump()), desktop.dump);
    assert.equal(await page.evaluate(() => window.vexaron.toneLog()), desktop.toneLog);
    assert.deepEqual(page.warnings, []);
  });

  test("can be installed: Chromium finds nothing missing, the icons are the sizes the manifest says",
       { timeout: 90000 }, async () => {
    // A profile on disk: Chromium installs nothing from a private one, as the other tests use.
    const profile = await mkdtemp(join(tmpdir(), "vexaron-profile-"));
    const context = await chromium.launchPersistentContext(profile,
      { executablePath: chromiumPath, args: chromiumArgs });
    try {
      const page = await context.newPage();
      await page.goto(chrome.base);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const cdp = await context.newCDPSession(page);
      assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, []);
      const { errors, data } = await cdp.send("Page.getAppManifest");
      assert.deepEqual(errors, []);
      const manifest = JSON.parse(data);
      assert.equal(manifest.display, "standalone");
      assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
      for (const icon of manifest.icons) {
        const png = await (await page.request.get(chrome.base + icon.src)).body();
        assert.equal(png.toString("latin1", 1, 4), "PNG", icon.src);
        assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
      }
    } finally {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    }
  });

  test("a game never lowers the stored high score", { timeout: 90000 }, async () => {
    const page = await chrome.page("?headless", { storage: record(5000, " 2m") });
    await runScript(page, GAME);
    assert.equal(await storedRecord(page), record(5000, " 2m"));
  });

  test("pauses while the tab is hidden and goes on when it is back", { timeout: 90000 }, async () => {
    const page = await chrome.page();
    await waitForScreen(page, menuShown);
    const hide = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible",
                                                           configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    const gameTime = () => page.evaluate(() => window.vexaron.gameTime());
    await hide(true);
    await page.waitForSelector("#paused", { state: "visible" });
    const stopped = await gameTime();
    await page.waitForTimeout(700);
    assert.ok(await gameTime() - stopped < 0.05, "game time ran on while hidden");
    await hide(false);
    await page.waitForSelector("#paused", { state: "hidden" });
    await page.waitForTimeout(500);
    assert.ok(await gameTime() - stopped > 0.3, "game time did not go on");
  });

  test("on a touch screen, its buttons choose the hardware and show what applies", { timeout: 90000 },
       async () => {
    const page = await chrome.page("", { hasTouch: true, isMobile: true });
    await waitForScreen(page, menuShown);
    const shown = () => page.$$eval("#touch button", (all) =>
      all.filter((b) => b.offsetParent !== null).map((b) => b.textContent).join(" "));
    assert.equal(await shown(), "\u25B2 \u25BC S Esc Enter");
    for (let i = 0; i < 7; ++i) await touchKey(page, "ArrowDown");
    await touchKey(page, "Enter");
    await leaveTitle(page, () => touchKey(page, "Enter"));
    await screenIs(page, 1);
    assert.equal(await shown(), "1 2 S Esc");
    await attractReady(page);
    await touchKey(page, "Digit1");
    await screenIs(page, 2);
    assert.equal(await shown(), "\u25C0 \u25B6 S Esc Pause FIRE");
    assert.equal((await storedRecord(page)).slice(70), " 2m");
    // Pause stops the game's time, a second tap goes on.
    const gameTime = () => page.evaluate(() => window.vexaron.gameTime());
    await touchKey(page, "Pause");
    await page.waitForSelector("#paused", { state: "visible" });
    const stopped = await gameTime();
    await page.waitForTimeout(500);
    assert.ok(await gameTime() - stopped < 0.05, "game time ran on in the pause");
    await touchKey(page, "Pause");
    await page.waitForSelector("#paused", { state: "hidden" });
    await page.waitForTimeout(500);
    assert.ok(await gameTime() - stopped > 0.3, "game time did not go on");
    assert.deepEqual(page.warnings, []);
  });

  test("the key guide shows under the picture on a desktop, the buttons under it on an upright phone",
       { timeout: 90000 }, async () => {
    const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
    const phoneOnItsSide = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true };
    for (const [name, options] of [["desktop", {}], ["phone", phone], ["phone on its side", phoneOnItsSide],
      ["narrow desktop window", { viewport: { width: 500, height: 800 } }]]) {
      const page = await chrome.page("", options);
      await waitForScreen(page, menuShown);
      const at = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return { screen: box("screen"), keys: box("keys"), touch: box("touch"), bar: box("bar"),
                 guide: document.getElementById("keys").checkVisibility(),
                 buttons: document.getElementById("touch").checkVisibility(),
                 scroll: document.scrollingElement.scrollHeight - innerHeight };
      });
      const touchScreen = options.hasTouch === true;
      assert.equal(at.guide, !touchScreen, `${name}: key guide shown`);
      assert.equal(at.buttons, touchScreen, `${name}: touch buttons shown`);
      assert.ok(at.scroll <= 0, `${name}: the page scrolls by ${at.scroll}`);
      assert.ok(at.screen.bottom <= at.bar.top + 0.5, `${name}: the picture covers the footer`);
      if (!touchScreen) assert.ok(at.screen.bottom <= at.keys.top + 0.5, `${name}: the guide is not under the picture`);
      if (name === "phone") {
        assert.ok(at.screen.top < 1 && at.screen.width > 389, `${name}: the picture is at ${JSON.stringify(at.screen)}`);
        assert.ok(at.touch.top >= at.screen.bottom - 0.5, `${name}: the buttons cover the picture`);
      }
    }
    const page = await chrome.page();
    assert.match(await page.innerText("#keys"), /Space fire · 1\/2 players · P pause/);
  });

  test("touch keys reach the game when the browser refuses to capture the pointer", { timeout: 90000 },
       async () => {
    const page = await chrome.page("", { hasTouch: true, isMobile: true });
    // As Chromium does at times: the pointer that is going down counts as not down.
    await page.evaluate(() => {
      Element.prototype.setPointerCapture = () => {
        throw new DOMException("no active pointer", "InvalidStateError");
      };
    });
    await waitForScreen(page, menuShown);
    for (let i = 0; i < 7; ++i) await touchKey(page, "ArrowDown");
    await touchKey(page, "Enter");
    await page.waitForFunction(() => (localStorage.getItem("vexaron.dat") || "").endsWith(" 2m"));
    assert.equal(await page.locator("#touch button.down").count(), 0, "a touch key stayed held");
    assert.deepEqual(page.warnings, []);
  });

  test("sound waits for a key, then plays as one unbroken stream", { timeout: 90000 }, async () => {
    const page = await chrome.page();
    await page.evaluate(() => {
      window.chunks = [];
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (when) {
        const data = this.buffer.getChannelData(0);
        window.chunks.push([when, data.length / this.buffer.sampleRate,
                            data.reduce((m, v) => Math.max(m, Math.abs(v)), 0),
                            this.context.currentTime]);
        return start.call(this, when);
      };
      // After a stall of over a second the stream starts afresh (what is long past is not
      // played): a null in the list marks it.
      const restart = Module.page.restartStream;
      Module.page.restartStream = function (latency) {
        window.chunks.push(null);
        return restart.call(this, latency);
      };
    });
    await waitForScreen(page, menuShown);
    assert.ok(await page.isVisible("#sound"));
    // A key that means nothing to the menu (a click would choose its entry).
    await page.keyboard.press("ShiftLeft");
    await page.waitForSelector("#sound", { state: "hidden" });
    // Down in the menu, Enter, a game, one shot: the shot's tones must reach the stream.
    await startAGameByKeys(page);
    await page.waitForTimeout(1500);
    await page.keyboard.press("Space");
    await page.waitForTimeout(800);
    const marked = await page.evaluate(() => window.chunks);
    const chunks = marked.filter((chunk) => chunk !== null);
    assert.ok(chunks.length > 20, `${chunks.length} chunks`);
    assert.ok(chunks.some(([, , peak]) => peak > 0.05), "no tone was heard");
    // Back to back, but for a chunk that came too late to follow on (a busy machine) and
    // was played at once, and the first of a stream started afresh after a stall.
    const playedAtOnce = ([when, , , now]) => Math.abs(when - now) < 1e-3;
    let late = 0;
    for (let i = 1; i < marked.length; ++i) {
      if (marked[i] === null) ++late;
      if (marked[i] === null || marked[i - 1] === null) continue;
      const gap = marked[i][0] - (marked[i - 1][0] + marked[i - 1][1]);
      if (playedAtOnce(marked[i])) ++late;
      assert.ok(Math.abs(gap) < 1e-6 || playedAtOnce(marked[i]) || playedAtOnce(marked[i - 1]),
                `chunk ${i} is ${gap} s off the one before`);
    }
    assert.ok(late < chunks.length / 4, `${late} of ${chunks.length} chunks came late`);
  });

  test("a gamepad's D-pad and Start choose the hardware", { timeout: 90000 }, async () => {
    const page = await chrome.page();
    // A standard-layout pad the test presses by hand.
    await page.evaluate(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.pad = { index: 0, mapping: "standard", connected: true, buttons, axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => [window.pad];
      window.dispatchEvent(new Event("gamepadconnected"));
    });
    const press = async (button) => {
      await page.evaluate((b) => { window.pad.buttons[b].pressed = true; }, button);
      await page.waitForTimeout(80);
      await page.evaluate((b) => { window.pad.buttons[b].pressed = false; }, button);
      await page.waitForTimeout(80);
    };
    await waitForScreen(page, menuShown);
    for (let i = 0; i < 7; ++i) await press(13);  // D-pad down
    await press(9);  // Start: Enter on the menu
    await page.waitForFunction(() => (localStorage.getItem("vexaron.dat") || "").endsWith(" 2m"));
  });
});

// The high-score server: the real vexaron-scores on a free port, its SQLite in a scratch folder.
const scoresBinary = process.env.VEXARON_SCORES || join(dirname(desktopBinary), "scores/vexaron-scores");

const freePort = () => new Promise((done, fail) => {
  const probe = createServer().listen(0, "127.0.0.1", () => {
    const { port } = probe.address();
    probe.close(() => done(port));
  }).on("error", fail);
});

async function startScoresServer(origin) {
  const data = await mkdtemp(join(tmpdir(), "vexaron-scores-"));
  const port = await freePort();
  const child = spawn(scoresBinary, ["--port", String(port), "--data", data, "--vexaron",
    desktopBinary, "--allow-origin", origin, "--verifiers", "2"], { stdio: ["ignore", "ignore", "pipe"] });
  let errors = "";
  child.stderr.on("data", (d) => { errors += d; });
  const url = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; ++tries) {
    const health = await fetch(url + "/api/health").catch(() => null);
    if (health && health.ok) break;
    if (tries > 100 || child.exitCode !== null) throw new Error("vexaron-scores did not start: " + errors);
    await new Promise((done) => setTimeout(done, 100));
  }
  return {
    url,
    async stop() {
      child.kill("SIGKILL");
      await new Promise((done) => child.once("exit", done));
      await rm(data, { recursive: true, force: true });
    },
  };
}

// Every request the page makes, by address.
function requestLog(page) {
  const urls = [];
  page.on("request", (r) => urls.push(r.url()));
  return urls;
}

// A game played by keys and ended at once with Esc: the page keeps it to be sent.
async function playAndLeaveAGame(page) {
  await waitForScreen(page, menuShown);
  await startAGameByKeys(page);
  await page.keyboard.press("Escape");
  await page.locator("#scores form").waitFor({ state: "visible", timeout: 20000 });
}

const scoresLine = (page) => page.locator("#scores .line").textContent();

const withServer = { skip: !existsSync(scoresBinary) &&
    `no ${scoresBinary}: the server's libraries are missing` };

describe("the page and a high-score server", () => {
  let chrome, server;
  before(async () => {
    chrome = await openBrowser();
    if (!withServer.skip) server = await startScoresServer(chrome.base.replace(/\/$/, ""));
  });
  after(async () => {
    await server?.stop();
    await chrome?.close();
  });

  test("without a server shows no table and asks nothing of one", { timeout: 90000 }, async () => {
    const page = await chrome.page();
    const urls = requestLog(page);
    await waitForScreen(page, menuShown);
    await startAGameByKeys(page);
    await page.keyboard.press("Escape");
    await screenIs(page, 1);
    await page.waitForTimeout(500);
    assert.equal(await page.locator("#scores").count(), 0);
    const elsewhere = urls.filter((u) => !u.startsWith(chrome.base));
    assert.deepEqual(elsewhere, []);
    assert.deepEqual(page.warnings, []);
  });

  test("a server named without http:// or https:// is one line and is asked nothing", { timeout: 90000 }, async () => {
    for (const named of ["127.0.0.1:8081", "scores", "\0", "javascript:alert(1)"]) {
      const page = await chrome.page("?server=" + encodeURIComponent(named));
      const urls = requestLog(page);
      await waitForScreen(page, menuShown);
      await page.waitForTimeout(500);
      assert.equal(await page.locator("#scores").count(), 0, named);
      assert.deepEqual(urls.filter((u) => u.includes("/api/")), [], named);
      assert.deepEqual(page.warnings,
        [`vexaron: the high-score server ${named} is no http or https address`], named);
    }
  });

  test("lists the board, submits the game just played and watches an entry", { ...withServer, timeout: 180000 }, async () => {
    const page = await chrome.page("?server=" + encodeURIComponent(server.url));
    const urls = requestLog(page);
    await page.locator("#scores tbody").getByText("No entries yet").waitFor({ timeout: 20000 });
    await playAndLeaveAGame(page);
    await page.fill("#scores input", "Web Ace");
    await page.click("#scores form button");
    await page.waitForFunction(() =>
      /^Accepted: place 1 on vga-medium-1p$/.test(document.querySelector("#scores .line").textContent),
      null, { timeout: 60000 }).catch(async (e) => { throw new Error(e.message + ": " + await scoresLine(page)); });
    const row = page.locator("#scores tbody tr").first();
    await page.locator("#scores tbody tr", { hasText: "Web Ace" }).waitFor();
    assert.match(await row.textContent(), /^1Web Ace\d+Watch$/);
    assert.equal(await page.locator("#scores form").isHidden(), true);
    assert.equal(await page.evaluate(() => localStorage.getItem("vexaron.unsent-game")), null);
    // The server lists what the page sent, under the name typed.
    const listed = await (await fetch(server.url + "/api/boards/vga-medium-1p")).json();
    assert.equal(listed.entries.length, 1);
    assert.equal(listed.entries[0].name, "Web Ace");

    // Watch plays the entry's replay from the server, and the player's game comes back after.
    await row.getByRole("button", { name: "Watch" }).click();
    await page.waitForFunction(() => document.querySelector("#scores .line").textContent.startsWith("Watching"));
    await screenIs(page, 2);
    await page.getByRole("button", { name: "Back to the game" }).click();
    await page.waitForFunction(() => document.querySelector("#scores .line").textContent === "",
                               null, { timeout: 120000 });
    assert.ok(urls.includes(`${server.url}/api/replays/${listed.entries[0].id}`), urls.join("\n"));
    await waitForScreen(page, (d) => d.startsWith("text"));
    assert.deepEqual(page.warnings, []);
  });

  test("a game played at Slow is kept with its number and listed as assisted", { ...withServer, timeout: 180000 }, async () => {
    const page = await chrome.page("?server=" + encodeURIComponent(server.url));
    await page.selectOption("#speed select", { label: "Slow" });
    await page.reload();
    await page.evaluate(() => window.vexaron.ready);
    await playAndLeaveAGame(page);
    const kept = await page.evaluate(() => localStorage.getItem("vexaron.unsent-game"));
    assert.match(kept, /^# number 1000$/m);
    // The page plays the kept game back as the desktop does, at its own number.
    const desktop = await desktopRun(kept);
    assert.equal(await runScript(page, kept), "script");
    assert.equal(await page.evaluate(() => window.vexaron.dump()), desktop.dump);
    await page.fill("#scores input", "Slow Ace");
    await page.click("#scores form button");
    await page.waitForFunction(() =>
      /^Accepted: place \d+ on vga-medium-1p-assisted$/.test(document.querySelector("#scores .line").textContent),
      null, { timeout: 60000 }).catch(async (e) => { throw new Error(e.message + ": " + await scoresLine(page)); });
    assert.deepEqual(page.warnings, []);
  });

  test("a server out of reach is one line and the game is kept for later", { ...withServer, timeout: 120000 }, async () => {
    const dead = `http://127.0.0.1:${await freePort()}`;
    const page = await chrome.page("?server=" + encodeURIComponent(dead));
    await page.waitForFunction(() => document.querySelector("#scores .line").textContent !== "");
    assert.equal(await scoresLine(page), "cannot reach the high-score server " + dead);
    await playAndLeaveAGame(page);
    await page.fill("#scores input", "Web Ace");
    await page.click("#scores form button");
    await page.waitForFunction(() => /kept/.test(document.querySelector("#scores .line").textContent));
    assert.equal(await scoresLine(page),
                 "cannot reach the high-score server " + dead + "; the game is kept to be sent later");
    const kept = await page.evaluate(() => localStorage.getItem("vexaron.unsent-game"));
    assert.match(kept, /^# vexaron replay 1\n/);
    // Chromium says each refused connection too; the page itself says so once a request.
    const ours = page.warnings.filter((w) => w.startsWith("vexaron: "));
    assert.deepEqual(ours, ["vexaron: cannot reach the high-score server " + dead,
      "vexaron: cannot reach the high-score server " + dead + "; the game is kept to be sent later"]);
    // The game waits in the browser: the next visit offers it again.
    await page.reload();
    await page.evaluate(() => window.vexaron.ready);
    assert.equal(await page.locator("#scores form").isVisible(), true);
  });
});
