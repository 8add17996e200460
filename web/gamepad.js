// Gamepads on the page, through the browser's Gamepad API: a pad's buttons
// and directions become the keydowns the keyboard would give, sent the way
// the keyboard's own arrive, so the program never knows a gamepad is there.
// The same mapping as the desktop window's, by the buttons' places in the
// standard layout (an Xbox pad's letters):
//
//   D-pad left/right, left stick   the arrow keys, repeating while held as a
//                                  PC keyboard's held key does: the first
//                                  repeat after 500 ms, then 30 a second
//   A (south)                      Space: fire; goes on from the pause
//   B (east)                       Enter: ends the answer to a question
//   Y (north)                      "y": yes at the quit and play-again questions
//   X (west)                       "n": no at the mission question
//   Start                          "p": pause
//   Back / Select                  Esc: the quit question; empties an answer
//
// The page cannot tell a question from play, so a button means one key
// everywhere: A is never Enter, or a player firing at the end of a game
// would answer the play-again question (empty: no) and end the program.
// Only the directions repeat. The pads are looked at once per animation
// frame, and only while one is connected.
"use strict";

(() => {
  const kRepeatDelay = 500;
  const kRepeatInterval = 1000 / 30;
  // The stick points past half its travel and lets go below three eighths,
  // so a stick resting near the edge of the dead zone does not chatter.
  const kStickPress = 0.5;
  const kStickRelease = 0.375;
  // Buttons of the standard layout and the keydowns they give.
  const kButtons = [
    [0, " ", "Space"],
    [1, "Enter", "Enter"],
    [3, "y", "KeyY"],
    [2, "n", "KeyN"],
    [9, "p", "KeyP"],
    [8, "Escape", "Escape"],
  ];
  const kDpadLeft = 14;
  const kDpadRight = 15;
  const kArrows = { [-1]: "ArrowLeft", [1]: "ArrowRight" };

  // What each connected pad held when last looked at, by its index.
  const pads = new Map();

  const send = (key, code, repeat) => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key, code, repeat, bubbles: true, cancelable: true }));
  };
  const pressed = (pad, i) => {
    const b = pad.buttons[i];
    return Boolean(b && (typeof b === "object" ? b.pressed : b === 1));
  };

  function look(pad, now) {
    let state = pads.get(pad.index);
    if (!state) {
      // A pad seen for the first time: what it already holds counts as
      // held, not as pressed now.
      state = { buttons: kButtons.map(([i]) => pressed(pad, i)), left: false, right: false, stick: 0, held: 0,
                next: 0 };
      pads.set(pad.index, state);
    }
    kButtons.forEach(([i, key, code], n) => {
      const down = pressed(pad, i);
      if (down && !state.buttons[n]) send(key, code, false);
      state.buttons[n] = down;
    });

    const x = Number(pad.axes && pad.axes[0]) || 0;
    if (x <= -kStickPress) state.stick = -1;
    else if (x >= kStickPress) state.stick = 1;
    else if ((state.stick < 0 && x > -kStickRelease) || (state.stick > 0 && x < kStickRelease)) state.stick = 0;
    const left = pressed(pad, kDpadLeft) || state.stick < 0;
    const right = pressed(pad, kDpadRight) || state.stick > 0;
    // A direction newly pressed steps at once and is the one that repeats,
    // as the key pressed last is the one a keyboard repeats.
    let direction = 0;
    if (left && !state.left) direction = -1;
    if (right && !state.right) direction = 1;
    state.left = left;
    state.right = right;
    if (direction) {
      send(kArrows[direction], kArrows[direction], false);
      state.held = direction;
      state.next = now + kRepeatDelay;
    }
    if ((state.held < 0 && !left) || (state.held > 0 && !right)) state.held = 0;
    if (state.held) {
      // After a stall (a hidden tab) the missed repeats are not made up for.
      if (now - state.next > kRepeatInterval) state.next = now;
      while (state.next <= now) {
        send(kArrows[state.held], kArrows[state.held], true);
        state.next += kRepeatInterval;
      }
    }
  }

  let looking = false;
  function frame(now) {
    const seen = new Set();
    for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) {
      if (!pad || pad.connected === false) continue;
      seen.add(pad.index);
      look(pad, now);
    }
    // A pad gone: its held direction stops.
    for (const index of [...pads.keys()]) if (!seen.has(index)) pads.delete(index);
    looking = seen.size > 0;
    if (looking) requestAnimationFrame(frame);
  }
  function start() {
    if (looking) return;
    looking = true;
    requestAnimationFrame(frame);
  }
  // Browsers tell a page of a pad once one of its buttons is pressed.
  window.addEventListener("gamepadconnected", start);
  start();
})();
