// Serves the browser build (build/web/) over HTTP: on 127.0.0.1, and with --lan also on this
// machine's network addresses so a phone on the same network can play. Files are sent gzipped
// to browsers that accept it. Only files inside the root are served.
//
//   node web/serve.mjs --root build/web [--port 8080] [--lan]
//
// Also imported by the browser tests (startServer).
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { networkInterfaces } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { gzipSync } from "node:zlib";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

export function lanAddresses() {
  const out = [];
  for (const list of Object.values(networkInterfaces())) {
    for (const a of list || []) if (a.family === "IPv4" && !a.internal) out.push(a.address);
  }
  return out;
}

// Resolves to { servers, urls, close() } once every address listens.
export async function startServer({ root, port = 8080, lan = false, quiet = false }) {
  const base = resolve(root);
  const gzipped = new Map();  // path -> { mtimeMs, body }
  const handler = async (req, res) => {
    try {
      if (req.method !== "GET" && req.method !== "HEAD") {
        res.writeHead(405, { Allow: "GET, HEAD" }).end();
        return;
      }
      let path = decodeURIComponent(new URL(req.url, "http://x").pathname);
      if (path.endsWith("/")) path += "index.html";
      const file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) {
        res.writeHead(403).end("forbidden\n");
        return;
      }
      const info = await stat(file).catch(() => null);
      if (!info || !info.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      const headers = {
        "Content-Type": TYPES[extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache",
        "Cross-Origin-Opener-Policy": "same-origin",
      };
      let body;
      if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
        let entry = gzipped.get(file);
        if (!entry || entry.mtimeMs !== info.mtimeMs) {
          entry = { mtimeMs: info.mtimeMs, body: gzipSync(await readFile(file), { level: 6 }) };
          gzipped.set(file, entry);
        }
        body = entry.body;
        headers["Content-Encoding"] = "gzip";
        headers["Vary"] = "Accept-Encoding";
      } else {
        body = await readFile(file);
      }
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : body);
    } catch (e) {
      if (!res.headersSent) res.writeHead(500).end(String(e) + "\n");
    }
  };
  const hosts = ["127.0.0.1", ...(lan ? lanAddresses() : [])];
  const servers = [];
  for (const host of hosts) {
    const server = createServer(handler);
    await new Promise((ok, fail) => {
      server.once("error", fail);
      server.listen(port, host, ok);
    });
    servers.push(server);
  }
  const actualPort = servers[0].address().port;
  const urls = hosts.map((h) => `http://${h}:${actualPort}/`);
  if (!quiet) {
    console.log(`serving ${root} at:`);
    for (const u of urls) console.log("  " + u);
    if (lan && hosts.length === 1) console.log("  (no network address found besides 127.0.0.1)");
    console.log("Ctrl+C stops.");
  }
  return {
    servers,
    urls,
    port: actualPort,
    close: () => Promise.all(servers.map((s) => new Promise((ok) => s.close(ok)))),
  };
}

function parseArgs(argv) {
  const o = { root: "build/web", port: 8080, lan: false };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === "--root") o.root = argv[++i];
    else if (a === "--port") o.port = Number(argv[++i]);
    else if (a === "--lan") o.lan = true;
    else throw new Error(`unknown option '${a}'`);
  }
  if (!Number.isInteger(o.port) || o.port < 0 || o.port > 65535) throw new Error("bad --port");
  return o;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`serve: ${e.message}`);
    process.exit(2);
  }
  startServer(options).catch((e) => {
    console.error(`serve: cannot listen on port ${options.port}: ${e.message}`);
    process.exit(1);
  });
}
