// SPDX-License-Identifier: GPL-3.0-or-later
// The README's picture of the page: a game in play in Chromium. node screenshot.mjs SITE OUT.png
import { chromium } from "playwright-core";
import { serveSite } from "./serve.mjs";

const [site = "build-web/site", out = "docs/web.png"] = process.argv.slice(2);
const server = await serveSite(site, 0);
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium",
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"] });
const page = await browser.newPage({ viewport: { width: 960, height: 760 } });
await page.goto(`http://127.0.0.1:${server.address().port}/?headless`);
await page.evaluate(() => window.vexaron.ready);
let script = "clock 12:00:00\n";
for (let i = 0; i < 7; ++i) script += `${1 + i * 0.2} tap down\n`;
script += "2.6 tap enter\n4 tap space\n7 tap 1\n9 press left\n9.4 release left\n9.5 tap space\n" +
  "11 tap space\n12.5 press right\n13.2 release right\n13.3 tap space\n15 tap space\n15.3 quit\n";
await page.evaluate((s) => window.vexaron.runScript(s), script);
await page.waitForTimeout(300);
await page.screenshot({ path: out });
await browser.close();
server.close();
console.log(out);
