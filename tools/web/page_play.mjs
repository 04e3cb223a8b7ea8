// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's CPU figures share (bench.mjs, page_profile.mjs): Debian's Chromium as the page
// tests start it, a game brought into play at the real pace, the floor page beside it, and the
// CPU time of the renderer, GPU and browser processes over a stretch of the page's life.
import { chromium } from "playwright-core";

export const chromiumArgs = ["--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--no-first-run"];
export const launchChromium = () =>
  chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumArgs });

export async function freshPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  return [context, await context.newPage()];
}

// A game at the real pace, in play 12 s after the start: 1 starts a game once the attract
// screen has drawn its last line (pressed until it does), then the base moves and fires until
// 40 s. The frames the page hands the canvas and the timers it sets (the game's wake-ups) are
// counted in window.benchCounts. Resolves whether the game is in play.
export async function startGame(page, base) {
  await page.goto(base);
  await page.evaluate(() => window.vexaron.ready);
  await page.evaluate(() => {
    const counts = window.benchCounts = { frames: 0, pixels: 0, timers: 0 };
    const draw = Module.page.drawArea;
    Module.page.drawArea = (...args) => {
      ++counts.frames;
      counts.pixels += args[6] * args[7];
      return draw(...args);
    };
    const setTimer = window.setTimeout;
    window.setTimeout = (...args) => {
      ++counts.timers;
      return setTimer(...args);
    };
  });
  let script = "clock 12:00:00\n";
  for (let i = 0; i < 7; ++i) script += `${1 + i * 0.2} tap down\n`;
  script += "2.6 tap enter\n";
  for (let t = 5; t < 10; ++t) script += `${t} tap 1\n`;
  for (let t = 11; t < 40; t += 2) script += `${t} press ${t % 4 ? "left" : "right"}\n${t + 1} release ${t % 4 ? "left" : "right"}\n${t + 1.5} tap space\n`;
  script += "45 quit\n";
  page.evaluate((s) => window.vexaron.runScript(s), script).catch(() => {});
  await page.waitForTimeout(12000);
  return inPlay(page);
}

export const inPlay = (page) => page.evaluate(() => document.body.dataset.screen === "2");

// The floor: the same page without the game (its code never loads; the page's script does, or
// the page is never composited, but it listens for no gamepad, as in play), a timer handing
// the canvas a changed rectangle of `pixels` `perSecond` times a second: what showing that
// many frames costs this browser, whatever draws them.
export async function startFloor(context, page, base, perSecond, pixels) {
  await context.route(/vexaron\.js$/, (r) => r.fulfill({ body: "", contentType: "text/javascript" }));
  await context.addInitScript(() => {
    const listen = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function (type, ...rest) {
      if (type !== "gamepadconnected") return listen.call(this, type, ...rest);
    };
  });
  await page.goto(base);
  await context.unrouteAll();
  await page.evaluate(([perSecond, pixels]) => {
    const canvas = document.getElementById("screen");
    const draw = canvas.getContext("2d", { alpha: false, desynchronized: true });
    const side = Math.max(1, Math.min(200, Math.round(Math.sqrt(pixels))));
    const image = new ImageData(canvas.width, canvas.height);
    const period = 1000 / perSecond, start = performance.now();
    let frame = 0;
    const next = () => {
      ++frame;
      image.data[(frame * 4097) % image.data.length] = frame & 0xff;
      draw.putImageData(image, 0, 0, (frame * 7) % (canvas.width - side + 1), 0, side, side);
      setTimeout(next, Math.max(0, start + (frame + 1) * period - performance.now()));
    };
    next();
  }, [perSecond, pixels]);
  await page.waitForTimeout(2000);
}

// The CPU time of the renderer, the GPU process and the browser process over `ms` of the
// page's life (DevTools protocol), as shares of one core, with what `counts` tells over it.
// `during` runs meanwhile (a trace, say).
export async function cpuShares(browser, page, ms, counts = () => ({}), during = null) {
  const cdp = await browser.newBrowserCDPSession();
  const look = async () => {
    const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
    const sum = (type) => processInfo.filter((p) => p.type === type).reduce((a, p) => a + p.cpuTime, 0);
    return { renderer: sum("renderer"), gpu: sum("GPU"), browser: sum("browser"),
      at: performance.now(), ...(await page.evaluate(counts)) };
  };
  const from = await look();
  await Promise.all([page.waitForTimeout(ms), during && during()]);
  const to = await look();
  await cdp.detach();
  const seconds = (to.at - from.at) / 1000;
  const shares = {};
  for (const key of Object.keys(to)) if (key !== "at") shares[key] = (to[key] - from[key]) / seconds;
  for (const key of ["renderer", "gpu", "browser"]) shares[key] *= 100;
  return shares;
}
