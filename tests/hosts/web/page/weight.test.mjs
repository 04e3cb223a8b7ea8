// SPDX-License-Identifier: GPL-3.0-or-later
// The page's first visit stays light: every file it and its service worker fetch, gzipped.
import assert from "node:assert/strict";
import { test } from "node:test";
import { chromium } from "playwright-core";
import { WEIGHT_LIMIT_KB, firstVisitWeight } from "../../../../tools/web/first_visit.mjs";
import { chromiumArgs, chromiumPath, site } from "./browser.mjs";

test(`a first visit weighs at most ${WEIGHT_LIMIT_KB} KB gzipped`, async () => {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
  try {
    const { bytes, files } = await firstVisitWeight(browser, site);
    const paths = files.map((f) => f.path);
    // A visit that fetched too little would pass for light.
    for (const needed of ["/", "/vexaron.js", "/vexaron.wasm", "/sw.js"])
      assert.ok(paths.includes(needed), `${needed} was not fetched: ${paths.join(" ")}`);
    const list = files.map((f) => `${f.path} ${f.bytes}`).join(", ");
    assert.ok(bytes <= WEIGHT_LIMIT_KB * 1024, `${(bytes / 1024).toFixed(1)} KB: ${list}`);
  } finally {
    await browser.close();
  }
});
