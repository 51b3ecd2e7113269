// Loads the game into the page: checks for WebGL 2, downloads the module and its packed data
// with a progress bar, starts it, and hides the loading screen at the game's first frame.
// Page addresses may carry game options: ?seed=5&ads=nofill&offline (see the README).
"use strict";
(function () {
  const loading = document.getElementById("loading");
  const fill = document.getElementById("bar-fill");
  const statusText = document.getElementById("status");
  const canvas = document.getElementById("canvas");
  const started = performance.now();

  function problem(text) {
    document.getElementById("problem-text").textContent = text;
    document.getElementById("problem").classList.remove("hidden");
    loading.classList.add("hidden");
    window.gloopolisProblem = text;
  }

  function hasWebGL2() {
    try {
      const gl = document.createElement("canvas").getContext("webgl2");
      return !!gl;
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGL2()) {
    problem("Gloopolis needs WebGL 2, which this browser does not offer (or has turned off). " +
            "Try a current Chrome, Firefox, Safari or Edge, and check that hardware acceleration is on.");
    return;
  }

  function gameArguments() {
    const args = [];
    const q = new URLSearchParams(location.search);
    for (const name of ["seed", "ads", "scene", "memory-mb"]) {
      if (q.has(name)) args.push("--" + name, q.get(name));
    }
    for (const flag of ["offline", "online"]) if (q.has(flag)) args.push("--" + flag);
    return args;
  }

  async function download(files) {
    const total = Object.values(files).reduce((a, b) => a + b, 0);
    let done = 0;
    const show = () => {
      const pct = total > 0 ? Math.min(100, (100 * done) / total) : 0;
      fill.style.width = pct.toFixed(1) + "%";
      statusText.textContent = "Loading… " + (done / 1048576).toFixed(1) + " / " + (total / 1048576).toFixed(1) + " MB";
    };
    async function one(name) {
      const response = await fetch(name);
      if (!response.ok) throw new Error(name + ": " + response.status + " " + response.statusText);
      if (!response.body || !response.body.getReader) {
        const b = await response.arrayBuffer();
        done += b.byteLength; show();
        return b;
      }
      const reader = response.body.getReader();
      const parts = [];
      let size = 0;
      for (;;) {
        const { done: end, value } = await reader.read();
        if (end) break;
        parts.push(value); size += value.length; done += value.length; show();
      }
      const all = new Uint8Array(size);
      let at = 0;
      for (const p of parts) { all.set(p, at); at += p.length; }
      return all.buffer;
    }
    show();
    const [wasm, data] = await Promise.all([one("gloopolis.wasm"), one("gloopolis.data")]);
    return { wasm, data };
  }

  function start(buffers) {
    statusText.textContent = "Starting…";
    fill.style.width = "100%";
    window.Module = {
      canvas: canvas,
      arguments: gameArguments(),
      wasmBinary: buffers.wasm,
      getPreloadedPackage: (name, size) => buffers.data,
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      setStatus: () => {},
      gloopolisEvent: (kind, text) => {
        if (kind === "first-frame") {
          window.gloopolisFirstFrameMs = performance.now() - started;
          loading.classList.add("hidden");
          canvas.focus();
        } else if (kind === "error") {
          problem("The game stopped: " + text);
        }
      },
      onAbort: (what) => problem("The game stopped: " + what),
    };
    window.gloopolisState = () => JSON.parse(Module.UTF8ToString(Module._gloopolis_state()));
    document.addEventListener("visibilitychange", () => {
      if (Module._gloopolis_set_paused) Module._gloopolis_set_paused(document.hidden ? 1 : 0);
    });
    const script = document.createElement("script");
    script.src = "gloopolis.js";
    script.onerror = () => problem("gloopolis.js could not be loaded.");
    document.body.appendChild(script);
  }

  fetch("files.json")
    .then((r) => { if (!r.ok) throw new Error("files.json: " + r.status); return r.json(); })
    .then((files) => download({ "gloopolis.wasm": files["gloopolis.wasm"], "gloopolis.data": files["gloopolis.data"] }))
    .then(start)
    .catch((e) => problem("The game could not be downloaded (" + e.message + "). Check the connection and reload."));
})();
