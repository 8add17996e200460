// Games shared and watched in one browser engine (flow.mjs, engines/):
//   - a game played in the page and quit: the page then offers "Share this
//     game", says what the link holds, and gives the same replay as a file;
//     the replay plays back headless with every checkpoint matched, and the
//     page's last picture is the headless playback's. The link opened
//     beside the page that played (which holds the lock of one game per
//     browser) is watched at once, to "Play yourself", and the kept hiscore
//     file stays as it was;
//   - a whole game recorded headless (game_pictures record), its name
//     "Rör Ek", opened as a link: its first question after the play is the
//     headless playback's picture; Space pauses and goes on, + speeds it
//     up, Home starts it again; it ends on the headless playback's last
//     picture with "Play yourself", which leads to the page without the
//     replay, and nothing is kept in the browser;
//   - each replay of the suite's set (tests/replays/, recorded headless)
//     watched from a link to its end: no checkpoint parts, and the last
//     picture is the headless playback's;
//   - Esc ends a watched game at once; a replay file dropped on the page is
//     watched, a file that is no replay is refused, and a link cut short
//     says so and shows no game;
//   - the replay's words follow the language chosen in the page, to Swedish
//     and back, without a reload: the share section and the copy button's
//     answer after a game, the watch's title and controls (paused, as fast
//     as it goes, ended), the notice of a replay that stops matching, and
//     the refusal of a link cut short and of a newer version's replay.
// Any error in a page or Content Security Policy violation fails it.
//
//   node replay_test.mjs [--engine chromium|firefox|webkit] [--prefix /PATH/] SITE-DIRECTORY PATH/TO/game_pictures
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { deflateRawSync, inflateRawSync } from "node:zlib";

import {
  closeContext, endRun, keptFile, openPage, parsePpm, playAShortGame, shown, sleep, startRun, untilReading, waitFor,
  whole,
} from "./flow.mjs";

const run = await startRun("replay test");
const { engine, note, fail } = run;
const site = await engine.serve(run.site, run.prefix);
const address = site.address;

// The replay's bytes in a link to the page, as the page makes it: "#r=", a
// marker ("d" raw deflate, "p" as it is), base64url.
function replayOf(link) {
  const body = link.slice(link.indexOf("#r=") + 3);
  const bytes = Buffer.from(body.slice(1), "base64url");
  if (body[0] === "d") return inflateRawSync(bytes);
  if (body[0] === "p") return bytes;
  throw new Error(`the link's replay has no known marker: ${body.slice(0, 20)}`);
}

// The headless playback of a replay: its pictures, the checkpoints' verdict,
// the count and the name.
function playedHeadless(bytes, name) {
  const file = join(run.work, `${name}.vkr`);
  const dir = join(run.work, name);
  writeFileSync(file, bytes);
  mkdirSync(dir, { recursive: true });
  let out;
  try {
    out = execFileSync(run.gamePictures, ["replay", file, dir], { encoding: "utf8" });
  } catch (e) {
    fail(`the ${name} replay does not play back headless: ${e.stdout || ""}${e.stderr || e.message}`);
    return null;
  }
  const [verdict, count, player] = out.split("\n");
  return {
    verdict, count: +count, name: player,
    question: existsSync(join(dir, "question.ppm")) ? parsePpm(readFileSync(join(dir, "question.ppm"))) : null,
    last: parsePpm(readFileSync(join(dir, "last.ppm"))),
  };
}

const text = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  return e && e.getClientRects().length > 0 ? e.textContent : null;
}, selector);
const failure = (page) => text(page, "#failure");
// The text screen, where a program's last words stay.
const textScreen = { x: 0, y: 0, w: 640, h: 400 };

// ---- The replay's words in the page's language ----------------------------

// The replay's words as a player reads them, in English and in Swedish:
// each [what it is, where it shows (a selector, and the attribute, or null
// for the text), English, Swedish].
const inEnglishAndSwedish = {
  share: [
    ["the share section's title", "#share strong", null, "Share this game", "Dela den här omgången"],
    ["the link's name", "#share-link", "aria-label", "Share this game", "Dela den här omgången"],
    ["the file's link", "#share-file", null, "Download the replay file", "Ladda ned reprisfilen"],
    ["the button for a replay file", "#open-replay", null, "Watch a replay file…", "Titta på en reprisfil…"],
  ],
  // The copy button, where the browser offers no sharing of its own, and
  // the share button where it does.
  copy: [["the copy button", "#share button", null, "Copy the link", "Kopiera länken"]],
  shareButton: [["the share button", "#share button", null, "Share…", "Dela…"]],
  // What the copy button says once pressed.
  copied: [["the copy's answer", "#share p[role=status]", null, "The link is copied.", "Länken är kopierad."]],
  notCopied: [["the copy's answer", "#share p[role=status]", null, "Select the link above and copy it.",
               "Markera länken ovanför och kopiera den."]],
  holds: (n) => [["what the link holds", "#share p", null,
                  `This link holds a game without a name: ${n} ${n === 1 ? "plane" : "planes"} shot down.`,
                  `Länken innehåller en omgång utan namn: ${n} flygplan nedskjutna.`]],
  watching: (name, n) => [
    ["the watching title", "#watch-title", null, `Watching the game of ${name}: ${n} ${n === 1 ? "plane" : "planes"} shot down.`,
     `Du tittar på omgången som ${name} spelade: ${n} flygplan nedskjutna.`],
    ["the button for a replay file", "#open-replay", null, "Watch a replay file…", "Titta på en reprisfil…"],
    ["the slower button", "#watch div button:nth-child(2)", null, "Slower", "Långsammare"],
    ["the faster button", "#watch div button:nth-child(3)", null, "Faster", "Snabbare"],
    ["the from-the-start button", "#watch div button:nth-child(4)", null, "From the start", "Från början"],
    ["the end button", "#watch div button:nth-child(5)", null, "End", "Avsluta"],
    ["the keys' hint", "#watch .hint", null, "Space pauses · ← → or − + change the speed · Home starts again · Esc ends",
     "Blanksteg pausar · ← → eller − + ändrar farten · Home börjar om · Esc avslutar"],
  ],
  playing: [
    ["the speed", "#watch-speed", null, "Speed: 1×", "Fart: 1×"],
    ["the pause button", "#watch div button:nth-child(1)", null, "Pause", "Paus"],
  ],
  paused: [
    ["the speed", "#watch-speed", null, "Speed: as fast as it goes · Pause", "Fart: så fort det går · Paus"],
    ["the pause button", "#watch div button:nth-child(1)", null, "Go on", "Fortsätt"],
  ],
  over: [
    ["the end's text", "#watch > p:last-of-type", null, "The replay has ended.",
     "Reprisen är slut."],
    ["the end's link", "#play-yourself", null, "Play yourself", "Spela själv"],
  ],
  mismatch: (clock) => [["the notice", "#notice", null, `This replay stops matching this version of the game at ${clock}.`,
                         `Reprisen slutar stämma med den här versionen av spelet vid ${clock}.`]],
  cut: [["the refusal", "#failure", null,
         "This link is not whole: a chat program may have cut it short. Ask for the link again, or for the replay file.",
         "Länken är inte hel: ett chattprogram kan ha kortat av den. Be om länken igen, eller om reprisfilen."]],
  newer: [["the refusal", "#failure", null,
           "This replay comes from a newer version of the game: update the game to watch it.",
           "Reprisen kommer från en nyare version av spelet: uppdatera spelet för att titta på den."]],
};
const languageNames = { en: "English", sv: "Swedish" };

// Each text shows in the language (and <html lang> says it) within 5 s;
// otherwise a failure that says which text stayed in which language.
async function speaks(page, where, language, texts) {
  const want = texts.map(([, selector, attribute, en, sv]) => [selector, attribute, language === "en" ? en : sv]);
  // In the page: what each text shows now (null where it is not shown), and
  // <html lang>; with `check`, whether all of it is as wanted.
  const look = ({ list, lang, check }) => {
    const has = list.map(([selector, attribute]) => {
      const e = document.querySelector(selector);
      if (!e || e.getClientRects().length === 0) return null;
      return attribute ? e.getAttribute(attribute) : e.textContent.trim();
    });
    const html = document.documentElement.lang;
    return check ? html === lang && has.every((text, i) => text === list[i][2]) : [html, has];
  };
  if (await page.until(look, { list: want, lang: language, check: true }, 5)) return true;
  const [lang, has] = await page.evaluate(look, { list: want, lang: language, check: false });
  const other = language === "en" ? "sv" : "en";
  const wrong = texts.map(([what, , , en, sv], i) => {
    const text = has[i];
    if (text === (language === "en" ? en : sv)) return null;
    if (text === (other === "en" ? en : sv)) return `${what} stayed in ${languageNames[other]}: ${JSON.stringify(text)}`;
    return `${what} reads ${JSON.stringify(text)}, not ${JSON.stringify(language === "en" ? en : sv)}`;
  }).filter(Boolean);
  if (lang !== language) wrong.unshift(`<html lang> is "${lang}"`);
  fail(`${where}, in ${languageNames[language]}: ${wrong.join("; ")}`);
  return false;
}

// The player's choice of a language: the page's own button, where it
// offers that one (it offers the other one than the page's).
const choose = (page, language) => page.evaluate((l) => {
  const button = document.getElementById("language");
  if (button.lang === l) button.click();
}, language);

// The texts in English, then in Swedish chosen in the page, then in English
// chosen again (whatever the Swedish showed, so that what follows is in
// English again): whether all three were right.
async function switched(page, where, texts) {
  const english = await speaks(page, where, "en", texts);
  await choose(page, "sv");
  const swedish = await speaks(page, `${where}, Swedish chosen in the page`, "sv", texts);
  await choose(page, "en");
  return await speaks(page, `${where}, English chosen again`, "en", texts) && english && swedish;
}

try {
  // --- A game played in the page, quit, shared, watched beside it ---
  const { context, page } = await openPage(run, address);
  await playAShortGame(run, page, 8, async () => {
    if (await text(page, "#share")) fail(`the page offers a game for sharing while it is played: ${await text(page, "#share")}`);
  });
  if (!(await page.until(() => document.body.dataset.ended !== undefined, null, 10))) fail("\"y\" did not end the program");
  const kept = await keptFile(page);

  let played = null, headless = null;
  if (!(await page.until(() => !document.getElementById("share").hidden &&
                         document.getElementById("share-link").value.includes("#r="), null, 10))) {
    fail("the page does not offer \"Share this game\" once the game has ended");
  } else {
    const offer = await text(page, "#share");
    if (offer.startsWith("Share this game")) note("the page offers \"Share this game\"");
    else fail(`the page's offer reads ${JSON.stringify(offer)}`);
    played = await page.evaluate(() => document.getElementById("share-link").value);
    if (!played.startsWith(`${address}#r=`)) fail(`the link ${played.slice(0, 80)}… is not one to the page ${address}`);
    note(`the link is ${played.length} characters, the replay ${played.includes("#r=d") ? "deflated" : "as it is"}`);
    headless = playedHeadless(replayOf(played), "played");
  }
  if (headless) {
    if (headless.verdict === "every checkpoint matched") note("the shared replay plays back headless, every checkpoint matched");
    else fail(`the shared replay played back headless: ${headless.verdict}`);
    const says = await text(page, "#share p");
    const want = `This link holds a game without a name: ${headless.count} ${headless.count === 1 ? "plane" : "planes"} shot down.`;
    if (says === want) note(`before it is shared the page says: ${says}`);
    else fail(`the page says the link holds ${JSON.stringify(says)}, not ${JSON.stringify(want)}`);
    // The file to download holds the link's replay.
    const file = await page.evaluate(() => {
      const a = document.getElementById("share-file");
      return { name: a.download, href: a.href };
    });
    file.bytes = Buffer.from(file.href.replace(/^data:application\/octet-stream;base64,/, ""), "base64");
    if (!/^vindkampen-\d{12}\.vkr$/.test(file.name)) fail(`the replay file is named ${JSON.stringify(file.name)}`);
    if (file.href.startsWith("data:application/octet-stream;base64,") && file.bytes.equals(replayOf(played))) {
      note(`the replay file (${file.name}, ${file.bytes.length} bytes) holds the link's replay`);
    } else fail("the replay file to download is not the replay the link holds");
    // The last picture of the game played is the headless playback's.
    if (await waitFor(run, page, "played-last", headless.last, textScreen, [], 5, (p) => shown(p, 640, 400))) {
      note("the page's last picture is the headless playback's");
    }

    // The share section's words follow the language chosen in the page,
    // and back; so does what the copy button answers.
    const shares = await page.evaluate(() => Boolean(navigator.share));
    const shareTexts = [...inEnglishAndSwedish.share, ...inEnglishAndSwedish.holds(headless.count),
                        ...(shares ? inEnglishAndSwedish.shareButton : inEnglishAndSwedish.copy)];
    if (await switched(page, "the share section", shareTexts)) {
      note("the share section's words follow the language chosen in the page, and back");
    }
    if (shares) {
      engine.skip("the copy button's answer in both languages", "the browser offers its own sharing, which the button opens");
    } else {
      await page.evaluate(() => document.querySelector("#share button").click());
      if (await page.until(() => document.querySelector("#share p[role=status]").textContent !== "", null, 5)) {
        const answer = await text(page, "#share p[role=status]");
        const said = answer === "The link is copied." ? inEnglishAndSwedish.copied : inEnglishAndSwedish.notCopied;
        if (await switched(page, "the copy button's answer", [...inEnglishAndSwedish.copy, ...said])) {
          note(`the copy button's answer follows the language too: ${answer}`);
        }
      } else fail("the copy button said nothing when pressed");
    }

    const watcher = await context.newPage();
    await watcher.goto(played);
    if (await watcher.until(() => /a game without a name/.test(document.getElementById("watch-title")?.textContent),
                            null, 20)) {
      note(`the link plays beside the page that holds the lock: ${await text(watcher, "#watch-title")}`);
    } else fail(`the link does not play beside the page that played: ${await text(watcher, "#status")}`);
    for (let i = 0; i < 4; i++) await watcher.press("+");
    if (!(await watcher.until(() => document.body.dataset.ended === "watched", null, 60))) {
      fail("the game watched beside the page that played did not end within a minute as fast as it goes");
    }
    await waitFor(run, watcher, "watched-beside-last", headless.last, textScreen, [], 5, (p) => shown(p, 640, 400));
    if ((await text(watcher, "#play-yourself")) !== "Play yourself") fail("the watched game's end offers no \"Play yourself\"");
    const locks = await watcher.evaluate(async () =>
      navigator.locks ? (await navigator.locks.query()).held.filter((l) => l.name === "vindkampen").length : 1);
    if (locks !== 1) fail(`the browser holds the game's lock ${locks} times: watching took it`);
    const after = await keptFile(page);
    if (after === kept) note(`watching left the kept hiscore file as it was: ${JSON.stringify(kept)}`);
    else fail(`after watching, the kept hiscore file is ${JSON.stringify(after)}, not ${JSON.stringify(kept)}`);
    await closeContext(run, context, [page, watcher]);
  } else {
    await closeContext(run, context, [page]);
  }

  // --- A whole game recorded headless, watched from a link ---
  const recorded = join(run.work, "recorded.vkr");
  writeFileSync(join(run.work, "recorded.hi"), "-1 \r\n\r\n", "latin1");
  execFileSync(run.gamePictures, ["record", join(run.work, "recorded.hi"), recorded], { stdio: "inherit" });
  const bytes = readFileSync(recorded);
  const game = playedHeadless(bytes, "recorded");
  const link = `${address}#r=d${deflateRawSync(bytes).toString("base64url")}`;
  note(`a whole game of ${game.count} planes: ${bytes.length} bytes, a link of ${link.length} characters`);
  {
    const { context: watching, page: watcher } = await openPage(run, link);
    // The watcher pauses the moment the game's play is over and it asks its
    // first question, as the quickest of hands would.
    await watcher.evaluate(() => {
      let play = false;
      const look = setInterval(() => {
        const reading = window.Module?.vk?.reading;
        if (reading === "polling") play = true;
        if (play && reading === "line") {
          window.dispatchEvent(new KeyboardEvent("keydown", { key: " ", code: "Space" }));
          clearInterval(look);
        }
      }, 2);
    });
    const want = `Watching the game of Rör Ek: ${game.count} planes shot down.`;
    if (await watcher.until((w) => document.getElementById("watch-title")?.textContent === w, want, 20)) note(want);
    else fail(`the watched game's title reads ${JSON.stringify(await text(watcher, "#watch-title"))}, not ${JSON.stringify(want)}`);
    // Four times as fast: a minute's game in a quarter of one.
    await watcher.press("+");
    await watcher.press("+");
    if ((await text(watcher, "#watch-speed")) !== "Speed: 4×") fail(`after + + the page says ${await text(watcher, "#watch-speed")}`);
    if (await waitFor(run, watcher, "watched-question", game.question, whole, [], 60)) {
      note("the watched game's first question after its play is the headless picture");
    }
    if (!/Pause/.test(await text(watcher, "#watch-speed"))) fail("a paused watch does not say so");
    // Space goes on, and pauses again; nothing moves meanwhile.
    await watcher.press("Space");
    if (!(await watcher.until(() => !/Pause/.test(document.getElementById("watch-speed").textContent), null, 5))) {
      fail("Space did not end the pause");
    }
    await watcher.press("Space");
    await sleep(300);
    const paused = await shown(watcher, 640, 480).catch(() => null);
    await sleep(1000);
    const later = await shown(watcher, 640, 480).catch(() => null);
    if (!paused || !later || !paused.rgb.equals(later.rgb)) fail("the screen changed while the watch was paused");
    else note("Space pauses the watched game, and goes on");
    // Home: from the start, the game played again (the replay holds one).
    await watcher.press("Home");
    if (await untilReading(watcher, "polling", 20)) note("Home starts the watched game again");
    else fail("Home did not start the watched game again");
    // The speed set while paused (as fast as it goes, the game would be
    // over before the page could be read), then on.
    await watcher.press("Space");
    for (let i = 0; i < 4; i++) await watcher.press("+");
    const fastest = await text(watcher, "#watch-speed");
    if (fastest === "Speed: as fast as it goes · Pause") note("+ goes up to as fast as it goes, and no further");
    else fail(`paused, after four more + the page says ${fastest}`);
    await watcher.press("Space");
    if (!(await watcher.until(() => document.body.dataset.ended === "watched", null, 60))) {
      fail("the watched game did not end within a minute as fast as it goes");
    }
    await waitFor(run, watcher, "watched-last", game.last, textScreen, [], 5, (p) => shown(p, 640, 400));
    const notice = await text(watcher, "#notice");
    if (notice) fail(`the page says of a replay played by the same program: ${notice}`);
    const play = await watcher.evaluate(() => {
      const a = document.getElementById("play-yourself");
      return a && a.getClientRects().length > 0 ? { text: a.textContent, href: a.href } : null;
    });
    if (!play) fail("the watched game's end offers no \"Play yourself\"");
    else if (play.text !== "Play yourself") fail(`the watched game's end offers ${JSON.stringify(play.text)}`);
    else if (play.href !== address) fail(`"Play yourself" leads to ${play.href}, not the page ${address}`);
    else note("the watched game ends on the headless picture, with \"Play yourself\" to the page");
    const file = await keptFile(watcher);
    if (file !== null) fail(`a browser that only watched keeps a hiscore file: ${JSON.stringify(file)}`);
    await closeContext(run, watching, [watcher]);
  }

  // --- Watching in the language chosen in the page, switched and back ---
  {
    const { context: speaking, page: watcher } = await openPage(run, link);
    const titled = await watcher.until(() => /Rör Ek/.test(document.getElementById("watch-title")?.textContent), null, 20);
    if (!titled) fail(`the watched game's title reads ${JSON.stringify(await text(watcher, "#watch-title"))}`);
    const watching = inEnglishAndSwedish.watching("Rör Ek", game.count);
    const { playing, paused, over } = inEnglishAndSwedish;
    // In English, then Swedish chosen; in Swedish paused and as fast as it
    // goes (Space, four +), the speed's text said anew in Swedish; then
    // English chosen again.
    let controlsFollow = false;
    if (titled) {
      const english = await speaks(watcher, "watching a shared link", "en", [...watching, ...playing]);
      await choose(watcher, "sv");
      const swedish = await speaks(watcher, "watching a shared link, Swedish chosen in the page", "sv",
                                   [...watching, ...playing]);
      await watcher.press("Space");
      for (let i = 0; i < 4; i++) await watcher.press("+");
      const pausedSwedish = await speaks(watcher, "watching in Swedish, paused as fast as it goes", "sv",
                                         [...watching, ...paused]);
      await choose(watcher, "en");
      const pausedEnglish = await speaks(watcher, "watching, paused as fast as it goes, English chosen again", "en",
                                         [...watching, ...paused]);
      controlsFollow = english && swedish && pausedSwedish && pausedEnglish;
    }
    if (controlsFollow) note("the watch's title and controls follow the language chosen in the page, and back");
    // Its end: "The replay has ended." and "Play yourself", both ways.
    await watcher.press("Space");
    await watcher.press("Escape");
    if (!(await watcher.until(() => document.body.dataset.ended === "watched", null, 20))) {
      fail("Esc did not end the watched game");
    } else if (await switched(watcher, "a watched game that ended", [...watching.slice(0, 1), ...over])) {
      note("the watched game's end follows the language chosen in the page, and back");
    }
    await closeContext(run, speaking, [watcher]);
  }

  // --- A replay that stops matching, and refusals, in both languages ------
  // The window tests' recordings (replay_recordings, built beside
  // game_pictures): a whole game of "åäö Lind", the same with one
  // checkpoint changed, and the same marked as a newer format.
  {
    const recordings = join(run.work, "recordings");
    const made = execFileSync(join(dirname(run.gamePictures), "replay_recordings"), [recordings], { encoding: "utf8" });
    const full = Number(/^full (\d+)$/m.exec(made)?.[1]);
    const linkOf = (file) => `${address}#r=d${deflateRawSync(readFileSync(join(recordings, file))).toString("base64url")}`;

    const { context: parting, page: watcher } = await openPage(run, linkOf("mismatch.vkr"));
    for (let i = 0; i < 4; i++) await watcher.press("+");
    if (await watcher.until(() => !document.getElementById("notice").hidden, null, 60)) {
      const said = await text(watcher, "#notice");
      const clock = /at (\d\d:\d\d:\d\d)\.$/.exec(said)?.[1];
      if (!clock) fail(`a replay that stops matching: the notice reads ${JSON.stringify(said)}`);
      else if (await switched(watcher, "a replay that stops matching",
                              [...inEnglishAndSwedish.mismatch(clock), inEnglishAndSwedish.watching("åäö Lind", full)[0]])) {
        note(`the notice of a replay that stops matching at ${clock} follows the language chosen, and back`);
      }
    } else fail("a replay with a checkpoint changed: the page says nothing of it within a minute");
    await closeContext(run, parting, [watcher]);

    const start = link.indexOf("#r=") + 3;
    const third = link.slice(0, start + Math.floor((link.length - start) / 3));
    for (const [how, refused, texts] of [["a link cut short", third, inEnglishAndSwedish.cut],
                                         ["a replay of a newer version", linkOf("newer.vkr"), inEnglishAndSwedish.newer]]) {
      const { context: refusing, page: refusal } = await openPage(run, refused, { starts: false });
      if (!(await refusal.until(() => document.getElementById("failure").textContent !== "", null, 20))) {
        fail(`${how}: the page says nothing within 20 s`);
      } else if (await switched(refusal, how, texts)) {
        note(`${how}: the refusal follows the language chosen in the page, and back`);
      }
      await closeContext(run, refusing, [refusal]);
    }
  }

  // --- One replay, every host: the suite's replay set from links ---------
  // Each replay recorded headless (tests/replays/) watched from a link as
  // fast as it goes: the page's own playback compares every checkpoint
  // (the game's state and the whole picture) and says where one parts; none
  // may, and the last picture is the headless playback's.
  const setDir = new URL("../replays/", import.meta.url);
  for (const file of readdirSync(setDir).filter((f) => f.endsWith(".vkr")).sort()) {
    const name = file.slice(0, -4);
    const setBytes = readFileSync(new URL(file, setDir));
    const headless = playedHeadless(setBytes, `set-${name}`);
    if (!headless) continue;
    const setLink = `${address}#r=d${deflateRawSync(setBytes).toString("base64url")}`;
    const { context: setContext, page: setPage } = await openPage(run, setLink);
    for (let i = 0; i < 4; i++) await setPage.press("+");
    if (!(await setPage.until(() => document.body.dataset.ended === "watched", null, 90))) {
      fail(`the set's ${name}: the watched game did not end within 90 s as fast as it goes`);
    } else {
      const said = await text(setPage, "#notice");
      if (said) fail(`the set's ${name} plays otherwise in this browser: the page says ${JSON.stringify(said)}`);
      else if (await waitFor(run, setPage, `set-${name}-last`, headless.last, textScreen, [], 5, (p) => shown(p, 640, 400))) {
        note(`the set's ${name}: every checkpoint matched, and the last picture is the headless one`);
      }
    }
    await closeContext(run, setContext, [setPage]);
  }

  // --- Esc, a dropped file, a file that is no replay, a link cut short ---
  {
    const { context: other, page: second } = await openPage(run, link);
    await second.until(() => /Rör Ek/.test(document.getElementById("watch-title")?.textContent), null, 20);
    await second.press("Escape");
    // At its own speed the game would take a minute.
    if (await second.until(() => document.body.dataset.ended === "watched", null, 5)) note("Esc ends a watched game at once");
    else fail("Esc did not end the watched game");

    // Dropped on the page: the replay file, then a file that is no replay.
    const drop = (page, data, name) => page.evaluate(([d, n]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(d)], n));
      document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [[...data], name]);
    await drop(second, bytes, "game.vkr");
    if (await second.until(() => /Rör Ek/.test(document.getElementById("watch-title")?.textContent) &&
                           window.Module?.vk?.stats.frames > 0 && document.body.dataset.ended === undefined, null, 20)) {
      note("a replay file dropped on the page is watched");
    } else fail("a replay file dropped on the page was not watched");
    await drop(second, Buffer.from("P6\n640 480\n255\nnot a replay at all"), "picture.vkr");
    if (await second.until(() => document.getElementById("failure").textContent ===
                           "This file is not a replay of VINDKAMPEN.", null, 20)) {
      note("a dropped file that is no replay is refused: This file is not a replay of VINDKAMPEN.");
    } else fail(`a dropped file that is no replay: the page says ${JSON.stringify(await failure(second))}`);
    await closeContext(run, other, [second]);

    // A chat program cut the link short: at a third, and by its last five
    // characters.
    const start = link.indexOf("#r=") + 3;
    for (const [how, cut] of [["at a third", link.slice(0, start + Math.floor((link.length - start) / 3))],
                              ["by its last five characters", link.slice(0, -5)]]) {
      const { context: cutContext, page: cutPage } = await openPage(run, cut, { starts: false });
      const said = "This link is not whole: a chat program may have cut it short. Ask for the link again, or for the replay file.";
      if (await cutPage.until((s) => document.getElementById("failure").textContent === s, said, 20)) {
        await sleep(500);
        const nothing = await cutPage.evaluate(() => document.getElementById("watch") === null &&
          window.Module?.vk === undefined && document.getElementById("status").textContent === "");
        if (nothing) note(`a link cut short ${how} says so, and nothing else`);
        else fail(`a link cut short ${how} says so, but the page shows more: a game, a watch or a loading text`);
      } else fail(`a link cut short ${how}: the page says ${JSON.stringify(await failure(cutPage))}`);
      await closeContext(run, cutContext, [cutPage]);
    }
  }
} catch (e) {
  fail(e.stack || String(e));
} finally {
  await site.stop();
}
await endRun(run, "replay test");
