// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's figures for make bench: page weight, navigation to the title screen, the
// renderer's CPU in play and, given a replay, the player's seeks to its end and its middle, in
// Debian's Chromium. node bench.mjs SITE [REPLAY]; prints table rows.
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

// A game at the real pace: the CPU time of the renderer, the GPU process and the browser
// process over 10 s of play (DevTools protocol), once the game is seen to be in play.
let play = null;
{
  const [context, page] = await freshPage();
  await page.goto(base);
  await page.evaluate(() => window.vexaron.ready);
  // 1 starts a game once the attract screen has drawn its last line: pressed until it does.
  let script = "clock 12:00:00\n";
  for (let i = 0; i < 7; ++i) script += `${1 + i * 0.2} tap down\n`;
  script += "2.6 tap enter\n";
  for (let t = 5; t < 10; ++t) script += `${t} tap 1\n`;
  for (let t = 11; t < 40; t += 2) script += `${t} press ${t % 4 ? "left" : "right"}\n${t + 1} release ${t % 4 ? "left" : "right"}\n${t + 1.5} tap space\n`;
  script += "45 quit\n";
  page.evaluate((s) => window.vexaron.runScript(s), script).catch(() => {});
  await page.waitForTimeout(12000);
  const cdp = await browser.newBrowserCDPSession();
  const inPlay = () => page.evaluate(() => document.body.dataset.screen === "2");
  const cpu = async () => {
    const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
    const sum = (type) => processInfo.filter((p) => p.type === type).reduce((a, p) => a + p.cpuTime, 0);
    return { renderer: sum("renderer"), gpu: sum("GPU"), browser: sum("browser"), at: performance.now() };
  };
  const playing = await inPlay();
  const from = await cpu();
  await page.waitForTimeout(10000);
  const to = await cpu();
  if (playing && await inPlay()) {
    const share = (key) => 100 * (to[key] - from[key]) / ((to.at - from.at) / 1000);
    play = { renderer: share("renderer"), gpu: share("gpu"), browser: share("browser") };
  }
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
  const all = play.renderer + play.gpu + play.browser;
  console.log(`| web page in play, renderer CPU (10 s, 1024x800 window) | ${play.renderer.toFixed(1)} % of one core | <= 3 % |`);
  console.log(`| web page in play, renderer + GPU + browser processes | ${all.toFixed(1)} % of one core (GPU ${play.gpu.toFixed(1)} %, browser ${play.browser.toFixed(1)} %) | <= 5 % |`);
} else {
  console.log("| web page in play, CPU | not measured: the game was not in play | |");
}
if (seeks) {
  console.log(`| seek to the end of a ${seeks[2].toFixed(0)}-minute replay, page (median of 5) | ${seeks[0].toFixed(1)} ms | <= 100 ms |`);
  console.log(`| seek to the middle of a ${seeks[2].toFixed(0)}-minute replay, page (median of 5) | ${seeks[1].toFixed(1)} ms | <= 100 ms |`);
}
