// SPDX-License-Identifier: GPL-3.0-or-later
// The replay player's controls under the picture, loaded with the first replay the page opens
// (the first visit does without them): a position bar to click or drag, the buttons, the game
// time and the score, and the viewer's keys. page.js hands over where the controls go and
// how to reach the game; nothing here reaches the game's own input.
"use strict";

window.vexaronPlayer = (page) => {
  const { Module } = page;
  // The viewer's keys as the window has them (Shift+arrows 60 s), by the game's numbers:
  // 0 pause, 1-4 speed 1x 2x 4x 8x, 5 the next speed, 6/7 back and on 5 s, 8/9 back and on
  // 60 s, 10 the start, 11 the end, 12 back to the game.
  const KEYS = { Space: 0, KeyP: 0, Pause: 0, Digit1: 1, Digit2: 2, Digit4: 3, Digit8: 4,
    KeyF: 5, ArrowLeft: 6, ArrowRight: 7, ArrowDown: 8, PageDown: 8, ArrowUp: 9, PageUp: 9,
    Home: 10, KeyR: 10, End: 11, Escape: 12, KeyQ: 12 };
  // Big enough for a thumb, and nothing that needs a hover.
  const style = document.createElement("style");
  style.textContent = `#player { display: none; padding: .3em .5em 0; }
    .watching #player { display: block; }
    .watching #touch, .watching #keys, .touch #player .guide { display: none; }
    #view-seek { display: block; width: 100%; height: 44px; margin: 0; accent-color: #aaa; }
    #player .row { display: flex; flex-wrap: wrap; gap: .4em; align-items: center;
      justify-content: center; }
    #player button { min-width: 44px; min-height: 44px; }
    #view-clock, #view-score { padding: 0 .5em; color: #ddd; }
    #player .guide { margin: .2em 0 0; text-align: center; color: #888; }
    #note { color: #f88; }`;
  document.head.append(style);
  const bar = document.createElement("div");
  bar.id = "player";
  bar.innerHTML = `<input id="view-seek" type="range" min="0" max="1000" value="0"
      aria-label="Position in the replay">
    <div class="row">
      <button type="button" data-view="10" aria-label="From the start">|&#9664;</button>
      <button type="button" data-view="6" aria-label="Back 5 seconds">&minus;5s</button>
      <button type="button" data-view="0" id="view-play" aria-label="Pause">&#10074;&#10074;</button>
      <button type="button" data-view="7" aria-label="On 5 seconds">+5s</button>
      <button type="button" data-view="5" id="view-speed" aria-label="Speed">1&times;</button>
      <span id="view-clock">00:00 / 00:00</span><span id="view-score"></span>
      <button type="button" data-view="12">Back to the game</button>
    </div>
    <p class="guide"><kbd>Space</kbd> pause &middot; <kbd>&larr;</kbd>/<kbd>&rarr;</kbd> 5 s
      &middot; <kbd>&darr;</kbd>/<kbd>&uarr;</kbd> 60 s &middot; <kbd>1</kbd> <kbd>2</kbd>
      <kbd>4</kbd> <kbd>8</kbd> speed &middot; <kbd>Home</kbd>/<kbd>End</kbd> start, end
      &middot; <kbd>Esc</kbd> back to the game</p>`;
  page.stage.after(bar);
  // What went wrong with the last replay opened, under the picture until the next one.
  const note = document.createElement("span");
  note.id = "note";
  note.setAttribute("role", "status");
  document.getElementById("bar").append(note);
  const seekBar = bar.querySelector("#view-seek");
  const play = bar.querySelector("#view-play");
  const field = (id) => bar.querySelector("#view-" + id);
  let resolveRun = null;  // watch()'s promise, while the replay plays

  const live = () => page.started() && resolveRun;
  function viewerKey(key) {
    page.startSound();
    if (live()) Module._vex_viewer_key(key, 0);
  }

  for (const b of bar.querySelectorAll("button"))
    b.addEventListener("click", () => {
      viewerKey(Number(b.dataset.view));
      b.blur();  // Space is the viewer's pause, not this button's click again
    });
  // While a thumb or the mouse holds the bar, the game's position does not move it.
  let dragging = false;
  seekBar.addEventListener("pointerdown", () => { dragging = true; });
  seekBar.addEventListener("change", () => { dragging = false; });
  seekBar.addEventListener("input", () => {
    page.startSound();
    if (live()) Module._vex_viewer_key(-1, seekBar.value / 1000);
  });
  // The arrows on the bar are the viewer's keys, not the range's own steps.
  seekBar.addEventListener("keydown", (e) => e.preventDefault());

  const clock = (ms) => {
    const s = Math.floor(ms / 1000);
    return String(Math.floor(s / 60)).padStart(2, "0") + ":" + String(s % 60).padStart(2, "0");
  };

  const viewer = {
    watch(text, name) {
      if (resolveRun) viewer.stop();
      return new Promise((resolve) => {
        page.begin(viewer);
        resolveRun = resolve;
        note.textContent = "";
        seekBar.value = 0;
        dragging = false;
        document.body.classList.add("watching");
        page.withStrings([text, name], (t, n) => Module._vex_watch(t, n));
      });
    },
    // The page's own run again (a script, a fresh game): the replay is left.
    stop(result = true) {
      const resolve = resolveRun;
      resolveRun = null;
      page.end();
      document.body.classList.remove("watching");
      if (resolve) resolve(result);
    },
    // How the replay's run ended: 0 the viewer left, 3 it could not be played. Either way the
    // player's game comes back.
    ended(how, problem) {
      if (how === 3) note.textContent = problem;
      viewer.stop(how !== 3);
      page.restart();
    },
    keyDown(e) {
      if (e.ctrlKey || e.metaKey || e.altKey || /^F\d+$/.test(e.code)) return;
      let key = KEYS[e.code];
      if (key === undefined) return;
      e.preventDefault();
      if (e.shiftKey && (key === 6 || key === 7)) key += 2;
      // A held seek key goes on seeking; the others act once.
      if (!e.repeat || key >= 6) viewerKey(key);
    },
  };
  // From the game, times in ms.
  Module.page.watchShown = (now, length, speed, paused, end, players, one, two) => {
    if (!dragging)
      seekBar.value = length > 0 ? Math.round(Math.min(now, length) / length * 1000) : 0;
    field("clock").textContent = clock(now) + " / " + clock(length);
    field("score").textContent = "Score " + (players > 1 ? one + "  " + two : one);
    // Changed only when it changes: a button redrawn under a finger may lose the tap.
    const face = end ? "\u25a0" : paused ? "\u25b6" : "\u275a\u275a";
    if (play.textContent !== face) {
      play.textContent = face;
      play.setAttribute("aria-label", paused || end ? "Play" : "Pause");
    }
    const times = speed + "\u00d7";
    if (field("speed").textContent !== times) field("speed").textContent = times;
  };
  return viewer;
};
