// SPDX-License-Identifier: GPL-3.0-or-later
// The compatibility replays (tests/replays) in the page: each plays in its own set-up to the
// screen and tones its footer holds the digests of, and leaves the stored record alone.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readdir, readFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { openBrowser, runScript, storedRecord } from "./browser.mjs";

const corpus = resolve(import.meta.dirname, "../../../replays");
const sha256 = (text) => createHash("sha256").update(text, "utf8").digest("hex");
const footer = (replay, field) => replay.match(new RegExp(`^# ${field} (\\S+)$`, "m"))[1];

// Another player's record: CGA Low with a high score of 4321.
const FOREIGN = "VEXARON settings: high score, adapter, speed. 4.0".padEnd(53) + "\n" +
  "  4321" + " ".repeat(4) + "\0".repeat(6) + " 0s";

describe("the compatibility replays in the page", () => {
  let chrome;
  before(async () => {
    chrome = await openBrowser();
  });
  after(() => chrome.close());

  test("each plays to its footer's end in its own set-up", { timeout: 300000 }, async () => {
    const names = (await readdir(corpus)).filter((name) => name.endsWith(".vexreplay")).sort();
    assert.ok(names.length > 0, "no replays in " + corpus);
    const page = await chrome.page("?headless", { storage: FOREIGN });
    for (const name of names) {
      const replay = await readFile(join(corpus, name), "utf8");
      await runScript(page, replay, 120000);
      const dump = await page.evaluate(() => window.vexaron.dump());
      const tones = await page.evaluate(() => window.vexaron.toneLog());
      const end = await page.evaluate(() => window.vexaron.gameTime());
      assert.equal(sha256(dump), footer(replay, "dump-sha256"), name + ": the screen differs");
      assert.equal(sha256(tones), footer(replay, "tones-sha256"), name + ": the tones differ");
      assert.ok(Math.abs(end - Number(footer(replay, "game-time"))) < 1e-6, `${name}: ended at ${end}`);
      assert.equal(await storedRecord(page), FOREIGN, name + ": the stored record changed");
    }
    assert.deepEqual(page.warnings, []);
  });
});
