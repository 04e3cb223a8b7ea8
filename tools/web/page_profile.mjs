// SPDX-License-Identifier: GPL-3.0-or-later
// Where the page's CPU goes for each frame it shows, in play and on the floor beside it (see
// page_play.mjs): each process's CPU time per frame over an untraced stretch, then over a
// traced one, each busy thread's traced time per frame and the slices that take most of it
// (their own time, without the slices inside them). Tracing slows Chromium down, so the traced
// figures are larger; their shares are what counts. node page_profile.mjs SITE [SECONDS]
import { cpuShares, freshPage, launchChromium, startFloor, startGame } from "./page_play.mjs";
import { serveSite } from "./serve.mjs";

const site = process.argv[2] || "build-web/site";
const seconds = Number(process.argv[3] || 5);
const CATEGORIES = ["toplevel", "viz", "cc", "gpu", "blink", "benchmark", "v8", "renderer",
  "devtools.timeline"];

// Per thread of the trace: its slices' own CPU time (thread time where the trace has it).
function threadTimes(trace) {
  const events = JSON.parse(trace.toString("utf8")).traceEvents;
  const names = {};
  for (const e of events) {
    if (e.ph === "M" && e.name === "process_name") names[e.pid] = e.args.name;
    if (e.ph === "M" && e.name === "thread_name") names[`${e.pid}:${e.tid}`] = e.args.name;
  }
  const slices = {};
  for (const e of events)
    if (e.ph === "X" && e.dur !== undefined) (slices[`${e.pid}:${e.tid}`] ||= []).push(e);
  const threads = [];
  for (const [key, list] of Object.entries(slices)) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const open = [], own = new Map();
    let total = 0;
    for (const e of list) {
      while (open.length && open.at(-1).ts + open.at(-1).dur <= e.ts) open.pop();
      const time = e.tdur ?? e.dur;
      if (open.length) own.set(open.at(-1), (own.get(open.at(-1)) ?? 0) - time);
      else total += time;
      own.set(e, (own.get(e) ?? 0) + time);
      open.push(e);
    }
    const byName = {};
    for (const [e, time] of own) byName[e.name] = (byName[e.name] || 0) + time;
    const pid = key.split(":")[0];
    threads.push({ name: `${names[pid] || pid} ${names[key] || key}`, total, byName });
  }
  return threads.sort((a, b) => b.total - a.total);
}

function report(what, shares, traced, tracedFrames) {
  const perFrame = (share) => (share * 10 / shares.frames).toFixed(2);
  console.log(`${what}: ${shares.frames.toFixed(1)} frames a second; CPU per frame, untraced: ` +
    `renderer ${perFrame(shares.renderer)} ms, GPU ${perFrame(shares.gpu)} ms, ` +
    `browser ${perFrame(shares.browser)} ms`);
  console.log(`  traced, per frame (${tracedFrames} frames):`);
  for (const thread of traced) {
    const ms = (us) => (us / 1000 / tracedFrames).toFixed(3);
    if (thread.total / 1000 / tracedFrames < 0.01) break;
    console.log(`    ${ms(thread.total).padStart(7)} ms  ${thread.name}`);
    const top = Object.entries(thread.byName).sort((a, b) => b[1] - a[1]).slice(0, 8);
    for (const [name, time] of top) if (time > 0) console.log(`      ${ms(time).padStart(7)}  ${name}`);
  }
}

// An untraced stretch, then a traced one, of the page as `start` left it.
async function profile(browser, page, counts) {
  const shares = await cpuShares(browser, page, seconds * 1000, counts);
  let trace = null;
  const traced = await cpuShares(browser, page, seconds * 1000, counts, async () => {
    await browser.startTracing(page, { categories: CATEGORIES });
    await page.waitForTimeout(seconds * 1000 - 200);
    trace = await browser.stopTracing();
  });
  return [shares, threadTimes(trace), Math.round((traced.frames || shares.frames) * seconds)];
}

const server = await serveSite(site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();
try {
  const [context, page] = await freshPage(browser);
  if (!await startGame(page, base)) throw new Error("the game was not in play");
  const counts = () => ({ ...window.benchCounts });
  const [play, playTrace, playFrames] = await profile(browser, page, counts);
  await context.close();
  report("in play", play, playTrace, playFrames);

  const [floorContext, floorPage] = await freshPage(browser);
  await startFloor(floorContext, floorPage, base, play.frames, play.pixels / play.frames);
  const [floor, floorTrace] = await profile(browser, floorPage);
  await floorContext.close();
  report("floor", { ...floor, frames: play.frames }, floorTrace, Math.round(play.frames * seconds));
} finally {
  await browser.close();
  server.close();
}
