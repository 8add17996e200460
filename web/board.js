// The hall of fame in the page: a shared board of counts, where the board
// plays each game it is sent and keeps the count it sees. A site deployed
// with a board has board.json beside the page ({"address": "https://..."});
// without it the page shows nothing of a board and asks nothing of one.
// After a game the player may send it (what goes is shown first: the name,
// the count and the game's keys, which are the replay); the board's lists
// (today, this week, all time) are shown, and each game on them is watched
// as a link to its replay would be (vkReplay.watch).
"use strict";

(() => {
  const words = window.vkWords;
  if (!words || !window.vkReplay) return;
  words.add({
    board: { en: "Hall of fame", sv: "Topplista" },
    boardToday: { en: "Today", sv: "I dag" },
    boardWeek: { en: "This week", sv: "Den här veckan" },
    boardAll: { en: "All time", sv: "Genom tiderna" },
    boardEmpty: { en: "No game is on this list yet.", sv: "Ingen omgång finns på listan än." },
    boardAway: { en: "The hall of fame could not be reached.", sv: "Topplistan gick inte att nå." },
    boardNoName: { en: "(no name)", sv: "(inget namn)" },
    boardWatch: { en: "Watch", sv: "Titta" },
    boardWatchName: { en: "Watch the game of {name}: {count}", sv: "Titta på omgången som {name} spelade: {count}" },
    boardSend: { en: "Send to the hall of fame", sv: "Skicka till topplistan" },
    boardWhat: { en: "What is sent to {board}: the name {name}, {count} shot down, and the game's keys as its " +
                     "replay ({bytes} bytes). The board plays the game again and keeps the count it sees.",
                 sv: "Det här skickas till {board}: namnet {name}, {count} nedskjutna, och omgångens tangenter som " +
                     "dess repris ({bytes} byte). Topplistan spelar omgången igen och behåller antalet den ser." },
    boardSending: { en: "Sending…", sv: "Skickar…" },
    boardKept: { en: "On the hall of fame: {name}, {count}, place {place} of all time.",
                 sv: "På topplistan: {name}, {count}, plats {place} genom tiderna." },
    boardAgain: { en: "This game was on the hall of fame already: {name}, {count}, place {place} of all time.",
                  sv: "Omgången fanns redan på topplistan: {name}, {count}, plats {place} genom tiderna." },
    // The board's refusals, by its reason.
    boardRefused: { en: "The hall of fame refused the game: {why}", sv: "Topplistan tog inte emot omgången: {why}" },
    why_not_a_replay: { en: "it is not a whole replay.", sv: "det är ingen hel repris." },
    why_too_large: { en: "the replay is too large.", sv: "reprisen är för stor." },
    why_other_version: { en: "it was played with another version of the game than the board's.",
                     sv: "den spelades med en annan version av spelet än topplistans." },
    why_more_than_one_game: { en: "it holds more than one game.", sv: "den innehåller mer än en omgång." },
    why_mismatch: { en: "played again, the game went another way.", sv: "spelad igen gick omgången på ett annat sätt." },
    why_count_mismatch: { en: "played again, the game shot another count.",
                      sv: "spelad igen sköt omgången ett annat antal." },
    why_name_mismatch: { en: "the name is not the one typed in the game.", sv: "namnet är inte det som skrevs i omgången." },
    why_bad_name: { en: "the name is longer than 10 characters or holds a control character.",
                sv: "namnet är längre än 10 tecken eller innehåller ett styrtecken." },
    why_rate_limited: { en: "too many games from this address for now; try again in a minute.",
                    sv: "för många omgångar från den här adressen just nu; försök igen om en minut." },
    why_unavailable: { en: "its database cannot be reached now; try again later.",
                   sv: "dess databas går inte att nå just nu; försök igen senare." },
    boardFailed: { en: "The game could not be sent: the hall of fame could not be reached.",
                   sv: "Omgången kunde inte skickas: topplistan gick inte att nå." },
  });
  const { say, show } = words;
  const el = (tag, props = {}, ...children) => {
    const e = Object.assign(document.createElement(tag), props);
    e.append(...children);
    return e;
  };
  const planes = (n) => say(n === 1 ? "planeOne" : "planeMany", { n });
  const nameOf = (name) => name || say("boardNoName");

  // The game that ended, kept until the board's address is known.
  let ended = null, offer = () => {};
  const recorded = window.Module?.vkGameRecorded;
  if (recorded) {
    Module.vkGameRecorded = (bytes, name, count, ...rest) => {
      recorded(bytes, name, count, ...rest);
      ended = { bytes, name, count };
      offer();
    };
  }

  fetch("board.json", { cache: "no-cache", credentials: "same-origin" })
    .then((r) => (r.ok ? r.json() : null)).then((c) => {
      const at = c && new URL(String(c.address).replace(/\/*$/, "/"));
      if (at && /^https?:$/.test(at.protocol)) open(at);
    }).catch(() => {});

  function open(at) {
    const api = (path) => new URL(path, at).href;
    const lists = [["today", "boardToday"], ["week", "boardWeek"], ["allTime", "boardAll"]];
    let which = "today", got = null, mine = "";
    const list = el("ol", { id: "board-list" });
    const said = el("p", { id: "board-said" });
    const tabs = lists.map(([key, word]) => {
      const b = el("button", { type: "button", className: "board-tab" });
      show(b, word);
      b.addEventListener("click", () => { which = key; draw(); document.getElementById("canvas").focus(); });
      return b;
    });
    const title = el("strong");
    show(title, "board");
    const section = el("section", { id: "board" }, title, el("div", {}, ...tabs), list, said);

    function draw() {
      tabs.forEach((b, i) => b.setAttribute("aria-pressed", String(lists[i][0] === which)));
      list.replaceChildren();
      if (!got) return;
      const entries = got[which] || [];
      show(said, entries.length ? null : "boardEmpty");
      for (const e of entries) {
        const watch = el("button", { type: "button", className: "board-watch" });
        show(watch, "boardWatch");
        watch.setAttribute("aria-label", say("boardWatchName", { name: nameOf(e.name), count: planes(e.count) }));
        watch.addEventListener("click", () => watchEntry(e, watch));
        const item = el("li", {}, el("span", { className: "board-name", textContent: nameOf(e.name) }),
                        el("span", { className: "board-count", textContent: String(e.count) }), watch);
        if (e.hash === mine) item.className = "mine";
        list.append(item);
      }
    }
    async function load() {
      try {
        const r = await fetch(api("api/board"));
        if (!r.ok) throw new Error(r.status);
        got = await r.json();
      } catch {
        got = null;
        list.replaceChildren();
        show(said, "boardAway");
      }
      draw();
      window.dispatchEvent(new Event("resize"));
    }
    async function watchEntry(e, button) {
      button.disabled = true;
      try {
        const r = await fetch(api(`api/replays/${e.hash}`));
        if (!r.ok) throw new Error(r.status);
        await vkReplay.watch(new Uint8Array(await r.arrayBuffer()));
      } catch {
        show(said, "boardAway");
      }
      button.disabled = false;
    }
    words.onChange(draw);

    // Sending the game that ended: first what goes, then the board's answer.
    const what = el("p", { id: "board-what" });
    const send = el("button", { type: "button", className: "replay-button", id: "board-send-button" });
    show(send, "boardSend");
    const answer = el("p", { id: "board-answer", role: "status" });
    const sending = el("section", { id: "board-send", hidden: true }, what, send, answer);
    send.addEventListener("click", async () => {
      const game = ended;
      send.disabled = true;
      show(answer, "boardSending");
      try {
        const r = await fetch(api("api/replays"), { method: "POST", body: game.bytes });
        const a = await r.json().catch(() => ({}));
        if (a.entry) {
          const e = a.entry;
          show(answer, a.new ? "boardKept" : "boardAgain", () => ({ name: nameOf(e.name), count: planes(e.count),
                                                                   place: a.place }));
          mine = e.hash;
          send.hidden = true;
          which = "today";
          await load();
        } else {
          // A reason this page has no words for is said in the board's own.
          const why = () => { try { return say(`why_${a.error}`); } catch { return a.message || `${r.status}`; } };
          show(answer, "boardRefused", () => ({ why: why() }));
        }
      } catch {
        show(answer, "boardFailed");
      }
      send.disabled = false;
      window.dispatchEvent(new Event("resize"));
    });
    offer = () => {
      if (!ended) return;
      const game = ended;
      show(what, "boardWhat", () => ({ board: at.host, name: nameOf(game.name), count: planes(game.count),
                                       bytes: game.bytes.length }));
      show(answer, null);
      send.hidden = false;
      sending.hidden = false;
      window.dispatchEvent(new Event("resize"));
    };

    const info = document.getElementById("info");
    const share = document.getElementById("share");
    if (share) share.after(sending);
    else info.prepend(sending);
    info.insertBefore(section, document.getElementById("keys"));
    offer();
    load();
  }
})();
