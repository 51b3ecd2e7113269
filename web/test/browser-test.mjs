// The browser build played in headless chromium as a phone would: it loads to the consent
// question, a touch accepts it, the menu shows with Play where the layout puts it, a touch on
// Play starts a battle, a finger steers for 20 s and the player's points grow, and a reload
// keeps the profile. Also: the sound runs after the first touch, the simulated ad's overlay
// shows and pays its reward, the menu in landscape, and a browser without WebGL 2 gets a clear
// message. Screenshots go to --shots (default
// build/web-test/). Prints one line per check and "web: N passed, N failed"; exit 1 on a failure.
//
//   node web/test/browser-test.mjs --root build/web [--shots DIR] [--verbose]
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import {
  PHONE_LANDSCAPE, PHONE_PORTRAIT, audioState, drag, loadToFirstFrame, openBrowser, openPage, screenshot, sleep, state, tap,
  toCss, waitForState,
} from "./browser.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const root = opt("--root", "build/web");
const shots = opt("--shots", "build/web-test");
const verbose = args.includes("--verbose");
mkdirSync(shots, { recursive: true });

const BATTLE_SCENES = ["NewYork", "Village"];
let passed = 0, failed = 0;
function check(name, ok, detail) {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
  if (!ok) throw new Error(`${name} failed`);
}
// A screenshot is "not blank" when it has many colours and no single colour covers nearly all.
const notBlank = (a) => a.colours >= 40 && a.topShare < 0.9;
const log = verbose ? (t) => console.log(t) : () => {};

const session = await openBrowser({ root });
let page;
try {
  page = await openPage(session, PHONE_PORTRAIT, log);

  const firstFrameMs = await loadToFirstFrame(page, session.url);
  const consentState = await waitForState(page, (s) => s.consent, "the consent question");
  const consentShot = await screenshot(page, join(shots, "consent-portrait.png"));
  check("loads to the consent question", notBlank(consentShot),
        `first frame ${Math.round(firstFrameMs)} ms after navigation; ${consentShot.colours} colours`);

  const accept = await toCss(page, consentState, consentState.consent);
  await tap(page, accept.cx, accept.cy);
  const menu = await waitForState(page, (s) => !s.consent && s.play, "the menu after accepting");
  await sleep(1500);  // the menu's own fade-in
  const menuState = await state(page);
  const play = await toCss(page, menuState, menuState.play);
  const menuShot = await screenshot(page, join(shots, "menu-portrait.png"), play);
  const contrast = Math.max(...menuShot.inside.map((v, i) => Math.abs(v - menuShot.above[i])));
  // The layout: Play is centred at the bottom of the screen, 640 x 250 reference units.
  const centred = Math.abs(play.cx - PHONE_PORTRAIT.width / 2) < PHONE_PORTRAIT.width * 0.02;
  const low = play.cy > PHONE_PORTRAIT.height * 0.6 && play.y + play.h <= PHONE_PORTRAIT.height;
  const aspect = play.w / play.h;
  check("a touch accepts; the menu shows with Play at the bottom centre",
        notBlank(menuShot) && centred && low && Math.abs(aspect - 640 / 250) < 0.15 && contrast > 30,
        `Play at (${play.cx.toFixed(0)}, ${play.cy.toFixed(0)}) css px, ${play.w.toFixed(0)}x${play.h.toFixed(0)}, ` +
        `contrast ${contrast.toFixed(0)}; ${menuShot.colours} colours`);
  void menu;
  const sound = await audioState(page);
  check("the sound runs after the first touch", sound === "running", `Web Audio ${sound}`);

  // The free-currency offer plays the simulated ad: its overlay covers the menu, counts down,
  // closes itself after the reward, and the currency grows.
  // (The offer can be pressed once the network has an ad loaded: a few seconds.)
  const offerState = await waitForState(page, (x) => x.addCurrency, "the menu's free-currency offer", 20000);
  const offer = await toCss(page, offerState, offerState.addCurrency);
  await tap(page, offer.cx, offer.cy);
  await waitForState(page, (x) => x.ad, "the ad's overlay", 20000);
  await sleep(1000);
  const adShot = await screenshot(page, join(shots, "ad-portrait.png"));
  const paid = await waitForState(page, (x) => !x.ad && x.currency > offerState.currency, "the ad's reward", 30000);
  // The overlay is one dark veil with a ring and a countdown: drawn, but mostly one colour.
  check("the simulated ad's overlay shows and pays its reward", adShot.colours >= 20 && adShot.topShare > 0.5,
        `currency ${offerState.currency} -> ${paid.currency}; overlay ${adShot.colours} colours, ` +
        `${Math.round(adShot.topShare * 100)}% veil`);
  await sleep(1000);

  await tap(page, play.cx, play.cy);
  const battle = await waitForState(page, (s) => BATTLE_SCENES.includes(s.scene) && s.player, "a battle after Play", 45000);
  // The round starts after its count-down; only then does the joystick steer.
  const start = await waitForState(page, (x) => x.player && x.player.started, "the round's start after its count-down");
  check("a touch on Play starts a battle", true, `${battle.scene}, ${start.player.points} points`);

  // (Being eaten by a bigger bot on the way is part of the game, not a failure: the points won
  // before count.)
  // Steer as a player does, by sight: the finger leans from where it went down toward the
  // nearest food the slime can eat (the game says where that is on the screen). When that food
  // has not come closer for two seconds (a wall, a fence), the finger turns aside for a while.
  const cx = PHONE_PORTRAIT.width / 2, cy = PHONE_PORTRAIT.height * 0.7;
  let lean = { x: 0, y: -1 }, aside = 0, watch = null;
  const t0 = Date.now();
  let most = start.player.points;  // the points at their highest: an eaten slime's count goes with it
  const moves = await drag(page, { x: cx, y: cy }, async (t) => {
    const s = await state(page);
    if (s.player && !s.player.dead) most = Math.max(most, s.player.points);
    if (t < aside) return { x: cx + 50 * lean.x, y: cy + 50 * lean.y };
    if (s.player && s.player.screen && s.player.food) {
      const dx = s.player.food.x - s.player.screen.x, dy = -(s.player.food.y - s.player.screen.y);  // y up -> down
      const n = Math.hypot(dx, dy);
      if (n > 1) lean = { x: dx / n, y: dy / n };
      if (!watch || Math.hypot(dx - watch.dx, dy - watch.dy) > 6) watch = { dx, dy, t };
      else if (t - watch.t > 2) {
        const k = Math.random() < 0.5 ? 1 : -1;
        lean = { x: -lean.y * k, y: lean.x * k };
        aside = t + 1.5;
        watch = null;
      }
    }
    return { x: cx + 50 * lean.x, y: cy + 50 * lean.y };
  }, 20);
  const after = await state(page);
  const fps = ((after.frame - start.frame) * 1000) / (Date.now() - t0);
  await screenshot(page, join(shots, "battle-portrait.png"));
  check("a touch drag steers for 20 s and the points grow",
        after.player && most > start.player.points && BATTLE_SCENES.includes(after.scene),
        `${start.player.points} -> ${most} points at most, ${after.player ? after.player.points : "?"} at the end, level ${after.player ? after.player.level : "?"}` +
        `${after.player && after.player.dead ? ", eaten" : ""} (${moves} finger moves, ${fps.toFixed(1)} frames/s)`);

  const before = await state(page);
  const stored = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("gloopolis/")));
  await page.reload({ waitUntil: "domcontentloaded" });
  await page.waitForFunction("window.gloopolisFirstFrameMs !== undefined || window.gloopolisProblem !== undefined",
                             { timeout: 30000, polling: 50 });
  const reloaded = await waitForState(page, (s) => s.play || s.consent, "the menu after the reload");
  await sleep(1000);
  const again = await state(page);
  check("a reload keeps the profile (no consent question, same currency)",
        !reloaded.consent && !again.consent && again.play && again.currency === before.currency,
        `currency ${before.currency} -> ${again.currency}; stored keys ${stored.join(", ")}`);

  const wide = await openPage(session, PHONE_LANDSCAPE, log);
  await loadToFirstFrame(wide, session.url);
  const wideMenu = await waitForState(wide, (s) => s.play, "the menu in landscape");
  await sleep(1500);
  const wideState = await state(wide);
  const widePlay = await toCss(wide, wideState, wideState.play);
  const wideShot = await screenshot(wide, join(shots, "menu-landscape.png"), widePlay);
  check("the menu in landscape follows the window (drawable = CSS size x pixel ratio)",
        notBlank(wideShot) && wideState.width === PHONE_LANDSCAPE.width * PHONE_LANDSCAPE.deviceScaleFactor &&
          wideState.height === PHONE_LANDSCAPE.height * PHONE_LANDSCAPE.deviceScaleFactor,
        `${wideState.width}x${wideState.height} drawable; ${wideShot.colours} colours`);
  void wideMenu;

  const errors = [...page.gloopolisErrors, ...wide.gloopolisErrors];
  check("no page errors", errors.length === 0, errors.join("; "));
} catch (e) {
  if (!/ failed$/.test(e.message)) {
    ++failed;
    console.log(`FAIL ${e.message}`);
  }
  if (page) await page.screenshot({ path: join(shots, "failure.png") }).catch(() => {});
} finally {
  await session.close();
}

// A browser without WebGL 2 is told so instead of a broken page.
if (failed === 0) {
  const bare = await openBrowser({ root, args: ["--disable-webgl", "--disable-3d-apis"] });
  try {
    const p = await openPage(bare, PHONE_PORTRAIT, log);
    await p.goto(bare.url, { waitUntil: "domcontentloaded" });
    await p.waitForFunction("window.gloopolisProblem !== undefined || window.gloopolisFirstFrameMs !== undefined",
                            { timeout: 20000, polling: 50 });
    const text = await p.evaluate("window.gloopolisProblem || ''");
    await screenshot(p, join(shots, "no-webgl2.png"));
    check("without WebGL 2 the page says so", /WebGL 2/.test(text), text.slice(0, 60) + "…");
  } catch (e) {
    if (!/ failed$/.test(e.message)) {
      ++failed;
      console.log(`FAIL without WebGL 2: ${e.message}`);
    }
  } finally {
    await bare.close();
  }
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
