// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's figures for make bench: page weight, navigation to the title screen, the
// CPU in play beside the floor of showing as many frames without the game and, given a replay,
// the player's seeks to its end and its middle, in Debian's Chromium. node bench.mjs SITE [REPLAY]; prints table rows.
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";
import { WEIGHT_LIMIT_KB, firstVisitWeight } from "./first_visit.mjs";
import { serveSite } from "./serve.mjs";

const site = process.argv[2] || "build-web/site";
const replayFile = process.argv[3];
const args = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
  "--no-first-run"];
const server = await serveSite(site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args });

async function freshPage() {
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  return [context, await context.newPage()];
}

const { bytes: weight } = await firstVisitWeight(browser, site);

// Navigation start to the title screen on the canvas: the median of 5 fresh visits.
const loads = [];
for (let i = 0; i < 5; ++i) {
  const [context, page] = await freshPage();
  await page.goto(base);
  loads.push(await page.waitForFunction(() => (
    window.vexaron && window.vexaron.lastDrawAt > 0 &&
    window.vexaron.dump().includes("V E X A R O N")) ? performance.now() : false,
  null, { polling: "raf" }).then((h) => h.jsonValue()));
  await context.close();
}
loads.sort((a, b) => a - b);

// The CPU time of the renderer, the GPU process and the browser process over `ms` of the
// page's life (DevTools protocol), as shares of one core, with what `counts` tells over it.
async function cpuShares(page, ms, counts = () => ({})) {
  const cdp = await browser.newBrowserCDPSession();
  const look = async () => {
    const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
    const sum = (type) => processInfo.filter((p) => p.type === type).reduce((a, p) => a + p.cpuTime, 0);
    return { renderer: sum("renderer"), gpu: sum("GPU"), browser: sum("browser"),
      at: performance.now(), ...(await page.evaluate(counts)) };
  };
  const from = await look();
  await page.waitForTimeout(ms);
  const to = await look();
  await cdp.detach();
  const seconds = (to.at - from.at) / 1000;
  const shares = {};
  for (const key of Object.keys(to)) if (key !== "at") shares[key] = (to[key] - from[key]) / seconds;
  for (const key of ["renderer", "gpu", "browser"]) shares[key] *= 100;
  return shares;
}

// A game at the real pace, 10 s of it once the game is seen to be in play; the frames the page
// hands the canvas and the timers it sets (the game's wake-ups) counted meanwhile.
let play = null;
{
  const [context, page] = await freshPage();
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
  // 1 starts a game once the attract screen has drawn its last line: pressed until it does.
  let script = "clock 12:00:00\n";
  for (let i = 0; i < 7; ++i) script += `${1 + i * 0.2} tap down\n`;
  script += "2.6 tap enter\n";
  for (let t = 5; t < 10; ++t) script += `${t} tap 1\n`;
  for (let t = 11; t < 40; t += 2) script += `${t} press ${t % 4 ? "left" : "right"}\n${t + 1} release ${t % 4 ? "left" : "right"}\n${t + 1.5} tap space\n`;
  script += "45 quit\n";
  page.evaluate((s) => window.vexaron.runScript(s), script).catch(() => {});
  await page.waitForTimeout(12000);
  const inPlay = () => page.evaluate(() => document.body.dataset.screen === "2");
  const playing = await inPlay();
  const shares = await cpuShares(page, 10000, () => ({ ...window.benchCounts }));
  if (playing && await inPlay()) play = shares;
  await context.close();
}

// The floor beside it: the same page and canvas without the game (its code never loads; the
// page's script does, or the page is never composited, but it listens for no gamepad, as in
// play), a timer on the same beat handing the canvas a changed rectangle of the game's mean
// size at each frame: what showing that many frames costs this browser, whatever draws them.
let floor = null;
if (play && play.frames > 0) {
  const [context, page] = await freshPage();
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
  }, [play.frames, play.pixels / play.frames]);
  await page.waitForTimeout(2000);
  floor = await cpuShares(page, 10000);
  await context.close();
}
// The replay player: paused, from the start to the end and from there to the middle, five
// times each; the wall time from the viewer's press to the game standing there, median.
let seeks = null;
if (replayFile) {
  const [context, page] = await freshPage();
  await page.goto(base);
  await page.evaluate(() => window.vexaron.ready);
  const text = readFileSync(replayFile, "utf8");
  const length = Number(text.match(/^# game-time (\S+)$/m)[1]);
  page.evaluate((t) => { window.watchReplay(t); }, text);
  // Past the first pass through it all, playing from the start; then paused.
  await page.waitForFunction(() => window.vexaron.gameTime() > 1 && window.vexaron.gameTime() < 60,
                             null, { timeout: 120000, polling: 20 });
  await page.evaluate(() => Module._vex_viewer_key(0, 0));
  const seek = (key, share, at) => page.evaluate(([key, share, at]) => new Promise((done) => {
    const start = performance.now();
    Module._vex_viewer_key(key, share);
    const look = () => {
      const now = window.vexaron.gameTime();
      if (now >= at && now < at + 0.02) done(performance.now() - start);
      else setTimeout(look, 0);
    };
    look();
  }), [key, share, at]);
  const toEnd = [], toMiddle = [];
  for (let i = 0; i < 5; ++i) {
    await page.evaluate(() => Module._vex_viewer_key(10, 0));  // the start
    await page.waitForFunction(() => window.vexaron.gameTime() < 1, null, { polling: 20 });
    toEnd.push(await seek(11, 0, length));
    toMiddle.push(await seek(-1, 0.5, length / 2 - 1e-9));
  }
  const median = (all) => all.sort((a, b) => a - b)[2];
  seeks = [median(toEnd), median(toMiddle), length / 60];
  await context.close();
}
await browser.close();
server.close();

console.log(`| web page weight, everything it loads, gzipped | ${(weight / 1024).toFixed(1)} KB | <= ${WEIGHT_LIMIT_KB} KB |`);
console.log(`| web page, navigation to the title screen (median of 5 fresh visits) | ${loads[2].toFixed(0)} ms | <= 300 ms |`);
if (play) {
  const all = (p) => p.renderer + p.gpu + p.browser;
  const split = (p) => `GPU ${p.gpu.toFixed(1)} %, browser ${p.browser.toFixed(1)} %`;
  console.log(`| web page in play, renderer CPU (10 s, 1024x800 window) | ${play.renderer.toFixed(1)} % of one core | <= 3 % |`);
  console.log(`| web page in play, renderer + GPU + browser processes | ${all(play).toFixed(1)} % of one core (${split(play)}) | <= 5 % |`);
  console.log(`| web page in play: frames handed to the canvas, timers set (the game's wake-ups) | ${play.frames.toFixed(1)} and ${play.timers.toFixed(1)} a second, ${(play.pixels / play.frames).toFixed(0)} pixels a frame | |`);
  if (floor)
    console.log(`| floor beside it: the same page without the game, a timer handing the canvas a rectangle that size ${play.frames.toFixed(0)} times a second | renderer ${floor.renderer.toFixed(1)} %, all three ${all(floor).toFixed(1)} % (${split(floor)}) | |`);
} else {
  console.log("| web page in play, CPU | not measured: the game was not in play | |");
}
if (seeks) {
  console.log(`| seek to the end of a ${seeks[2].toFixed(0)}-minute replay, page (median of 5) | ${seeks[0].toFixed(1)} ms | <= 100 ms |`);
  console.log(`| seek to the middle of a ${seeks[2].toFixed(0)}-minute replay, page (median of 5) | ${seeks[1].toFixed(1)} ms | <= 100 ms |`);
}
