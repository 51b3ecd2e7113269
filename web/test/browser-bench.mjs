// The browser build's figures: time from navigation to the first menu frame in headless chromium
// (fresh profile each run), the files' sizes raw and gzipped, and a battle's frame rate in the
// page beside the desktop window's on the same machine (the same city, seed and drawable size,
// no input). Prints a table; --json FILE also writes the figures.
//
//   node web/test/browser-bench.mjs --root build/web [--desktop build/release/gloopolis] [--runs 3]
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { loadToFirstFrame, openBrowser, openPage, playToBattle, sleep, state } from "./browser.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const root = opt("--root", "build/web");
const runs = Number(opt("--runs", "3"));
const jsonOut = opt("--json", "");
const desktopCandidates = [opt("--desktop", ""), "build/release/gloopolis", "build/ci/gloopolis"].filter(Boolean);
const desktop = desktopCandidates.find((p) => existsSync(p));

// Portrait, 360 x 480 CSS pixels at pixel ratio 2 = a 720 x 960 drawable (a desktop window of
// that size fits the usual virtual screen).
const VIEW = { width: 360, height: 480, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const BATTLE = { scene: "NewYork", seed: 1, warmup: 4, seconds: 10, width: 720, height: 960 };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (n) => (n / 1048576).toFixed(2) + " MB";

// ---- sizes
const files = readdirSync(root).filter((f) => statSync(join(root, f)).isFile()).sort();
const sizes = files.map((f) => {
  const data = readFileSync(join(root, f));
  return { file: f, raw: data.length, gzip: gzipSync(data, { level: 9 }).length };
});
const total = sizes.reduce((a, s) => ({ raw: a.raw + s.raw, gzip: a.gzip + s.gzip }), { raw: 0, gzip: 0 });
const wasm = sizes.find((s) => s.file === "gloopolis.wasm");

// ---- the page
const session = await openBrowser({ root });
const firstFrames = [];
let pageFps = 0, pageFrames = 0, stepMs = 0, renderMs = 0;
try {
  for (let i = 0; i < runs; ++i) {
    const context = await session.browser.createBrowserContext();  // empty storage every run
    const page = await context.newPage();
    await page.setViewport(VIEW);
    firstFrames.push(await loadToFirstFrame(page, session.url));
    await context.close();
  }
  const page = await openPage(session, VIEW);
  await loadToFirstFrame(page, `${session.url}?seed=${BATTLE.seed}`);
  await playToBattle(page, [BATTLE.scene]);
  await sleep(BATTLE.warmup * 1000);
  const a = await state(page), t0 = Date.now();
  await sleep(BATTLE.seconds * 1000);
  const b = await state(page), t1 = Date.now();
  pageFrames = b.frame - a.frame;
  pageFps = (pageFrames * 1000) / (t1 - t0);
  stepMs = b.stepMs;
  renderMs = b.renderMs;
} finally {
  await session.close();
}

// ---- the desktop window: the same battle, timed over two frame counts so start-up cancels out.
// Its profile comes from one headless menu round (a battle scene needs the menu's profile).
let desktopFps = null, desktopNote = "";
if (!desktop) {
  desktopNote = "no desktop build (build/release or build/ci)";
} else if (!process.env.DISPLAY) {
  desktopNote = "no DISPLAY for the desktop window";
} else {
  const profile = join(root, "..", "web-bench-profile");
  const prepared = spawnSync(desktop, ["--headless", "--quiet", "--data-dir", profile, "--seed", "1", "--scene", "MainMenu",
                                       "--autopilot", "--until", "battles:1", "--summary", "/dev/null"], { stdio: "ignore" });
  const timeRun = (frames) => {
    if (prepared.status !== 0) throw new Error(`${desktop}: the headless menu round exited ${prepared.status}`);
    const t = process.hrtime.bigint();
    const r = spawnSync(desktop, ["--scene", BATTLE.scene, "--seed", String(BATTLE.seed), "--gles", "--no-vsync",
                                  "--width", String(BATTLE.width), "--height", String(BATTLE.height),
                                  "--frames", String(frames), "--data-dir", profile], { stdio: "ignore" });
    if (r.status !== 0) throw new Error(`${desktop} exited ${r.status}`);
    return Number(process.hrtime.bigint() - t) / 1e9;
  };
  try {
    const short = timeRun(30), long = timeRun(30 + 60 * BATTLE.seconds);
    desktopFps = (60 * BATTLE.seconds) / Math.max(1e-3, long - short);
  } catch (e) {
    desktopNote = e.message;
  }
}

let cores = "";
try { cores = execFileSync("nproc", { encoding: "utf8" }).trim(); } catch { /* not told */ }
const out = {
  firstMenuFrameMs: { median: Math.round(median(firstFrames)), runs: firstFrames.map(Math.round) },
  sizes, total,
  battle: { scene: BATTLE.scene, seed: BATTLE.seed, drawable: `${BATTLE.width}x${BATTLE.height}`, pageFps, pageFrames, stepMs, renderMs, desktopFps, desktopNote },
  cores,
};

console.log(`first menu frame after navigation: ${out.firstMenuFrameMs.median} ms median of ${runs} ` +
            `(${out.firstMenuFrameMs.runs.join(", ")} ms; target 5000 ms)`);
console.log("file                      raw        gzip -9");
for (const s of sizes) console.log(`  ${s.file.padEnd(22)} ${mb(s.raw).padStart(9)}  ${mb(s.gzip).padStart(9)}`);
console.log(`  ${"whole download".padEnd(22)} ${mb(total.raw).padStart(9)}  ${mb(total.gzip).padStart(9)}` +
            `   (targets: .wasm <= 8 MB, whole <= 6 MB gzipped)`);
console.log(`battle frame rate (${BATTLE.scene}, ${BATTLE.width}x${BATTLE.height}, no input): ` +
            `page ${pageFps.toFixed(1)} frames/s (game step ${stepMs.toFixed(1)} ms, draw calls ${renderMs.toFixed(1)} ms a frame); ` +
            "desktop window " +
            (desktopFps === null ? `not measured (${desktopNote})` : `${desktopFps.toFixed(1)} frames/s`) +
            (cores ? ` — ${cores} cores, shared with other work` : ""));
if (jsonOut) writeFileSync(jsonOut, JSON.stringify(out, null, 2) + "\n");
const ok = wasm && wasm.raw <= 8 * 1048576 && total.gzip <= 6 * 1048576;
if (!ok) console.log("web bench: a size target is missed");
process.exit(ok ? 0 : 1);
