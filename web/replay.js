// Replays in the page. After a game it offers the game as a link (the
// replay in the address's fragment: #r= and a marker, "d" for raw deflate
// or "p" for the bytes as they are, then base64url) and as a file; a page
// opened with such a link, or given a replay file, shows that game with
// its own controls instead of a game of its own. Watching takes no part in
// the one-game-per-browser rule and leaves the hiscore alone: the program
// mounts no files then. page.js calls begin() when it would start.
"use strict";

window.vkReplay = (() => {
  const all = window.vkReplayWords;
  // The page's language (its own choice, or the browser's).
  const w = (window.vkWords ? window.vkWords.language === "sv" : /^sv\b/i.test(navigator.language || "")) ? all.sv : all.en;
  const $ = (id) => document.getElementById(id);
  const el = (tag, props = {}, ...children) => {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
  };
  const fromFile = "vindkampen-replay-from-file";

  // ---- Links -------------------------------------------------------------

  const toBase64url = (bytes) => {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  };
  const fromBase64url = (text) => {
    if (!/^[\w-]*$/.test(text) || text.length % 4 === 1) throw new Error("not base64url");
    const s = atob(text.replace(/-/g, "+").replace(/_/g, "/") + "===".slice((text.length + 3) % 4));
    return Uint8Array.from(s, (c) => c.charCodeAt(0));
  };
  const through = async (bytes, Stream) =>
    new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(new Stream("deflate-raw"))).arrayBuffer());

  const page = () => location.href.replace(/#.*$/, "");
  async function linkFor(bytes) {
    let body = `p${toBase64url(bytes)}`;
    try {
      const packed = await through(bytes, CompressionStream);
      if (packed.length < bytes.length) body = `d${toBase64url(packed)}`;
    } catch {}
    return `${page()}#r=${body}`;
  }
  // The replay's bytes from the fragment after "#r="; a throw where the
  // link is not whole.
  async function fromLink(body) {
    const bytes = fromBase64url(body.slice(1));
    if (body[0] === "p") return bytes;
    if (body[0] === "d") return through(bytes, DecompressionStream);
    throw new Error("no marker");
  }

  // A file picked or dropped: watched as a link to it would be, so that
  // the address says what is watched. A file is not a link: what is wrong
  // with it is said of a file.
  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    try { sessionStorage.setItem(fromFile, "1"); } catch {}
    const hash = (await linkFor(bytes)).replace(/^[^#]*/, "");
    if (location.hash === hash) location.reload();
    else location.hash = hash;
  }
  const picker = el("input", { type: "file", accept: ".vkr", hidden: true });
  picker.addEventListener("change", () => { if (picker.files[0]) openFile(picker.files[0]); });
  const open = el("button", { type: "button", id: "open-replay", textContent: w.open });
  open.addEventListener("click", () => picker.click());
  document.addEventListener("dragover", (e) => e.preventDefault());
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    const file = e.dataTransfer?.files?.[0];
    if (file) openFile(file);
  });
  // A link opened in the tab that shows the page changes only the fragment.
  window.addEventListener("hashchange", () => { if (location.hash.startsWith("#r=")) location.reload(); });

  // ---- Sharing a game that ended ----------------------------------------

  const shareWhat = el("p");
  const shareLink = el("input", { type: "text", readOnly: true, id: "share-link", ariaLabel: w.share });
  const shareButton = el("button", { type: "button", className: "replay-button",
                                     textContent: navigator.share ? w.shareButton : w.copyButton });
  const shareSaid = el("p", { role: "status" });
  const shareFile = el("a", { textContent: w.download, id: "share-file" });
  const share = el("section", { id: "share", hidden: true }, el("strong", { textContent: w.share }), shareWhat,
                   shareLink, shareButton, " ", shareFile, shareSaid);
  shareLink.addEventListener("focus", () => shareLink.select());
  shareButton.addEventListener("click", async () => {
    shareSaid.textContent = "";
    if (navigator.share) {
      try { await navigator.share({ title: "VINDKAMPEN", text: shareWhat.textContent, url: shareLink.value }); } catch {}
      return;
    }
    try {
      await navigator.clipboard.writeText(shareLink.value);
      shareSaid.textContent = w.copied;
    } catch {
      shareLink.focus();
      shareSaid.textContent = document.execCommand?.("copy") ? w.copied : w.copyFailed;
    }
  });
  async function recorded(bytes, name, count) {
    shareLink.value = await linkFor(bytes);
    shareWhat.textContent = w.holds(name, count);
    // The file as a data: address, which the page's rules let it offer.
    shareFile.href = `data:application/octet-stream;base64,${toBase64url(bytes).replace(/-/g, "+").replace(/_/g, "/")}`;
    const stamp = new Date().toISOString().slice(0, 16).replace(/\D/g, "");
    shareFile.download = `vindkampen-${stamp}.vkr`;
    shareSaid.textContent = "";
    share.hidden = false;
    window.dispatchEvent(new Event("resize"));
  }

  // ---- Watching ----------------------------------------------------------

  const speeds = ["¼×", "½×", "1×", "2×", "4×", "8×", w.fastest];
  const controls = { speed: 2, paused: false, restart: false, end: false };
  let over = false;
  const title = el("p", { id: "watch-title" });
  const speedText = el("p", { id: "watch-speed", role: "status" });
  const button = (text, act) => {
    const b = el("button", { type: "button", className: "replay-button", textContent: text });
    b.addEventListener("click", act);
    return b;
  };
  const wake = () => { if (window.Module?.vk?.wake) queueMicrotask(Module.vk.wake); };
  const show = () => {
    speedText.textContent = `${w.speed}: ${speeds[controls.speed]}${controls.paused ? ` · ${w.pause}` : ""}`;
    pause.textContent = controls.paused ? w.goOn : w.pause;
    wake();
  };
  const togglePause = () => { controls.paused = !controls.paused; show(); };
  const pause = button(w.pause, togglePause);
  const speed = (by) => { controls.speed = Math.max(0, Math.min(speeds.length - 1, controls.speed + by)); show(); };
  const restart = () => {
    if (over) location.reload();
    controls.restart = true;
    controls.paused = false;
    show();
  };
  const end = () => { controls.end = true; show(); };
  const play = el("a", { id: "play-yourself", className: "replay-button", textContent: w.play, hidden: true });
  const overText = el("p", { textContent: w.over, hidden: true });
  const watch = el("section", { id: "watch" }, title, speedText,
                   el("div", {}, pause, button(w.slower, () => speed(-1)), button(w.faster, () => speed(1)),
                      button(w.restart, restart), button(w.end, end)),
                   el("p", { className: "hint", textContent: w.keys }), overText, play);
  const keys = {
    " ": togglePause,
    ArrowRight: () => speed(1), ArrowUp: () => speed(1), "+": () => speed(1), "=": () => speed(1),
    ArrowLeft: () => speed(-1), ArrowDown: () => speed(-1), "-": () => speed(-1),
    Home: restart, Escape: end,
  };
  function onKey(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    if (over) {
      if (e.key === "Enter") location.assign(play.href);
      else if (e.key === "Home") location.reload();
      return;
    }
    const act = keys[e.key];
    // Space on one of the page's buttons presses that button.
    if (!act || (e.key === " " && e.target.closest?.("button, a"))) return;
    e.preventDefault();
    if (!e.repeat || e.key !== " ") act();
  }

  function watching(hooks) {
    // What is wrong is said on the screen, and nothing else is shown.
    const refused = (text) => {
      watch.remove();
      // The page says its failures by their word; this one is already in
      // the player's language.
      window.vkWords?.add({ replayRefused: { en: text, sv: text } });
      hooks.failed(window.vkWords ? "replayRefused" : text);
    };
    const fromAFile = (() => {
      try {
        const was = sessionStorage.getItem(fromFile) === "1";
        sessionStorage.removeItem(fromFile);
        return was;
      } catch { return false; }
    })();
    document.body.classList.add("watching");
    $("touch").hidden = true;
    $("info").prepend(watch);
    window.addEventListener("keydown", onKey, true);
    play.href = page();
    Object.assign(window.Module, {
      vkWatch: controls,
      // Watching is no game of the player's: nothing to keep, nothing to
      // ask before the page goes.
      vkReading: () => {},
      vkWatching: (name, count) => {
        title.textContent = w.watching(name, count);
        show();
        window.dispatchEvent(new Event("resize"));
      },
      vkReplayMismatch: (clock) => {
        const notice = $("notice");
        notice.textContent = w.mismatch(clock);
        notice.hidden = false;
        window.dispatchEvent(new Event("resize"));
      },
      vkReplayRefused: (kind) => refused(fromAFile || kind === 1 || kind === 4 ? w.refused[kind] || w.refused[0] : w.cut),
      vkEnded: () => {
        over = true;
        speedText.textContent = "";
        overText.hidden = false;
        play.hidden = false;
        document.body.dataset.ended = "watched";
        window.dispatchEvent(new Event("resize"));
      },
    });
    fromLink(location.hash.slice(3)).then((bytes) => {
      Module.vkReplayBytes = bytes;
      hooks.start();
    }, () => refused(fromAFile ? w.refused[2] : w.cut));
  }

  // page.js's start: a replay in the address is watched; otherwise the
  // player's own game, recorded for sharing.
  function begin(hooks) {
    $("info").append(open, picker);
    if (location.hash.startsWith("#r=")) {
      watching(hooks);
    } else {
      $("info").prepend(share);
      window.Module.vkGameRecorded = recorded;
      hooks.oneGame();
    }
    // The page is laid out again around what came in.
    window.dispatchEvent(new Event("resize"));
  }

  // A game from elsewhere (the hall of fame) watched as its link would be.
  async function watchBytes(bytes) {
    const hash = (await linkFor(bytes)).replace(/^[^#]*/, "");
    if (location.hash === hash) location.reload();
    else location.hash = hash;
  }

  return { begin, watch: watchBytes };
})();
