// The page around the game: it sizes the screen, keeps the keyboard's focus
// on the game, shows what happened when the program ends, and starts it
// again. The program itself (vindkampen.js) draws, takes keys and keeps the
// hiscore file.
"use strict";

(() => {
  const screen = document.getElementById("screen");
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  const ended = document.getElementById("ended");
  const endedText = document.getElementById("ended-text");
  const again = document.getElementById("again");
  const notice = document.getElementById("notice");
  const keys = document.getElementById("keys");

  const main = document.querySelector("main");

  // The largest 4:3 size that fits above the lines below it, as the desktop
  // window scales: from twice 640 x 480 device pixels on a whole multiple,
  // so every pixel of the game is the same size; below that as large as
  // fits. Centred, on whole device pixels, and the page no taller than the
  // window.
  function fit() {
    if (document.fullscreenElement) return;
    const ratio = window.devicePixelRatio || 1;
    const page = document.documentElement;
    // What goes under the screen, with the 12 px gaps around each part.
    const below = 12 + ended.offsetHeight + 12 + (notice.hidden ? 0 : notice.offsetHeight + 12) +
                  keys.offsetHeight + 12;
    const roomW = Math.max(160, page.clientWidth - 24) * ratio;
    const roomH = Math.max(120, page.clientHeight - below - 12) * ratio;
    const widest = Math.min(roomW, roomH * 4 / 3);
    const whole = Math.floor(widest / 640);
    // Device pixels, a multiple of 4 wide so the height is whole too.
    const w = whole >= 2 ? whole * 640 : Math.floor(widest / 4) * 4;
    const h = w * 3 / 4;
    const left = Math.max(0, Math.floor((page.clientWidth * ratio - w) / 2));
    const top = Math.max(12 * ratio, Math.floor((page.clientHeight * ratio - h - below * ratio) / 2));
    screen.style.width = `${w / ratio}px`;
    screen.style.height = `${h / ratio}px`;
    screen.style.marginLeft = `${left / ratio}px`;
    main.style.paddingTop = `${top / ratio}px`;
  }
  window.addEventListener("resize", fit);

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (screen.requestFullscreen) screen.requestFullscreen().catch(() => {});
  }
  document.addEventListener("fullscreenchange", () => { fit(); canvas.focus(); });

  // Keys go to the game wherever the focus is (the program listens on the
  // window); a click anywhere gives the game the focus back.
  document.addEventListener("mousedown", (e) => {
    if (e.target !== again) { e.preventDefault(); canvas.focus(); }
  });

  function restart() { window.location.reload(); }
  again.addEventListener("click", restart);

  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.warn(text);
      if (/keeps no files/.test(text)) {
        notice.textContent = "This browser keeps no files for this page: the hiscore lasts until the page is closed.";
        notice.hidden = false;
        fit();
      }
    },
    vkToggleFullscreen: toggleFullscreen,
    // The program has started drawing: the loading text goes.
    vkFirstFrame: () => { status.textContent = ""; },
    // The last picture stays on the screen; below it, a way to start again.
    vkEnded: (code, message) => {
      document.body.dataset.ended = String(code);
      endedText.textContent = message ? `The program stopped: ${message}.` : "The program has ended.";
      ended.classList.remove("waiting");
      // Only a fresh Enter starts again, not the key that ended the program
      // (whose handling may still be going on).
      const endedAt = performance.now();
      window.addEventListener("keydown", (e) => {
        if (e.key === "Enter" && !e.altKey && !e.repeat && e.timeStamp > endedAt) { e.preventDefault(); restart(); }
      });
    },
    onAbort: (what) => {
      status.textContent = `The game stopped with an error: ${what}`;
      document.body.dataset.ended = "abort";
    },
  };

  function start() {
    const program = document.createElement("script");
    program.src = "vindkampen.js";
    document.body.appendChild(program);
  }

  fit();
  canvas.focus();
  // One game per browser at a time: two would each hold their own copy of
  // the hiscore file, and the last to save would undo the other's hiscore.
  // The page holds the lock until it goes; a second one waits for it.
  if (navigator.locks) {
    const forever = () => new Promise(() => {});
    navigator.locks.request("vindkampen", { ifAvailable: true }, (lock) => {
      if (lock) {
        start();
        return forever();
      }
      status.textContent = "The game is open in another tab or window of this browser; it starts here when that one closes.";
      navigator.locks.request("vindkampen", () => {
        status.textContent = "Loading the game…";
        start();
        return forever();
      });
      return undefined;
    });
  } else {
    start();
  }
})();
