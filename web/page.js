// The page around the game: it places the screen, keeps the keyboard's
// focus on the game, gives a touch screen its own controls, pauses a game
// when the tab is hidden, shows what happened when the program ends or
// could not start, and starts it again. The program itself (vindkampen.js)
// draws, takes keys and keeps the hiscore file.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const screen = $("screen");
  const canvas = $("canvas");
  const status = $("status");
  const info = $("info");
  const ended = $("ended");
  const endedText = $("ended-text");
  const again = $("again");
  const failure = $("failure");
  const notice = $("notice");
  const fill = $("fill");
  const touch = $("touch");
  const move = $("move");
  const act = $("act");
  const answer = $("answer");
  const answerText = $("answer-text");
  const words = window.vkWords;
  const { say, show } = words;

  // The program's code is asked for at once, before the page knows whether
  // it may start (one game per browser): the one request for it that the
  // browser makes, whatever its preloading does.
  const wasm = fetch("vindkampen.wasm", { credentials: "same-origin" });
  wasm.catch(() => {});

  // The page's words in the player's language, and a button that offers
  // the other one in its own words.
  const language = $("language");
  const offer = () => {
    const other = words.language === "sv" ? "en" : "sv";
    language.lang = other;
    language.textContent = words.offers[other];
  };
  words.apply();
  offer();
  language.addEventListener("click", () => {
    words.choose(language.lang);
    offer();
    fit();
    // A Space for the game must not press the button again.
    canvas.focus();
  });

  // A touch screen gets buttons for the game's keys; a device without one
  // never sees them.
  const isTouch = navigator.maxTouchPoints > 0 || window.matchMedia("(any-pointer: coarse)").matches;
  document.body.classList.toggle("touch", isTouch);
  touch.hidden = !isTouch;

  // "Fill the window" is the player's choice, kept for the next visit.
  const choices = (() => { try { return window.localStorage; } catch { return null; } })();
  try { fill.checked = choices?.getItem("vindkampen-fill") === "1"; } catch {}
  fill.addEventListener("change", () => {
    try { choices?.setItem("vindkampen-fill", fill.checked ? "1" : "0"); } catch {}
    fit();
    canvas.focus();
  });

  // ---- Placing the screen ------------------------------------------------

  const margin = 8, gap = 8;
  const sideWidth = 260;      // the keys beside the screen
  const padWidth = 150;       // a touch screen's buttons beside the screen

  const px = (v) => `${v}px`;
  const place = (el, left, top, width, height) => {
    el.style.left = px(left);
    el.style.top = px(top);
    if (width !== undefined) el.style.width = px(width);
    if (height !== undefined) el.style.height = px(height);
  };

  // The screen's size in device pixels for a room of CSS pixels: the
  // largest whole multiple of 640 x 480 that fits, so that every pixel of
  // the game is the same size; where none does (or the player asked to
  // fill the window), the largest 4:3 size, 4 device pixels at a time.
  // On a screen of two or more device pixels to a CSS pixel (a phone) an
  // uneven device pixel is too small to see, and a whole multiple could
  // leave the game much smaller than the room: there it is taken only when
  // it comes close to the largest size.
  function screenSize(roomW, roomH, ratio) {
    const widest = Math.min(roomW * ratio, roomH * ratio * 4 / 3);
    const whole = Math.floor(widest / 640);
    const crisp = whole >= 1 && !fill.checked && (ratio < 2 || whole * 640 >= 0.85 * widest);
    const w = crisp ? whole * 640 : Math.max(160, Math.floor(widest / 4) * 4);
    return { w, h: w * 3 / 4 };
  }

  // Each way of laying out the page gives the screen a room; the one that
  // gives the largest screen is taken.
  function fit() {
    if (document.fullscreenElement) return;
    const across = document.documentElement.clientWidth;
    layOut();
    // What does not fit the window's height (a long notice beside a phone's
    // screen held sideways) is reached by scrolling the page: it grows to
    // hold everything. A scroll bar that comes or goes narrows or widens
    // the room, so the page is laid out again once for it.
    reach();
    if (document.documentElement.clientWidth !== across) {
      layOut();
      reach();
    }
  }
  const main = document.querySelector("main");
  function reach() {
    main.style.height = "";
    let bottom = 0;
    for (const el of [screen, info, move, act, answer]) {
      if (el.offsetParent === null) continue;
      bottom = Math.max(bottom, el.offsetTop + el.offsetHeight);
    }
    if (bottom + margin > document.documentElement.clientHeight) main.style.height = px(Math.ceil(bottom + margin));
  }
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const page = document.documentElement;
    const W = page.clientWidth, H = page.clientHeight;
    const layouts = [];
    if (!isTouch) {
      layouts.push({ name: "beside", roomW: W - 2 * margin - gap - sideWidth, roomH: H - 2 * margin });
      info.className = "";
      info.style.width = px(W - 2 * margin);
      layouts.push({ name: "below", roomW: W - 2 * margin, roomH: H - 2 * margin - gap - info.offsetHeight });
    } else if (W > H) {
      layouts.push({ name: "touch-beside", roomW: W - 2 * margin - 2 * (padWidth + gap), roomH: H - 2 * margin });
    } else {
      info.className = "";
      info.style.width = px(W - 2 * margin);
      const below = 48 + gap + 150 + gap + info.offsetHeight;
      layouts.push({ name: "touch-below", roomW: W - 2 * margin, roomH: H - 2 * margin - gap - below });
    }
    let best = null;
    for (const l of layouts) {
      l.size = screenSize(l.roomW, l.roomH, ratio);
      if (!best || l.size.w > best.size.w) best = l;
    }
    const w = best.size.w / ratio, h = best.size.h / ratio;
    // Whole device pixels for the screen's corner.
    const snap = (v) => Math.max(0, Math.floor(v * ratio)) / ratio;
    document.body.dataset.layout = best.name;
    screen.style.width = px(w);
    screen.style.height = px(h);
    if (best.name === "beside") {
      info.className = "beside";
      info.style.width = px(sideWidth);
      const left = snap((W - (w + gap + sideWidth)) / 2);
      const top = snap(Math.max(margin, (H - h) / 2));
      place(screen, left, top);
      place(info, left + w + gap, top + Math.max(0, (h - info.offsetHeight) / 2));
    } else if (best.name === "below") {
      const top = snap(Math.max(margin, (H - h - gap - info.offsetHeight) / 2));
      place(screen, snap((W - w) / 2), top);
      place(info, margin, top + h + gap);
    } else if (best.name === "touch-beside") {
      const left = snap((W - w) / 2);
      const top = snap(Math.max(margin, (H - h) / 2));
      place(screen, left, top);
      const right = left + w + gap;
      const padLeft = left - gap - padWidth;
      // The left thumb moves the gun, the right one fires.
      place(answer, padLeft, top, padWidth, 96);
      answer.style.flexDirection = "column";
      place(move, padLeft, top + h - 110, padWidth, 110);
      place(act, right, top, padWidth, Math.min(h, 240));
      info.className = "beside";
      place(info, right, top + Math.min(h, 240) + gap, padWidth);
      info.style.width = px(padWidth);
    } else {
      const top = snap(margin);
      place(screen, snap((W - w) / 2), top);
      let y = top + h + gap;
      place(answer, margin, y, W - 2 * margin, 48);
      answer.style.flexDirection = "row";
      y += 48 + gap;
      const half = (W - 2 * margin - gap) / 2;
      place(move, margin, y, half, 150);
      place(act, margin + half + gap, y, half, 150);
      y += 150 + gap;
      place(info, margin, y);
    }
  }
  window.addEventListener("resize", fit);

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (screen.requestFullscreen) screen.requestFullscreen().catch(() => {});
  }
  document.addEventListener("fullscreenchange", () => { fit(); canvas.focus(); });

  // Keys go to the game wherever the focus is (the program listens on the
  // window); a click anywhere but on the page's own controls gives the game
  // the focus back.
  document.addEventListener("mousedown", (e) => {
    if (e.target.closest("button, label, input")) return;
    e.preventDefault();
    canvas.focus();
  });

  // ---- Touch controls ----------------------------------------------------

  const press = (key, code) => { if (window.Module?.vk) Module.vk.press(key, code); };
  // A held button repeats as a held key does: after half a second, 30 a
  // second.
  for (const button of touch.querySelectorAll("button[data-key]")) {
    const key = button.dataset.key, code = button.dataset.code || key;
    let delay = 0, repeat = 0;
    const release = () => {
      clearTimeout(delay);
      clearInterval(repeat);
      button.classList.remove("down");
    };
    button.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      release();
      try { button.setPointerCapture(e.pointerId); } catch {}
      button.classList.add("down");
      press(key, code);
      delay = setTimeout(() => { repeat = setInterval(() => press(key, code), 1000 / 30); }, 500);
    });
    for (const end of ["pointerup", "pointercancel", "lostpointercapture"]) button.addEventListener(end, release);
    button.addEventListener("contextmenu", (e) => e.preventDefault());
  }
  // A tap on the screen: at a question, the device's keyboard for the
  // answer; anywhere else a Space (the title's key, fire, the end of the
  // pause).
  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType === "mouse") return;
    e.preventDefault();
    if (window.Module?.vk?.reading === "line") answerText.focus();
    else press(" ", "Space");
  });
  // The device's keyboard types into the answer field; each character goes
  // to the program's line editor as a key, and the field stays empty.
  answerText.addEventListener("input", () => {
    for (const ch of answerText.value) press(ch, "");
    answerText.value = "";
  });
  answer.addEventListener("submit", (e) => {
    e.preventDefault();
    press("Enter", "Enter");
  });
  // The field shows while the program waits for a typed line.
  function reading(how) {
    const asking = how === "line";
    answer.classList.toggle("asking", asking && isTouch);
    if (!asking && document.activeElement === answerText) canvas.focus();
    if (how === "polling" && !inGame) {
      inGame = true;
      keepStorage();
    }
  }

  // ---- A hidden tab, leaving the page ------------------------------------

  // A game in play when the tab is hidden is paused with the game's own
  // key, as the player would: the browser gives a hidden tab almost no time,
  // while the game's clock would run on. At a question, the title or the
  // pause there is nothing to stop.
  let inGame = false;
  document.addEventListener("visibilitychange", () => {
    if (document.hidden && window.Module?.vk?.reading === "polling" && !Module.vk.ended) press("p", "KeyP");
  });
  // Reloading or closing the page once a game has begun asks first.
  window.addEventListener("beforeunload", (e) => {
    if (!inGame) return;
    e.preventDefault();
    e.returnValue = "";
  });

  // ---- Keeping the hiscore ----------------------------------------------

  // A browser short of room may clear a page's files unless it promised to
  // keep them: asked once the first game begins, when the player has shown
  // the page matters (some browsers ask the player).
  //
  // A browser that keeps them only while it has room is told once, the
  // first time, in the page's own quiet words, with what the player can do;
  // later visits keep the line out of the way. A browser that keeps
  // nothing at all is told every time: there is nothing to remember it by.
  const showNotice = (word, loud) => {
    show(notice, word);
    notice.classList.toggle("plain", loud);
    notice.hidden = false;
    fit();
  };
  function keepStorage() {
    navigator.storage?.persist?.().then((kept) => {
      if (kept || !notice.hidden) return;
      const told = "vindkampen-storage-told";
      try {
        if (choices?.getItem(told) === "1") return;
        choices?.setItem(told, "1");
      } catch {}
      showNotice("roomOnly", false);
    }, () => {});
  }

  // ---- Failures ----------------------------------------------------------

  // The reason takes the loading text's place on the screen.
  function failed(reason, values) {
    show(status, null);
    show(failure, reason, values);
    failure.hidden = false;
    document.body.dataset.ended = "failed";
    inGame = false;
    fit();
  }

  // ---- What the screen says ----------------------------------------------

  // The program's text (the story, the questions and the answers typed, the
  // results, the last words) goes to a live region that a screen reader
  // reads out: the rows that changed, once the screen has settled a moment,
  // so that an answer is read when the typing stops, not at every key. The
  // frames of the panel and the boxes are left out, and so is the
  // playfield beside the panel: what is there (the plane, its bombs, the
  // shots) are pictures drawn with characters, not words.
  const said = $("said");
  let spoken = [], shown = [], settle = 0;
  const clean = (row) => row.replace(/[\u2500-\u259f\u25a0]/g, " ").replace(/\s+/g, " ").trim();
  // The play screen is the one whose first row has the panel's corners in
  // columns 22 and 55; its playfield is columns 1 to 21 of rows 1 to 21.
  const withoutPlayfield = (rows) => {
    const first = Array.from(rows[0] ?? "");
    if (first[21] !== "\u2554" || first[54] !== "\u2557") return rows;
    return rows.map((row, i) => (i < 21 ? " ".repeat(21) + Array.from(row).slice(21).join("") : row));
  };
  function speak() {
    clearTimeout(settle);
    const rows = withoutPlayfield(shown).map(clean);
    const fresh = rows.filter((row, i) => row && row !== spoken[i]);
    spoken = rows;
    if (fresh.length === 0) return;
    const line = document.createElement("p");
    line.textContent = fresh.join("\n");
    said.append(line);
    while (said.childElementCount > 40) said.firstElementChild.remove();
  }
  function screenText(text) {
    shown = text.split("\n");
    clearTimeout(settle);
    settle = setTimeout(speak, 300);
  }

  // ---- The program -------------------------------------------------------

  // After the end, only a key pressed afresh starts again: not one held
  // when the program ended, nor one typed a moment before that arrives
  // late.
  const held = new Set();
  window.addEventListener("keydown", (e) => held.add(e.code || e.key), true);
  window.addEventListener("keyup", (e) => held.delete(e.code || e.key), true);
  window.addEventListener("blur", () => held.clear());

  function restart() {
    inGame = false;
    window.location.reload();
  }
  again.addEventListener("click", restart);

  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.warn(text);
      if (/keeps no files/.test(text)) showNotice("nothingKept", true);
    },
    vkToggleFullscreen: toggleFullscreen,
    vkReading: reading,
    vkScreenText: screenText,
    // An answer handed to the program is read out at once, before whatever
    // it leads to replaces it on the screen.
    vkAnswered: speak,
    // The program has started drawing: the loading text goes.
    vkFirstFrame: () => {
      show(status, null);
      keepForOffline();
    },
    // The last picture stays on the screen; below it, a way to start again.
    vkEnded: (code, message) => {
      speak();
      inGame = false;
      reading("");
      document.body.dataset.ended = String(code);
      show(endedText, message ? "stopped" : "ended", { why: message });
      ended.classList.remove("waiting");
      const endedAt = performance.now();
      const stale = new Set(held);
      window.addEventListener("keyup", (e) => stale.delete(e.code || e.key));
      window.addEventListener("keydown", (e) => {
        if (e.key !== "Enter" || e.altKey || e.repeat || stale.has(e.code || e.key)) return;
        if (e.timeStamp < endedAt + 500) return;
        e.preventDefault();
        restart();
      });
    },
    // The program's code, fetched here so that a failure is caught and
    // told: the fetch refused, the file missing, not WebAssembly.
    instantiateWasm: (imports, done) => {
      const compile = async () => {
        const response = await wasm;
        if (!response.ok) throw new Error(say("serverSaid", { status: `${response.status} ${response.statusText}` }));
        // Compiled while it arrives where the browser can; a server that
        // sends another type gets the slower way. The bytes also go to the
        // service worker's copy of the site, which then need not fetch
        // them again.
        const copy = response.clone();
        keepCopy(response.clone());
        try {
          return (await WebAssembly.instantiateStreaming(response, imports)).instance;
        } catch {
          return (await WebAssembly.instantiate(await copy.arrayBuffer(), imports)).instance;
        }
      };
      compile().then((instance) => done(instance),
                     (e) => failed("noWasm", { why: e.message || e }));
      return {};
    },
    onAbort: (what) => {
      failed("aborted", { why: what });
    },
  };

  // After one visit the game starts without the network too (sw.js). Asked
  // for once the game runs, so that it costs the start nothing.
  function keepCopy(response) {
    if (!window.caches || !window.isSecureContext || !response.ok) return;
    caches.open("vindkampen-site").then((c) => c.put(new URL("vindkampen.wasm", location.href).href, response))
      .catch(() => {});
  }
  function keepForOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn(`no offline copy: ${e.message || e}`));
  }

  function start() {
    show(status, "loading");
    const program = document.createElement("script");
    program.src = "vindkampen.js";
    program.onerror = () => failed("noScript");
    document.body.appendChild(program);
  }

  // ---- One game per browser ------------------------------------------------

  // Two games at once would each hold their own copy of the hiscore file,
  // and the last to save would undo the other's hiscore. The page holds a
  // lock until it goes; a second one waits for it.
  function oneGame() {
    if (navigator.locks) {
      const forever = () => new Promise(() => {});
      navigator.locks.request("vindkampen", { ifAvailable: true }, (lock) => {
        if (lock) {
          start();
          return forever();
        }
        show(status, "waiting");
        navigator.locks.request("vindkampen", () => {
          start();
          return forever();
        });
        return undefined;
      });
      return;
    }
    // Without locks (a plain-http address other than this machine's), a
    // lease in localStorage that its holder keeps fresh: a tab that went
    // without giving it back (a crash) loses it within seconds. A holder
    // in a hidden tab, whose timers the browser slows, answers on a
    // BroadcastChannel that it is still there.
    let store = null;
    try { store = window.localStorage; store.getItem("vindkampen-lease"); } catch { store = null; }
    if (!store) { start(); return; }
    const key = "vindkampen-lease", lease = 4000;
    const me = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
    const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("vindkampen") : null;
    const read = () => { try { return JSON.parse(store.getItem(key)); } catch { return null; } };
    const renew = () => store.setItem(key, JSON.stringify({ id: me, until: Date.now() + lease }));
    let holding = false, claiming = false, answered = false, asked = 0;
    const hold = () => {
      holding = true;
      renew();
      setInterval(renew, 1000);
      window.addEventListener("pagehide", () => {
        if (read()?.id === me) store.removeItem(key);
        channel?.postMessage("free");
      });
      start();
    };
    const attempt = () => {
      if (holding || claiming) return;
      const now = Date.now();
      const current = read();
      if (current && current.id !== me && current.until > now) {
        show(status, "waiting");
        return;
      }
      // A lease run out: its holder may only be slowed down. Ask, and give
      // it a moment to say so.
      if (current && current.id !== me && channel && now - asked > 2000) {
        asked = now;
        answered = false;
        channel.postMessage("who");
        claiming = true;
        setTimeout(() => { claiming = false; if (!answered) claim(); else show(status, "waiting"); }, 300);
        return;
      }
      claim();
    };
    // Two tabs claiming at once: the last to write holds it.
    const claim = () => {
      claiming = true;
      renew();
      setTimeout(() => {
        claiming = false;
        if (read()?.id === me) hold();
        else attempt();
      }, 150);
    };
    channel?.addEventListener("message", (e) => {
      if (e.data === "who" && holding) { renew(); channel.postMessage("held"); }
      if (e.data === "held") answered = true;
      if (e.data === "free" && !holding) attempt();
    });
    window.addEventListener("storage", (e) => { if (e.key === key && !e.newValue && !holding) attempt(); });
    setInterval(() => { if (!holding) attempt(); }, 1000);
    attempt();
  }

  fit();
  canvas.focus();
  if (location.protocol === "file:") {
    failed("asFile");
  } else if (window.vkReplay) {
    vkReplay.begin({ start, oneGame, failed });
  } else {
    oneGame();
  }
})();
