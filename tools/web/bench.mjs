// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's figures for make bench: page weight, navigation to the title screen, the
// CPU in play beside the floor of showing as many frames without the game and, given a replay,
// the player's seeks to its end and its middle, in Debian's Chromium. node bench.mjs SITE [REPLAY]; prints table rows.
import { readFileSync } from "node:fs";
import { WEIGHT_LIMIT_KB, firstVisitWeight } from "./first_visit.mjs";
import { cpuShares, freshPage, inPlay, launchChromium, startFloor, startGame } from "./page_play.mjs";
import { serveSite } from "./serve.mjs";

const site = process.argv[2] || "build-web/site";
const replayFile = process.argv[3];
const server = await serveSite(site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();

const { bytes: weight } = await firstVisitWeight(browser, site);

// Navigation start to the title screen on the canvas: the median of 5 fresh visits.
const loads = [];
for (let i = 0; i < 5; ++i) {
  const [context, page] = await freshPage(browser);
  await page.goto(base);
  loads.push(await page.waitForFunction(() => (
    window.vexaron && window.vexaron.lastDrawAt > 0 &&
    window.vexaron.dump().includes("V E X A R O N")) ? performance.now() : false,
  null, { polling: "raf" }).then((h) => h.jsonValue()));
  await context.close();
}
loads.sort((a, b) => a - b);

// A game at the real pace, 10 s of it once the game is seen to be in play, the frames the page
// hands the canvas and the timers it sets counted meanwhile; then the floor beside it.
let play = null;
{
  const [context, page] = await freshPage(browser);
  const playing = await startGame(page, base);
  const shares = await cpuShares(browser, page, 10000, () => ({ ...window.benchCounts }));
  if (playing && await inPlay(page)) play = shares;
  await context.close();
}
let floor = null;
if (play && play.frames > 0) {
  const [context, page] = await freshPage(browser);
  await startFloor(context, page, base, play.frames, play.pixels / play.frames);
  floor = await cpuShares(browser, page, 10000);
  await context.close();
}
// The replay player: paused, from the start to the end and from there to the middle, five
// times each; the wall time from the viewer's press to the game standing there, median.
let seeks = null;
if (replayFile) {
  const [context, page] = await freshPage(browser);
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
  if (floor) {
    console.log(`| floor beside it: the same page without the game, a timer handing the canvas a rectangle that size ${play.frames.toFixed(0)} times a second | renderer ${floor.renderer.toFixed(1)} %, all three ${all(floor).toFixed(1)} % (${split(floor)}) | |`);
    // The floor's figure is what this browser spends on a frame shown, whatever draws it.
    const each = (key) => `${(play[key] * 10 / play.frames).toFixed(2)} / ${(floor[key] * 10 / play.frames).toFixed(2)} ms`;
    console.log(`| web page, CPU time for each frame shown, in play / floor (tools/web/page_profile.mjs splits it) | renderer ${each("renderer")}, GPU ${each("gpu")}, browser ${each("browser")} | |`);
  }
} else {
  console.log("| web page in play, CPU | not measured: the game was not in play | |");
}
if (seeks) {
  console.log(`| seek to the end of a ${seeks[2].toFixed(0)}-minute replay, page (median of 5) | ${seeks[0].toFixed(1)} ms | <= 100 ms |`);
  console.log(`| seek to the middle of a ${seeks[2].toFixed(0)}-minute replay, page (median of 5) | ${seeks[1].toFixed(1)} ms | <= 100 ms |`);
}
