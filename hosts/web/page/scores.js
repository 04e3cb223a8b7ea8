// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score server's table beside the picture, Submit after a game and Watch on each row,
// loaded by page.js only when the site or the address names a server.
"use strict";

window.vexaronScores = ({ stage, scores, watchReplay }) => {
  const BOARD_SHOWN = 10;
  const NAME_KEY = "vexaron.player-name";
  const UNSENT_KEY = "vexaron.unsent-game";
  let pendingGame = null;

  function setUpScores() {
    const panel = document.createElement("aside");
    panel.id = "scores";
    panel.innerHTML = `<h2>High scores</h2><p class="board"></p><table><tbody></tbody></table>
      <p class="line" role="status"></p>
      <form class="submit" hidden><input name="player" maxlength="16" placeholder="Your name"
        aria-label="Your name" required><button type="submit">Submit</button></form>`;
    stage.append(panel);
    document.body.classList.add("with-scores");
    const form = panel.querySelector("form");
    form.player.value = localStorage.getItem(NAME_KEY) || "";
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      submitGame(form.player.value.trim());
    });
    // Keys typed into the name are the form's, not the game's.
    form.addEventListener("keydown", (e) => e.stopPropagation());
    form.addEventListener("keyup", (e) => e.stopPropagation());
    if (localStorage.getItem(UNSENT_KEY)) form.hidden = false;
    showBoard("vga-medium-1p");
  }

  function scoresLine(text) {
    document.querySelector("#scores .line").textContent = text;
  }

  // A request to the server: its answer, or null when there is none.
  async function askScores(path, options) {
    try {
      return await fetch(scores + path, options);
    } catch (e) {
      return null;
    }
  }

  function unreachable(what) {
    const line = "cannot reach the high-score server " + scores + what;
    console.warn("vexaron: " + line);
    scoresLine(line);
  }

  async function showBoard(board) {
    const answer = await askScores("/api/boards/" + board + "?limit=" + BOARD_SHOWN);
    if (!answer) return unreachable("");
    const body = await answer.json().catch(() => ({}));
    if (!answer.ok || !Array.isArray(body.entries))
      return scoresLine("the board " + board + ": " + (body.error || "HTTP " + answer.status));
    document.querySelector("#scores .board").textContent = board;
    const rows = document.querySelector("#scores tbody");
    rows.replaceChildren();
    for (const entry of body.entries) {
      const row = rows.insertRow();
      for (const cell of [entry.rank, entry.name, entry.score]) row.insertCell().textContent = cell;
      const watch = document.createElement("button");
      watch.type = "button";
      watch.textContent = "Watch";
      watch.dataset.id = entry.id;
      watch.addEventListener("click", () => watchEntry(entry.id));
      row.insertCell().append(watch);
    }
    if (!body.entries.length) rows.insertRow().insertCell().textContent = "No entries yet";
  }

  // The game just played waits to be sent, kept in the browser until it is.
  function gameToSubmit(replay) {
    try {
      localStorage.setItem(UNSENT_KEY, replay);
    } catch (e) {
      console.warn("vexaron: the game cannot be kept for the high-score server: " + e.message);
    }
    pendingGame = replay;
    document.querySelector("#scores form").hidden = false;
    scoresLine("Game over: Submit sends it to the high scores");
  }

  async function submitGame(name) {
    const replay = pendingGame || localStorage.getItem(UNSENT_KEY);
    if (!replay || !name) return;
    localStorage.setItem(NAME_KEY, name);
    const answer = await askScores("/api/replays?name=" + encodeURIComponent(name),
                                   { method: "POST", body: replay,
                                     headers: { "Content-Type": "text/plain" } });
    if (!answer) return unreachable("; the game is kept to be sent later");
    const body = await answer.json().catch(() => ({}));
    if (body.id && body.rank) {
      pendingGame = null;
      localStorage.removeItem(UNSENT_KEY);
      document.querySelector("#scores form").hidden = true;
      scoresLine((answer.ok ? "Accepted" : "Already listed") + ": place " + body.rank + " on " +
                 body.board);
      return showBoard(body.board);
    }
    scoresLine("Refused: " + (body.error || "HTTP " + answer.status));
  }

  // An entry's replay, in the page's replay player; the player's game comes back after.
  async function watchEntry(id) {
    const answer = await askScores("/api/replays/" + encodeURIComponent(id));
    if (!answer) return unreachable("");
    if (!answer.ok) return scoresLine("entry " + id + ": HTTP " + answer.status);
    const replay = await answer.text();
    scoresLine("Watching entry " + id);
    watchReplay(replay, "entry " + id).then(() => scoresLine(""));
  }

  setUpScores();
  return { gameToSubmit };
};
