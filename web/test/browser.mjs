// Shared pieces of the browser tests and benchmark: the system's chromium started headless
// with WebGL 2 on SwiftShader (through puppeteer-core, which downloads no browser), the page
// served on 127.0.0.1, the game's state, synthesized touches, screenshots analysed in the page.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { startServer } from "../serve.mjs";

export const PHONE_PORTRAIT = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
export const PHONE_LANDSCAPE = { width: 780, height: 360, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export function sleep(ms) {
  return new Promise((ok) => setTimeout(ok, ms));
}

export async function openBrowser({ root, args = [] }) {
  const server = await startServer({ root, port: 0, quiet: true });
  const profileDir = mkdtempSync(join(tmpdir(), "gloopolis-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profileDir,
    args: [
      "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
      "--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
      "--mute-audio",
      // Nothing but the page's own server: no updates, no safe browsing, no metrics.
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-features=Translate,OptimizationHints,MediaRouter", "--metrics-recording-only",
      ...args,
    ],
  });
  return {
    browser,
    server,
    url: server.urls[0],
    async close() {
      await browser.close().catch(() => {});
      await server.close();
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

// A page with the given viewport whose console goes to `log`; the page's own errors are kept.
export async function openPage(session, viewport, log = () => {}) {
  const page = await session.browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on("console", (m) => log(`[page] ${m.text()}`));
  page.on("pageerror", (e) => errors.push(e.message));
  // Only the page's own server may be reached.
  await page.setRequestInterception(true);
  page.on("request", (r) => {
    const u = r.url();
    if (u.startsWith(session.url) || u.startsWith("data:")) r.continue();
    else { errors.push(`request outside the page's server refused: ${u}`); r.abort(); }
  });
  page.gloopolisErrors = errors;
  return page;
}

// Loads the page and waits for the game's first frame; resolves to milliseconds from the start
// of navigation to that frame (the page's own clock).
export async function loadToFirstFrame(page, url, timeoutMs = 30000) {
  await page.goto(url, { waitUntil: "domcontentloaded" });
  await page.waitForFunction("window.gloopolisFirstFrameMs !== undefined || window.gloopolisProblem !== undefined",
                             { timeout: timeoutMs, polling: 50 });
  const problem = await page.evaluate("window.gloopolisProblem");
  if (problem) throw new Error(`the page reports: ${problem}`);
  return page.evaluate("performance.getEntriesByType('navigation')[0].startTime + window.gloopolisFirstFrameMs");
}

export function state(page) {
  return page.evaluate("gloopolisState()");
}

// Polls the game's state until `test(state)` holds; throws `what` with the last state on timeout.
export async function waitForState(page, test, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (test(s)) return s;
    await sleep(100);
  }
  throw new Error(`${what}: not within ${timeoutMs / 1000} s; last state ${JSON.stringify(s)}`);
}

// A rectangle of the game (drawable pixels, origin bottom left) in the page's CSS pixels.
export async function toCss(page, s, rect) {
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const sx = box.width / s.width, sy = box.height / s.height;
  return {
    x: box.left + rect.x * sx,
    y: box.top + (s.height - rect.y - rect.h) * sy,
    w: rect.w * sx,
    h: rect.h * sy,
    cx: box.left + (rect.x + rect.w / 2) * sx,
    cy: box.top + (s.height - rect.y - rect.h / 2) * sy,
  };
}

// Where the page's sound stands: "running" once a touch or click started it, else "suspended"
// (browsers start sound only on a gesture); "none" before the game made its sound context.
export function audioState(page) {
  return page.evaluate("(typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx) ? AL.currentCtx.audioCtx.state : 'none'");
}

// Touches of several fingers at once, held for `ms`, then lifted.
export async function multiTouch(page, points, ms = 300) {
  const client = await page.target().createCDPSession();
  const touchPoints = points.map((p, i) => ({ x: p.x, y: p.y, id: 20 + i, radiusX: 4, radiusY: 4, force: 1 }));
  await client.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints });
  await sleep(ms);
  await client.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await client.detach();
}

// A tap through the DevTools protocol's touch input (a real touchstart/touchend in the page).
export async function tap(page, x, y) {
  const client = await page.target().createCDPSession();
  const point = [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await client.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point });
  await sleep(80);
  await client.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await client.detach();
}

// One finger down at `from`, moved along `await path(t)` (t in seconds) for `seconds`, then lifted.
export async function drag(page, from, path, seconds) {
  const client = await page.target().createCDPSession();
  const at = (p) => [{ x: p.x, y: p.y, id: 7, radiusX: 4, radiusY: 4, force: 1 }];
  await client.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at(from) });
  // The joystick takes its centre where the finger lands: let the game see the finger down
  // before it moves (a slow software-rendered frame can take a few hundred milliseconds).
  await sleep(500);
  const start = Date.now();
  let moves = 0;
  while ((Date.now() - start) / 1000 < seconds) {
    const p = await path((Date.now() - start) / 1000);
    await client.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: at(p) });
    ++moves;
    await sleep(50);
  }
  await client.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await client.detach();
  return moves;
}

// A screenshot, analysed by the page itself: how many distinct colours (coarsely), the share
// of the most common one, and the mean colour inside `cssRect` against the band above it.
export async function screenshot(page, file, cssRect = null) {
  const png = await page.screenshot({ encoding: "base64" });
  if (file) writeFileSync(file, Buffer.from(png, "base64"));
  return page.evaluate(async (data, rect) => {
    const img = new Image();
    img.src = "data:image/png;base64," + data;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width; c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const counts = new Map();
    for (let i = 0; i < px.length; i += 4 * 7) {
      const k = (px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4);
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    let most = 0, total = 0;
    for (const v of counts.values()) { total += v; most = Math.max(most, v); }
    const out = { width: c.width, height: c.height, colours: counts.size, topShare: most / total };
    if (rect) {
      const scale = c.width / window.innerWidth;
      const mean = (x0, y0, x1, y1) => {
        let r = 0, gg = 0, b = 0, n = 0;
        for (let y = Math.max(0, Math.floor(y0 * scale)); y < Math.min(c.height, y1 * scale); y += 2)
          for (let x = Math.max(0, Math.floor(x0 * scale)); x < Math.min(c.width, x1 * scale); x += 2) {
            const i = (y * c.width + x) * 4;
            r += px[i]; gg += px[i + 1]; b += px[i + 2]; ++n;
          }
        return n ? [r / n, gg / n, b / n] : [0, 0, 0];
      };
      const inset = 0.2;
      out.inside = mean(rect.x + rect.w * inset, rect.y + rect.h * inset, rect.x + rect.w * (1 - inset), rect.y + rect.h * (1 - inset));
      out.above = mean(rect.x, rect.y - rect.h * 0.8, rect.x + rect.w, rect.y - rect.h * 0.3);
    }
    return out;
  }, png, cssRect);
}

// From a loaded page to a running battle, as a player: accept the consent question when it is
// asked, then press Play. Resolves to the battle's first state.
export async function playToBattle(page, scenes = ["NewYork", "Village"]) {
  let s = await waitForState(page, (x) => x.consent || x.play, "the consent question or the menu");
  if (s.consent) {
    const accept = await toCss(page, s, s.consent);
    await tap(page, accept.cx, accept.cy);
    s = await waitForState(page, (x) => !x.consent && x.play, "the menu after accepting");
  }
  await sleep(1500);
  s = await state(page);
  const play = await toCss(page, s, s.play);
  await tap(page, play.cx, play.cy);
  await waitForState(page, (x) => scenes.includes(x.scene) && x.player, "a battle after Play", 45000);
  return waitForState(page, (x) => x.player && x.player.started, "the round's start after its count-down");
}
