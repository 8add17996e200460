// The page's own words, in English and Swedish: one table, keyed, both
// languages side by side. The game's own texts (everything on the canvas)
// are the program's and are never here.
//
// The language is the player's choice in the page (kept for the next
// visit), else the first of the browser's languages (navigator.languages)
// that the table has, else English; <html lang> follows it.
//
// To add a word: one entry below, { en: "...", sv: "..." }. Then either
//   - an element of the page shows it: data-words="key" sets its text,
//     data-words-label="key" its aria-label, data-words-placeholder="key"
//     its placeholder, data-words-title="key" its title; apply() fills every
//     such element (and is run again when the language changes), or
//   - a script shows it in an element: vkWords.show(element, "key",
//     { name: value }), where the word has "{name}" in its text; it is said
//     again in the other language when the player changes it (show(element,
//     null) empties the element); where the values are words too ("1 plane",
//     "a game without a name"), give a function that makes them, and they
//     are made again in the other language, or
//   - a script takes the text itself: vkWords.say("key", { name: value });
//     vkWords.onChange(fn) tells it when the language changes.
// A later part of the page (its own script) takes vkWords the same way, and
// adds its words with vkWords.add({ key: { en, sv }, ... }).
"use strict";

window.vkWords = (() => {
  const table = {
    // The screen and what it says.
    screen: { en: "The game's screen", sv: "Spelets skärm" },
    said: { en: "What the screen says", sv: "Vad skärmen säger" },
    loading: { en: "Loading the game…", sv: "Spelet laddas…" },
    waiting: { en: "The game is open in another tab or window of this browser; it starts here when that one closes.",
               sv: "Spelet är öppet i en annan flik eller ett annat fönster i den här webbläsaren; det startar här när det stängs." },
    // The end of the program.
    ended: { en: "The program has ended.", sv: "Programmet har avslutats." },
    stopped: { en: "The program stopped: {why}.", sv: "Programmet stannade: {why}." },
    again: { en: "Play again", sv: "Spela igen" },
    againHint: { en: "or press Enter", sv: "eller tryck Enter" },
    // The keys beside the screen.
    keys: { en: "Keys", sv: "Tangenter" },
    keySpace: { en: "Space", sv: "Mellanslag" },
    keyMove: { en: "move the gun", sv: "flytta kanonen" },
    keyFire: { en: "fire", sv: "skjut" },
    keyPause: { en: "pause; Space goes on", sv: "paus; Mellanslag fortsätter" },
    keyQuit: { en: "quit (asks first)", sv: "avsluta (frågar först)" },
    keyRestart: { en: "restart the game", sv: "börja om spelet" },
    keyAnswer: { en: "answer a question", sv: "svara på en fråga" },
    keyFull: { en: "full screen", sv: "helskärm" },
    fill: { en: "Fill the window (less sharp)", sv: "Fyll fönstret (mindre skarpt)" },
    // The touch screen's buttons: what each shows, and what a screen
    // reader names it (what it does).
    left: { en: "Move the gun left", sv: "Flytta kanonen åt vänster" },
    right: { en: "Move the gun right", sv: "Flytta kanonen åt höger" },
    fire: { en: "Fire", sv: "Skjut" },
    fireName: { en: "Fire a shot", sv: "Skjut ett skott" },
    pause: { en: "Pause", sv: "Paus" },
    pauseName: { en: "Pause the game", sv: "Pausa spelet" },
    quit: { en: "Quit", sv: "Avsluta" },
    quitName: { en: "Quit the game (asks first)", sv: "Avsluta spelet (frågar först)" },
    answer: { en: "Your answer", sv: "Ditt svar" },
    answerHint: { en: "Type the answer", sv: "Skriv svaret" },
    enterName: { en: "Enter: give the answer", sv: "Enter: lämna svaret" },
    // Keeping the hiscore.
    roomOnly: { en: "This browser keeps the hiscore as long as it has room to spare, and may clear it when it runs " +
                    "short. Installing the page (the browser's Install or Add to Home Screen) keeps its files in most " +
                    "browsers.",
                sv: "Den här webbläsaren sparar rekordet så länge den har plats över och kan radera det när platsen " +
                    "tar slut. Om du installerar sidan (webbläsarens Installera eller Lägg till på hemskärmen) sparar " +
                    "de flesta webbläsare dess filer." },
    nothingKept: { en: "This browser keeps nothing for this page: the hiscore lasts until the page is closed.",
                   sv: "Den här webbläsaren sparar ingenting åt sidan: rekordet finns bara kvar tills sidan stängs." },
    // A count of planes, in the replay player's and the hall of fame's texts.
    planeOne: { en: "1 plane", sv: "1 flygplan" },
    planeMany: { en: "{n} planes", sv: "{n} flygplan" },
    // The line under the screen.
    licence: { en: "licence", sv: "licens" },
    // Failures.
    asFile: { en: "This page was opened as a file, and a browser does not let such a page load the game. Open the " +
                  "page through a web server, for example ./play-web, and go to the address it prints.",
              sv: "Sidan öppnades som en fil, och en webbläsare låter inte en sådan sida ladda spelet. Öppna sidan " +
                  "genom en webbserver, till exempel ./play-web, och gå till adressen den skriver ut." },
    noScript: { en: "The game's program (vindkampen.js) could not be loaded: check the connection and reload the page.",
                sv: "Spelets program (vindkampen.js) kunde inte laddas: kontrollera anslutningen och ladda om sidan." },
    noWasm: { en: "The game's program (vindkampen.wasm) could not be loaded: {why}. Check the connection and reload " +
                  "the page.",
              sv: "Spelets program (vindkampen.wasm) kunde inte laddas: {why}. Kontrollera anslutningen och ladda om " +
                  "sidan." },
    serverSaid: { en: "the server answered {status}", sv: "servern svarade {status}" },
    aborted: { en: "The game stopped with an error: {why}. Reloading the page may help.",
               sv: "Spelet stannade med ett fel: {why}. Det kan hjälpa att ladda om sidan." },
  };
  const languages = ["en", "sv"];
  // The other language offered in its own words.
  const offers = { en: "In English", sv: "På svenska" };
  const kept = (() => { try { return window.localStorage; } catch { return null; } })();
  const key = "vindkampen-language";
  const fromBrowser = () => {
    for (const tag of navigator.languages?.length ? navigator.languages : [navigator.language || "en"]) {
      const primary = String(tag).toLowerCase().split("-")[0];
      if (languages.includes(primary)) return primary;
    }
    return "en";
  };
  let chosen = null;
  try { chosen = kept?.getItem(key); } catch {}
  let current = languages.includes(chosen) ? chosen : fromBrowser();
  const listeners = [];

  const say = (word, values = {}) => {
    const entry = table[word];
    if (!entry) throw new Error(`no word "${word}"`);
    return (entry[current] ?? entry.en).replace(/\{(\w+)\}/g, (all, name) => (name in values ? values[name] : all));
  };
  const valuesOf = new WeakMap();
  const valuesNow = (values) => (typeof values === "function" ? values() : values);
  function show(el, word, values) {
    if (word === null) {
      delete el.dataset.words;
      el.textContent = "";
      return;
    }
    valuesOf.set(el, values);
    el.dataset.words = word;
    el.textContent = say(word, valuesNow(values));
  }
  const attributes = { words: null, wordsLabel: "aria-label", wordsPlaceholder: "placeholder", wordsTitle: "title" };
  function apply(root = document) {
    document.documentElement.lang = current;
    for (const [data, attribute] of Object.entries(attributes)) {
      const name = `data-${data.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`;
      for (const el of root.querySelectorAll(`[${name}]`)) {
        if (attribute) el.setAttribute(attribute, say(el.dataset[data]));
        else el.textContent = say(el.dataset[data], valuesNow(valuesOf.get(el)));
      }
    }
  }
  function choose(language) {
    if (!languages.includes(language)) return;
    current = language;
    try { kept?.setItem(key, language); } catch {}
    apply();
    for (const fn of listeners) fn(language);
  }
  return {
    say, show, apply, choose, languages, offers,
    get language() { return current; },
    onChange: (fn) => listeners.push(fn),
    add: (words) => Object.assign(table, words),
  };
})();
