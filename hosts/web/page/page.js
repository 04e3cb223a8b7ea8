// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: canvas, sound, keys, mouse, gamepads, touch keys, local storage
// and the hook for automated tests. The game itself is vexaron.js/vexaron.wasm.
"use strict";

(() => {
  const FONTS = ["default8x16.psf", "cp850-8x8.psf"];
  const PLAY = 2;  // the screens as the game reports them: 0 title or menu, 1 attract, 2 play
  const fast = fastWanted();
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const pausedBox = document.getElementById("paused");
  const endedBox = document.getElementById("ended");
  const soundNote = document.getElementById("sound");
  const touch = document.getElementById("touch");
  const speedChoice = document.querySelector("#speed select");
  // Desynchronized: a frame drawn goes to the screen without the page's own rendering steps
  // (style, layout, paint, commit), which cost the browser more than the game itself. The
  // game draws each frame with one call, at a moment its picture is whole.
  const draw = canvas.getContext("2d", { alpha: false, desynchronized: true });
  let image = null;
  let screen = -1;
  let ended = false;
  let audio = null;
  let streamStart = 0;  // audio clock time of the stream's sample 0
  let scriptRun = null;
  let watching = null;  // the replay player, while a replay plays
  let started = false;
  let markReady;
  const ready = new Promise((resolve) => { markReady = resolve; });
  const held = new Set();       // codes whose press reached the game
  const swallowed = new Set();  // codes whose press the page kept: their release too
  const fontData = FONTS.map((name) =>
    fetch("fonts/" + name).then((r) => {
      if (!r.ok) throw new Error("fonts/" + name + ": " + r.status);
      return r.arrayBuffer();
    }));

  // ?headless (or =1, =true) runs game time as fast as it computes; =0, =false, =no, =off do not.
  function fastWanted() {
    const value = new URLSearchParams(location.search).get("headless");
    return value !== null && !["0", "false", "no", "off"].includes(value.toLowerCase());
  }

  function failed(text) {
    console.error("vexaron: " + text);
    endedBox.textContent = "VEXARON cannot start: " + text;
    endedBox.hidden = false;
  }

  const Module = window.Module = {
    arguments: fast ? ["--fast"] : [],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [() => {
      Module.addRunDependency("fonts");
      Promise.all(fontData).then((buffers) => {
        Module.FS.mkdir("/fonts");
        buffers.forEach((b, i) => Module.FS.writeFile("/fonts/" + FONTS[i], new Uint8Array(b)));
        Module.removeRunDependency("fonts");
      }, (e) => failed("cannot load the fonts: " + e.message));
    }],
    onRuntimeInitialized: () => {
      Module._vex_game_speed(speedChoice.value);
      started = true;
      markReady();
    },
    page: {
      // The picture stays in the game's memory: the canvas takes the part that changed from
      // there.
      drawArea(heap, at, width, height, x, y, w, h) {
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
        }
        if (!image || image.data.buffer !== heap.buffer || image.at !== at ||
            image.width !== width || image.height !== height) {
          image = new ImageData(new Uint8ClampedArray(heap.buffer, at, width * height * 4),
                                width, height);
          image.at = at;
        }
        draw.putImageData(image, 0, 0, x, y, w, h);
        window.vexaron.lastDrawAt = performance.now();
      },
      screenShown(which) {
        screen = which;
        document.body.dataset.screen = which;
        listenForPads(which !== PLAY);
        for (const b of touch.querySelectorAll("button"))
          b.classList.toggle("off", !b.dataset.on.includes(String(which)));
        // A replay's play wants the pointer free for the viewer's controls.
        if (which === PLAY && !watching && document.pointerLockElement !== canvas &&
            document.hasFocus()) {
          const lock = canvas.requestPointerLock();
          if (lock && lock.catch) lock.catch(() => {});
        } else if (which !== PLAY && document.pointerLockElement === canvas) {
          document.exitPointerLock();
        }
      },
      pausedShown(paused) {
        pausedBox.hidden = !paused || !!watching;
      },
      runEnded(how, problem) {
        if (problem) console.warn("vexaron: " + problem);
        if (how === 2) return;  // another run was asked for
        if (watching) return watching.ended(how, problem);
        if (scriptRun) {
          const run = scriptRun;
          scriptRun = null;
          if (how === 3) run.reject(new Error(problem));
          else run.resolve(how === 1 ? "script" : "player");
          return;
        }
        ended = true;
        endedBox.hidden = false;
      },
      restartStream(latency) {
        streamStart = audio.currentTime + latency;
        return performance.now();
      },
      playChunk(samples, first) {
        const buffer = audio.createBuffer(1, samples.length, audio.sampleRate);
        buffer.copyToChannel(samples, 0);
        const source = audio.createBufferSource();
        source.buffer = buffer;
        source.connect(audio.destination);
        source.start(Math.max(streamStart + first / audio.sampleRate, audio.currentTime));
      },
      failed,
    },
  };

  // ---- sound: browsers allow it only after a key or click ----
  function startSound() {
    if (audio || fast || !started) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context({ latencyHint: "interactive" });
    audio.resume().then(() => {
      Module._vex_audio(audio.sampleRate);
      soundNote.classList.add("on");
    });
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }
  document.getElementById("full").addEventListener("click", (e) => {
    toggleFullscreen();
    e.currentTarget.blur();
  });

  // ---- the game speed, for players who need more time: the desktop's busy-loop counts before
  // every formation cell, from the next start on, written into the replays it makes ----
  const SPEED_KEY = "vexaron.game-speed";
  try {
    speedChoice.value = localStorage.getItem(SPEED_KEY) || 0;
  } catch (e) { /* no storage: the normal speed */ }
  speedChoice.onchange = () => {
    try {
      localStorage.setItem(SPEED_KEY, speedChoice.value);
    } catch (e) {
      console.warn("vexaron: the game speed cannot be kept: " + e.message);
    }
    if (started) Module._vex_game_speed(speedChoice.value);
    speedChoice.blur();
  };
  // Its arrow keys are the list's, not the game's.
  speedChoice.onkeydown = speedChoice.onkeyup = (e) => e.stopPropagation();

  // ---- keys ----
  function restart() {
    if (watching) watching.stop();
    ended = false;
    endedBox.hidden = true;
    Module._vex_restart();
  }

  // Strings into the game's memory for one call. Not ccall: while the game sleeps, ccall hands
  // back a promise instead of the answer.
  function withStrings(texts, call) {
    const at = texts.map((t) => {
      const size = Module.lengthBytesUTF8(t) + 1;
      const p = Module._malloc(size);
      Module.stringToUTF8(t, p, size);
      return p;
    });
    try {
      return call(...at);
    } finally {
      at.forEach((p) => Module._free(p));
    }
  }

  function sendKey(code, key, down) {
    return started && !watching &&
        withStrings([code, key], (c, k) => Module._vex_key(c, k, down ? 1 : 0)) === 1;
  }

  window.addEventListener("keydown", (e) => {
    startSound();
    if (!started) return;
    if (watching) return watching.keyDown(e);
    if (ended) {
      e.preventDefault();
      if (!e.repeat) restart();
      return;
    }
    // The game makes its own repeats; a key held while the page had no focus counts again
    // from its first repeat.
    if (e.repeat && (held.has(e.code) || swallowed.has(e.code) || e.altKey)) {
      if (held.has(e.code) || swallowed.has(e.code)) e.preventDefault();
      return;
    }
    if (e.altKey && (e.code === "Enter" || e.code === "NumpadEnter")) {
      toggleFullscreen();
      swallowed.add(e.code);
      e.preventDefault();
      return;
    }
    if (e.ctrlKey || e.metaKey || /^F\d+$/.test(e.code)) return;  // the browser's own keys
    if (sendKey(e.code, e.key, true)) {
      held.add(e.code);
      e.preventDefault();
    }
  });

  window.addEventListener("keyup", (e) => {
    if (swallowed.delete(e.code)) {
      e.preventDefault();
      return;
    }
    if (held.delete(e.code)) {
      sendKey(e.code, e.key, false);
      e.preventDefault();
    }
  });

  // ---- mouse: locked to the canvas during play ----
  const BUTTONS = { 0: 0, 2: 1, 1: 2 };  // the browser's left, right, middle to the game's
  canvas.addEventListener("mousedown", (e) => {
    startSound();
    if (ended) return restart();
    if (!(e.button in BUTTONS) || !started || watching) return;
    if (screen === PLAY && document.pointerLockElement !== canvas) {
      const lock = canvas.requestPointerLock();
      if (lock && lock.catch) lock.catch(() => {});
    }
    Module._vex_mouse_button(BUTTONS[e.button], 1);
    e.preventDefault();
  });
  window.addEventListener("mouseup", (e) => {
    if (e.button in BUTTONS && started) Module._vex_mouse_button(BUTTONS[e.button], 0);
  });
  canvas.addEventListener("mousemove", (e) => {
    if (started && (e.movementX || e.movementY)) Module._vex_mouse_move(e.movementX, e.movementY);
  });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  endedBox.addEventListener("click", () => {
    if (ended) restart();
  });
  pausedBox.addEventListener("click", () => {
    window.focus();
    if (document.hasFocus()) Module._vex_pause_key();
  });

  // ---- pause while the page is hidden or not focused ----
  function focusChanged() {
    const focused = document.visibilityState === "visible" && document.hasFocus();
    // The game lets go of every key then; their releases may never come.
    if (!focused) held.clear();
    if (started) Module._vex_focus(focused ? 1 : 0);
  }
  window.addEventListener("blur", focusChanged);
  window.addEventListener("focus", focusChanged);
  document.addEventListener("visibilitychange", focusChanged);

  // ---- gamepads, read once a frame while one is there (a frame loop costs CPU) ----
  const pads = new Map();
  let reading = false;
  function readPads() {
    const now = navigator.getGamepads ? navigator.getGamepads() : [];
    const seen = new Set();
    for (const pad of now) {
      if (!pad || !started) continue;
      seen.add(pad.index);
      const last = pads.get(pad.index) || { buttons: [], axes: [] };
      pad.buttons.forEach((b, i) => {
        if (b.pressed !== !!last.buttons[i]) Module._vex_pad_button(pad.index, i, b.pressed ? 1 : 0);
        last.buttons[i] = b.pressed;
      });
      for (let i = 0; i < 2 && i < pad.axes.length; ++i) {
        const value = Math.max(-32768, Math.min(32767, Math.round(pad.axes[i] * 32767)));
        if (value !== last.axes[i]) Module._vex_pad_axis(pad.index, i, value);
        last.axes[i] = value;
      }
      pads.set(pad.index, last);
    }
    for (const index of pads.keys()) {
      if (!seen.has(index)) {
        Module._vex_pad_gone(index);
        pads.delete(index);
      }
    }
    reading = seen.size > 0 || !started;
    if (reading) requestAnimationFrame(readPads);
  }
  function padConnected() {
    if (!reading) {
      reading = true;
      requestAnimationFrame(readPads);
    }
  }
  // While the page listens for one, the browser looks for gamepads many times a second, at a
  // cost of its own in play: only the screens before a game listen, and a pad found there is
  // read through the game.
  function listenForPads(on) {
    if (on) window.addEventListener("gamepadconnected", padConnected);
    else window.removeEventListener("gamepadconnected", padConnected);
  }
  listenForPads(true);

  // ---- touch keys, on touch screens only (the key guide is for keyboards); their handlers
  // come with touch.js ----
  function setUpTouchKeys() {
    document.documentElement.classList.add("touch");
    soundNote.textContent = "Sound starts with your first tap";
    loadPart("touch", () => window.vexaronTouch({
      touch, sendKey, startSound, restart, Module, ended: () => ended, started: () => started,
    }));
  }

  if (window.matchMedia("(pointer: coarse)").matches || navigator.maxTouchPoints > 0)
    setUpTouchKeys();

  // ---- offline: the service worker keeps the site for the next start without a network ----
  // Once the page has loaded, so that it takes nothing from the first start's bandwidth.
  function keepForOffline() {
    if (!("serviceWorker" in navigator)) return;  // a page not served over https or from localhost
    navigator.serviceWorker.register("sw.js").catch((e) =>
      console.log("vexaron: the page will not start offline: " + e.message));
  }
  window.addEventListener("load", keepForOffline);

  // A part of the page loaded when it is first needed: NAME.js, and `make` of what it defines.
  function loadPart(name, make) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = name + ".js";
      script.onload = () => resolve(make());
      script.onerror = () => reject(new Error("cannot load " + name + ".js"));
      document.head.append(script);
    });
  }

  // ---- the high-score server, only when the site or the address names one: its table and
  // Submit come with scores.js. Without one the page shows nothing of it and asks nothing of
  // anybody. ----
  const scores = scoresServer();
  const table = scores && loadPart("scores", () =>
    window.vexaronScores({ stage, scores, watchReplay })).catch((e) => console.warn("vexaron: " + e.message));
  Module.page.gameKept = (replay, score, high) => {
    sharing().then((s) => s.keep({ end: Date.now(), score, high, replay }));
    if (table) table.then((t) => t?.gameToSubmit(replay));
  };

  // ?server=URL, else the site's <meta name="vexaron-scores-server" content="URL">.
  function scoresServer() {
    const named = new URLSearchParams(location.search).get("server") ||
        document.querySelector('meta[name="vexaron-scores-server"]')?.content || "";
    if (!named) return null;
    try {
      // No base: a name without its scheme (127.0.0.1:8081) is no address of the page's own.
      const url = new URL(named);
      if (url.protocol === "http:" || url.protocol === "https:") return url.origin;
    } catch (e) { /* told below */ }
    console.warn("vexaron: the high-score server " + named + " is no http or https address");
    return null;
  }

  // ---- replays: the player (player.js) loads with the first replay opened ----
  let player = null;  // the promise of it
  const playerPage = {
    Module, stage, withStrings, startSound, restart,
    started: () => started,
    // The page's own run gives way: nothing the viewer presses reaches the game.
    begin(viewer) {
      if (scriptRun) scriptRun.reject(new Error("a replay was opened"));
      scriptRun = null;
      ended = false;
      endedBox.hidden = pausedBox.hidden = true;
      watching = viewer;
    },
    end() {
      watching = null;
    },
  };

  // Plays a replay (the text of a .vexreplay file) in the page as the desktop's --watch does:
  // in its own set-up, at its own pace, with the viewer's controls under the picture; the
  // stored high score is never touched and nothing the viewer presses reaches the game.
  // Other page code calls it (a High scores entry's Watch, a link's #fragment); `name` names
  // the replay in what is said of it. It resolves true when the viewer goes back to the game,
  // false for a replay that cannot be played (said in one line on the page and the console);
  // the player's own game starts afresh after either.
  async function watchReplay(text, name = "replay") {
    await ready;
    player ||= loadPart("player", () => window.vexaronPlayer(playerPage));
    try {
      return (await player).watch(text, name);
    } catch (e) {
      player = null;
      console.warn("vexaron: " + e.message);
      return false;
    }
  }
  window.watchReplay = watchReplay;

  function openFile(file) {
    if (file) file.text().then((text) => watchReplay(text, file.name));
  }
  const chooser = document.getElementById("file");
  document.getElementById("open").addEventListener("click", (e) => {
    chooser.click();
    e.currentTarget.blur();
  });
  chooser.addEventListener("change", () => {
    openFile(chooser.files[0]);
    chooser.value = "";
  });
  window.addEventListener("dragover", (e) => e.preventDefault());
  window.addEventListener("drop", (e) => {
    e.preventDefault();
    openFile(e.dataTransfer.files[0]);
  });

  // ---- the games played, kept in the browser, saved and linked: share.js, fetched once a
  // game is kept or a link is opened, so that a first visit stays light ----
  let share = null;
  function sharing() {
    share ||= loadPart("share", () => window.vexaronShare({ stage, ready, endShown })).catch((e) => {
      share = null;
      console.warn("vexaron: " + e.message);
      throw e;
    });
    return share;
  }
  // A replay's last screen stays, as a closed game's does, until a key starts a game.
  function endShown() {
    ended = true;
    endedBox.hidden = false;
  }
  const LINK_START = "#r=";
  const linked = () => location.hash.startsWith(LINK_START);
  function openLink() {
    if (linked()) return sharing().then((s) => s.openLink(location.hash.slice(LINK_START.length)));
  }
  window.addEventListener("hashchange", openLink);
  try {
    if (localStorage.getItem("vexaron.kept-games")) sharing();
  } catch (e) { /* storage switched off: nothing kept */ }

  // ---- the hook for automated tests ----
  window.vexaron = {
    lastDrawAt: 0,
    ready,
    // Plays an input script (the --input format) from a fresh start; resolves at its end.
    runScript(text) {
      if (watching) watching.stop();
      if (scriptRun) scriptRun.reject(new Error("another script was started"));
      ended = false;
      endedBox.hidden = true;
      return new Promise((resolve, reject) => {
        scriptRun = { resolve, reject };
        withStrings([text], (t) => Module._vex_run_script(t));
      });
    },
    dump: () => Module.UTF8ToString(Module._vex_dump()),
    toneLog: () => Module.UTF8ToString(Module._vex_tone_log()),
    gameTime: () => Module._vex_game_time(),
    link: (text) => sharing().then((s) => s.linkOf(text)),
    linkOpened: null,
  };
  window.vexaron.linkOpened = openLink();

})();
