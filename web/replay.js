// Replays in the page. After a game it offers the game as a link (the
// replay in the address's fragment: #r= and a marker, "d" for raw deflate
// or "p" for the bytes as they are, then base64url) and as a file; a page
// opened with such a link, or given a replay file, shows that game with
// its own controls instead of a game of its own. Watching takes no part in
// the one-game-per-browser rule and leaves the hiscore alone: the program
// mounts no files then. page.js calls begin() when it would start. Its
// words are entries of the page's table (words.js), shown in the language
// the player chose and said again when the player changes it.
"use strict";

window.vkReplay = (() => {
  // The replays' words, in English and Swedish; "{game}" is the game of a
  // name (the one typed at the end of the game) or one without a name, and
  // "{planes}" the count in words: both said again in the other language
  // when the player changes it (tell below).
  const words = window.vkWords;
  words.add({
    replayShare: { en: "Share this game", sv: "Dela den här omgången" },
    replayHolds: { en: "This link holds {game}: {planes} shot down.", sv: "Länken innehåller {game}: {planes} nedskjutna." },
    replayGameOf: { en: "the game of {name}", sv: "omgången som {name} spelade" },
    replayNoName: { en: "a game without a name", sv: "en omgång utan namn" },
    replayShareButton: { en: "Share…", sv: "Dela…" },
    replayCopy: { en: "Copy the link", sv: "Kopiera länken" },
    replayCopied: { en: "The link is copied.", sv: "Länken är kopierad." },
    replayCopyFailed: { en: "Select the link above and copy it.", sv: "Markera länken ovanför och kopiera den." },
    replayDownload: { en: "Download the replay file", sv: "Ladda ned reprisfilen" },
    replayOpen: { en: "Watch a replay file…", sv: "Titta på en reprisfil…" },
    replayWatching: { en: "Watching {game}: {planes} shot down.", sv: "Du tittar på {game}: {planes} nedskjutna." },
    replaySpeed: { en: "Speed: {speed}", sv: "Fart: {speed}" },
    replaySpeedPaused: { en: "Speed: {speed} · Pause", sv: "Fart: {speed} · Paus" },
    replayFastest: { en: "as fast as it goes", sv: "så fort det går" },
    replayPause: { en: "Pause", sv: "Paus" },
    replayGoOn: { en: "Go on", sv: "Fortsätt" },
    replaySlower: { en: "Slower", sv: "Långsammare" },
    replayFaster: { en: "Faster", sv: "Snabbare" },
    replayRestart: { en: "From the start", sv: "Från början" },
    replayEnd: { en: "End", sv: "Avsluta" },
    replayKeys: { en: "Space pauses · ← → or − + change the speed · Home starts again · Esc ends",
                  sv: "Blanksteg pausar · ← → eller − + ändrar farten · Home börjar om · Esc avslutar" },
    replayOver: { en: "The replay has ended.", sv: "Reprisen är slut." },
    replayPlay: { en: "Play yourself", sv: "Spela själv" },
    replayCut: { en: "This link is not whole: a chat program may have cut it short. Ask for the link again, or for " +
                     "the replay file.",
                 sv: "Länken är inte hel: ett chattprogram kan ha kortat av den. Be om länken igen, eller om " +
                     "reprisfilen." },
    // Why a file cannot be watched, by the program's reason (refusals
    // below): not a replay, a newer format, damaged, cut short, too large.
    replayNotOne: { en: "This file is not a replay of VINDKAMPEN.", sv: "Filen är inte en repris av VINDKAMPEN." },
    replayNewer: { en: "This replay comes from a newer version of the game: update the game to watch it.",
                   sv: "Reprisen kommer från en nyare version av spelet: uppdatera spelet för att titta på den." },
    replayDamaged: { en: "This replay file is damaged.", sv: "Reprisfilen är skadad." },
    replayShort: { en: "This replay file is cut short.", sv: "Reprisfilen är avkortad." },
    replayLarge: { en: "This file is too large to be a replay.", sv: "Filen är för stor för att vara en repris." },
    replayMismatch: { en: "This replay stops matching this version of the game at {clock}.",
                      sv: "Reprisen slutar stämma med den här versionen av spelet vid {clock}." },
  });
  const refusals = ["replayNotOne", "replayNewer", "replayDamaged", "replayShort", "replayLarge"];
  const { say, show } = words;
  // An aria-label: the page says it again when the language changes.
  const label = (e, word) => {
    e.dataset.wordsLabel = word;
    e.setAttribute("aria-label", say(word));
  };
  const game = (name, count) => () => ({
    game: name ? say("replayGameOf", { name }) : say("replayNoName"),
    planes: say(count === 1 ? "planeOne" : "planeMany", { n: count }),
  });
  const $ = (id) => document.getElementById(id);
  // An element; props.words, a word it shows.
  const el = (tag, { words: word, ...props } = {}, ...children) => {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    if (word) show(e, word);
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
  const open = el("button", { type: "button", id: "open-replay", words: "replayOpen" });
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
  const shareLink = el("input", { type: "text", readOnly: true, id: "share-link" });
  label(shareLink, "replayShare");
  const shareButton = el("button", { type: "button", className: "replay-button",
                                     words: navigator.share ? "replayShareButton" : "replayCopy" });
  const shareSaid = el("p", { role: "status" });
  const shareFile = el("a", { words: "replayDownload", id: "share-file" });
  const share = el("section", { id: "share", hidden: true }, el("strong", { words: "replayShare" }), shareWhat,
                   shareLink, shareButton, " ", shareFile, shareSaid);
  shareLink.addEventListener("focus", () => shareLink.select());
  shareButton.addEventListener("click", async () => {
    show(shareSaid, null);
    if (navigator.share) {
      try { await navigator.share({ title: "VINDKAMPEN", text: shareWhat.textContent, url: shareLink.value }); } catch {}
      return;
    }
    try {
      await navigator.clipboard.writeText(shareLink.value);
      show(shareSaid, "replayCopied");
    } catch {
      shareLink.focus();
      show(shareSaid, document.execCommand?.("copy") ? "replayCopied" : "replayCopyFailed");
    }
  });
  async function recorded(bytes, name, count) {
    shareLink.value = await linkFor(bytes);
    show(shareWhat, "replayHolds", game(name, count));
    // The file as a data: address, which the page's rules let it offer.
    shareFile.href = `data:application/octet-stream;base64,${toBase64url(bytes).replace(/-/g, "+").replace(/_/g, "/")}`;
    const stamp = new Date().toISOString().slice(0, 16).replace(/\D/g, "");
    shareFile.download = `vindkampen-${stamp}.vkr`;
    show(shareSaid, null);
    share.hidden = false;
    window.dispatchEvent(new Event("resize"));
  }

  // ---- Watching ----------------------------------------------------------

  // The last speed, as fast as it goes, is said in words.
  const speeds = ["¼×", "½×", "1×", "2×", "4×", "8×", null];
  const controls = { speed: 2, paused: false, restart: false, end: false };
  let over = false;
  const title = el("p", { id: "watch-title" });
  const speedText = el("p", { id: "watch-speed", role: "status" });
  const button = (word, act) => {
    const b = el("button", { type: "button", className: "replay-button", words: word });
    b.addEventListener("click", act);
    return b;
  };
  const wake = () => { if (window.Module?.vk?.wake) queueMicrotask(Module.vk.wake); };
  const showControls = () => {
    show(speedText, controls.paused ? "replaySpeedPaused" : "replaySpeed",
         () => ({ speed: speeds[controls.speed] ?? say("replayFastest") }));
    show(pause, controls.paused ? "replayGoOn" : "replayPause");
    wake();
  };
  const togglePause = () => { controls.paused = !controls.paused; showControls(); };
  const pause = button("replayPause", togglePause);
  const speed = (by) => { controls.speed = Math.max(0, Math.min(speeds.length - 1, controls.speed + by)); showControls(); };
  const restart = () => {
    if (over) location.reload();
    controls.restart = true;
    controls.paused = false;
    showControls();
  };
  const end = () => { controls.end = true; showControls(); };
  const play = el("a", { id: "play-yourself", className: "replay-button", words: "replayPlay", hidden: true });
  const overText = el("p", { words: "replayOver", hidden: true });
  const watch = el("section", { id: "watch" }, title, speedText,
                   el("div", {}, pause, button("replaySlower", () => speed(-1)), button("replayFaster", () => speed(1)),
                      button("replayRestart", restart), button("replayEnd", end)),
                   el("p", { className: "hint", words: "replayKeys" }), overText, play);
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
    const refused = (word) => {
      watch.remove();
      hooks.failed(word);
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
        show(title, "replayWatching", game(name, count));
        showControls();
        window.dispatchEvent(new Event("resize"));
      },
      vkReplayMismatch: (clock) => {
        const notice = $("notice");
        show(notice, "replayMismatch", { clock });
        notice.hidden = false;
        window.dispatchEvent(new Event("resize"));
      },
      vkReplayRefused: (kind) => refused(fromAFile || kind === 1 || kind === 4 ? refusals[kind] || refusals[0] : "replayCut"),
      vkEnded: () => {
        over = true;
        show(speedText, null);
        overText.hidden = false;
        play.hidden = false;
        document.body.dataset.ended = "watched";
        window.dispatchEvent(new Event("resize"));
      },
    });
    fromLink(location.hash.slice(3)).then((bytes) => {
      Module.vkReplayBytes = bytes;
      hooks.start();
    }, () => refused(fromAFile ? "replayDamaged" : "replayCut"));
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
