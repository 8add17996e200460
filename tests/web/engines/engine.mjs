// The small layer the browser flows are written against, the same in every
// engine. One driver module per engine fills it in:
//
//   chromium.mjs  Debian's Chromium through playwright-core (DevTools)
//   firefox.mjs   Debian's Firefox ESR through puppeteer-core (WebDriver BiDi)
//   webkit.mjs    WebKitGTK's MiniBrowser through WebKitWebDriver and
//                 selenium-webdriver (classic WebDriver), under Xvfb
//
// An engine:   name, version, newContext(options), skip(step, reason), close()
//   options:   { width, height, phone, init, scripts }: the window's inner
//              size in CSS pixels; a phone (touch, and where the engine
//              can, 3 device pixels to a CSS pixel); a function run in
//              every page before the page's own scripts; scripts: false for
//              a browser with JavaScript turned off
// A context:   one fresh profile: newPage(), close()
// A page:      goto(url), reload(), evaluate(fn, arg), until(fn, arg, seconds)
//              keyDown(key), keyUp(key), press(key), type(text)
//              tap(x, y), touchHold(x, y, ms): touches at CSS pixels of the
//              window
//              shot(): a PNG of the canvas as the window shows it;
//              windowShot(): one of the whole window
//              resize(width, height): the window's inner size in CSS pixels
//              reloadAsking(): reloads, accepting a question the page asks
//              first; its kind ("beforeunload") or null
//              problems(): what went wrong in the page since it opened
//              (errors, Content Security Policy violations), close()
//
// Keys are named as KeyboardEvent.key names them, with "Space" for " ".
// A step a driver cannot do is told with skip(): a line "SKIP: ENGINE: STEP:
// REASON" on standard output, and in the summary at the end of the run.

// Run in every page first: keeps the page's errors and every Content
// Security Policy violation in the tab's sessionStorage, so a reload keeps
// them for problems() to read.
export function watchProblems() {
  const key = "vk-test-problems";
  const keep = (text) => {
    try {
      const list = JSON.parse(sessionStorage.getItem(key) || "[]");
      list.push(text);
      sessionStorage.setItem(key, JSON.stringify(list));
    } catch {}
  };
  document.addEventListener("securitypolicyviolation", (e) =>
    keep(`Content Security Policy violation: ${e.violatedDirective} blocked ${e.blockedURI || "inline"} ` +
         `(${e.sourceFile || ""}:${e.lineNumber || 0})`), true);
  window.addEventListener("error", (e) => { if (e.message) keep(`the page threw: ${e.message}`); });
  window.addEventListener("unhandledrejection", (e) => keep(`a promise failed: ${e.reason?.message || e.reason}`));
}

export const readProblems = () => {
  try { return JSON.parse(sessionStorage.getItem("vk-test-problems") || "[]"); } catch { return []; }
};

// The source that runs first in a page: the watch, then the flow's own.
export const firstScript = (init) =>
  `(${watchProblems})();\n${init ? `(${init})();\n` : ""}`;

// A reload that accepts the question a page asks first, for the drivers
// whose pages tell of dialogs alike (Playwright's and Puppeteer's): the
// question's kind, or null.
export async function reloadAnswering(page) {
  let asked = null;
  const answer = (d) => { asked = d.type(); d.accept(); };
  page.once("dialog", answer);
  await page.reload();
  page.off("dialog", answer);
  return asked;
}

const skips = [];
export function skip(engine, step, reason) {
  const line = `SKIP: ${engine}: ${step}: ${reason}`;
  skips.push(line);
  console.log(line);
}
export const skipped = () => [...skips];

export async function openEngine(name) {
  const drivers = { chromium: "./chromium.mjs", firefox: "./firefox.mjs", webkit: "./webkit.mjs" };
  if (!drivers[name]) throw new Error(`no engine "${name}": chromium, firefox or webkit`);
  const { launch } = await import(drivers[name]);
  const engine = await launch();
  engine.skip = (step, reason) => skip(name, step, reason);
  return engine;
}
