// SPDX-License-Identifier: GPL-3.0-or-later
// The games played, kept in the browser: each saved as a file or shared as a link, and a link
// opened. The page fetches this once there is a game to keep or a link to open.
"use strict";

window.vexaronShare = ({ stage, ready, endShown }) => {
  // As the desktop keeps its last games and every one that set a high score, in a share of the
  // storage that leaves the settings record its room.
  const KEPT_KEY = "vexaron.kept-games";
  const KEPT_GAMES = 20;
  const KEPT_CHARACTERS = 1500000;
  const LARGEST_PACKED = 16 << 20;  // as the game's own bound: no replay unpacks to more
  // The panel's looks come with it (beside the picture, as the high scores are).
  const style = document.createElement("style");
  style.textContent = `.with-kept #screen { width: min(100cqw - 17em, 100cqh * 4 / 3); }
    .with-kept.with-scores #screen { width: min(100cqw - 34em, 100cqh * 4 / 3); }
    #kept { width: 15em; margin-left: 1em; max-height: 100%; overflow: auto; color: #ccc; }
    #kept[hidden] { display: none; }
    #kept h2 { font-size: 1.2em; margin: 0 0 .3em; color: #fff; }
    #kept ol { margin: 0; padding: 0; list-style: none; }
    #kept li { margin: 0 0 .3em; }
    #kept button { margin: .1em .2em 0 0; }
    #kept li:first-child { color: #fff; }
    #kept .link { font: inherit; width: 100%; background: #111; color: #ddd; border: 1px solid #555;
      user-select: text; -webkit-user-select: text; }
    @media (orientation: portrait) {
      .with-kept #stage { flex-direction: column; }
      .with-kept #screen, .with-kept.with-scores #screen { width: 100cqw; }
      #kept { width: auto; margin: .5em 1em; }
    }`;
  document.head.append(style);
  const keptPanel = document.createElement("aside");
  keptPanel.id = "kept";
  keptPanel.innerHTML = `<h2>Your games</h2><ol></ol><p class="line" role="status"></p>
    <input class="link" readonly hidden aria-label="Link to the game">`;
  stage.append(keptPanel);
  let kept = [];
  try {
    const stored = JSON.parse(localStorage.getItem(KEPT_KEY) || "[]");
    if (Array.isArray(stored)) kept = stored.filter((g) => typeof g?.replay === "string");
  } catch (e) { /* none kept, or storage switched off */ }
  let storageFullSaid = false;

  function keepGame(game) {
    kept.unshift(game);
    let ordinary = 0;
    kept = kept.filter((g) => g.high || ++ordinary <= KEPT_GAMES);
    const size = () => kept.reduce((n, g) => n + g.replay.length, 0);
    while (size() > KEPT_CHARACTERS && dropOldestOrdinary());
    for (;;) {
      try {
        localStorage.setItem(KEPT_KEY, JSON.stringify(kept));
        break;
      } catch (e) {
        if (dropOldestOrdinary()) continue;
        // What is stored stays as it was: no high score kept there before is lost.
        if (!storageFullSaid) console.warn("vexaron: the browser's storage is full: " +
                                           "this game is kept until the page closes (" + e.message + ")");
        storageFullSaid = true;
        break;
      }
    }
    showKept();
  }

  // Never the game just played.
  function dropOldestOrdinary() {
    for (let i = kept.length - 1; i > 0; --i) {
      if (!kept[i].high) {
        kept.splice(i, 1);
        return true;
      }
    }
    return false;
  }

  function showKept() {
    keptPanel.hidden = !kept.length;
    document.body.classList.toggle("with-kept", kept.length > 0);
    keptPanel.querySelector("ol").replaceChildren(...kept.map((g, i) => {
      const row = document.createElement("li");
      const d = new Date(g.end);
      row.textContent = `${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:` +
          `${pad(d.getMinutes())} ${g.score}${g.high ? " high" : ""} `;
      row.append(keptButton(i ? "Save" : "Save replay", () => saveGame(g)),
                 keptButton(i ? "Link" : "Copy link", () => copyLink(g)));
      return row;
    }));
  }

  const pad = (n) => String(n).padStart(2, "0");

  function keptButton(text, click) {
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = text;
    b.addEventListener("click", (e) => {
      e.currentTarget.blur();
      click();
    });
    return b;
  }

  function keptLine(text) {
    keptPanel.querySelector(".line").textContent = text;
  }

  // Named as the desktop names its kept games: the end's date and time, and the score.
  function saveGame(g) {
    const d = new Date(g.end);
    const a = document.createElement("a");
    a.download = `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}-` +
        `${pad(d.getHours())}${pad(d.getMinutes())}${pad(d.getSeconds())}-score-${g.score}` +
        `${g.high ? "-high" : ""}.vexreplay`;
    a.href = URL.createObjectURL(new Blob([g.replay], { type: "text/plain" }));
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  // The clipboard may be refused (no permission, no secure page): the link then stands in a
  // field, chosen for copying by hand.
  async function copyLink(g) {
    let link;
    try {
      link = await linkOf(g.replay);
    } catch (e) {
      console.warn("vexaron: no link can be made: " + e.message);
      return keptLine("No link: " + e.message);
    }
    const field = keptPanel.querySelector(".link");
    try {
      await navigator.clipboard.writeText(link);
      field.hidden = true;
      keptLine("Link copied (" + link.length + " characters)");
    } catch (e) {
      field.value = link;
      field.hidden = false;
      field.select();
      keptLine("Copy the link from here:");
    }
  }

  const bytesStream = (bytes, stream) =>
    new Response(new Blob([bytes]).stream().pipeThrough(stream));

  // The link codec (links.js, links.wasm), fetched the first time a link is made or opened.
  let codec = null;
  function linkCodec() {
    codec ||= new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = "links.js";
      script.onload = () => window.vexaronLinks().then(resolve, reject);
      script.onerror = () => reject(new Error("cannot load links.js"));
      document.head.append(script);
    }).catch((e) => {
      codec = null;
      throw e;
    });
    return codec;
  }

  // The page's address with the replay packed by the game, raw-deflated and in base64url.
  async function linkOf(replay) {
    const c = await linkCodec();
    const size = c.lengthBytesUTF8(replay) + 1;
    const text = c._malloc(size + 8);
    const length = (text + size + 3) & ~3;
    let packed;
    try {
      c.stringToUTF8(replay, text, size);
      const at = c._vex_replay_pack(text, length);
      packed = c.HEAPU8.slice(at, at + c.HEAP32[length >> 2]);
    } finally {
      c._free(text);
    }
    const bytes = new Uint8Array(
      await bytesStream(packed, new CompressionStream("deflate-raw")).arrayBuffer());
    let binary = "";
    for (let i = 0; i < bytes.length; i += 32768)
      binary += String.fromCharCode(...bytes.subarray(i, i + 32768));
    return location.href.split("#")[0] + "#r=" +
        btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // The replay a link's data holds, or an error saying why there is none.
  async function replayOfLink(data) {
    const damaged = (why) => new Error("the replay link is damaged (" + why + ")");
    if (!/^[A-Za-z0-9_-]+$/.test(data) || data.length % 4 === 1)
      throw damaged("it is cut short or holds a character not in it");
    const binary = atob(data.replace(/-/g, "+").replace(/_/g, "/"));
    const input = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const reader = bytesStream(input, new DecompressionStream("deflate-raw")).body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const part = await reader.read().catch(() => { throw damaged("its compressed data is not valid"); });
      if (part.done) break;
      size += part.value.length;
      if (size > LARGEST_PACKED) {
        reader.cancel();
        throw new Error("the replay link unpacks to more than any replay");
      }
      parts.push(part.value);
    }
    const c = await linkCodec();
    const at = c._malloc(size + 8);
    const ok = (at + size + 3) & ~3;
    try {
      let to = at;
      for (const p of parts) {
        c.HEAPU8.set(p, to);
        to += p.length;
      }
      const text = c.UTF8ToString(c._vex_replay_unpack(at, size, ok));
      if (!c.HEAP32[ok >> 2]) throw new Error(text);
      return text;
    } finally {
      c._free(at);
    }
  }

  // A page opened with a link plays its replay; a broken link is one line, and the page goes
  // on as it would without one.
  async function openLink(data) {
    await ready;
    let text;
    try {
      text = await replayOfLink(data);
    } catch (e) {
      console.warn("vexaron: " + e.message + "; the game starts as usual");
      return;
    }
    if (window.watchReplay) return window.watchReplay(text, "link");
    return window.vexaron.runScript(text).then(endShown, (e) =>
      console.warn("vexaron: the linked replay cannot be played: " + e.message));
  }

  showKept();
  return { keep: keepGame, linkOf, openLink };
};
