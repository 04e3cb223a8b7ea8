// SPDX-License-Identifier: GPL-3.0-or-later
// The touch keys' handlers, loaded by page.js on touch screens only: each button holds its key
// while the thumb is on it; Pause is P.
"use strict";

window.vexaronTouch = ({ touch, sendKey, startSound, restart, Module, ended, started }) => {
  function wireTouchKey(b) {
    const code = b.dataset.code;
    const key = b.dataset.key || "";
    const up = () => {
      if (!b.classList.contains("down")) return;
      b.classList.remove("down");
      sendKey(code, key, false);
    };
    b.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      startSound();
      if (ended()) return restart();
      b.classList.add("down");
      sendKey(code, key, true);
      // The key stays held while the thumb slides off it. A browser that no longer counts the
      // pointer as down refuses (Chromium at times does): the key then ends where the thumb
      // leaves it.
      try {
        b.setPointerCapture(e.pointerId);
      } catch (error) {
        console.log("vexaron: touch key not captured: " + error.message);
      }
    });
    for (const end of ["pointerup", "pointercancel", "pointerleave", "lostpointercapture"])
      b.addEventListener(end, up);
  }

  // As P on a keyboard: pauses a game in play, and goes on from the pause (the game decides).
  function wirePauseButton(b) {
    b.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      startSound();
      if (started()) Module._vex_pause_key();
    });
  }

  touch.hidden = false;
  for (const b of touch.querySelectorAll("button")) {
    if (b.dataset.action === "pause") wirePauseButton(b);
    else wireTouchKey(b);
  }
};
