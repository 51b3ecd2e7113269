// The browser build played in headless chromium as a phone would: it loads to the consent
// question, a touch accepts it, the menu shows with Play where the layout puts it, a touch on
// Play starts a battle, a finger steers for 20 s and the player's points grow, and a reload
// keeps the profile. Then the menu in landscape. Screenshots go to --shots (default
// build/web-test/). Prints one line per check and "web: N passed, N failed"; exit 1 on a failure.
//
//   node web/test/browser-test.mjs --root build/web [--shots DIR] [--verbose]
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import {
  PHONE_LANDSCAPE, PHONE_PORTRAIT, drag, loadToFirstFrame, openBrowser, openPage, screenshot, sleep, state, tap,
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

  await tap(page, play.cx, play.cy);
  const battle = await waitForState(page, (s) => BATTLE_SCENES.includes(s.scene) && s.player, "a battle after Play", 45000);
  await sleep(1000);
  const start = await state(page);
  check("a touch on Play starts a battle", true, `${battle.scene}, ${start.player.points} points`);

  // Steer in a slow circle around the first touch, as a thumb on a floating joystick would.
  const cx = PHONE_PORTRAIT.width / 2, cy = PHONE_PORTRAIT.height * 0.7;
  const t0 = Date.now();
  const moves = await drag(page, { x: cx, y: cy },
                           (t) => ({ x: cx + 60 * Math.sin(t * 0.6), y: cy - 60 * Math.cos(t * 0.6) }), 20);
  const after = await state(page);
  const fps = ((after.frame - start.frame) * 1000) / (Date.now() - t0);
  await screenshot(page, join(shots, "battle-portrait.png"));
  check("a touch drag steers for 20 s and the points grow",
        after.player && after.player.points > start.player.points && BATTLE_SCENES.includes(after.scene),
        `${start.player.points} -> ${after.player ? after.player.points : "?"} points (${moves} finger moves, ${fps.toFixed(1)} frames/s)`);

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
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
