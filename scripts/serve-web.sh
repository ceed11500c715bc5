#!/usr/bin/env bash
# Serves the built web page on http://127.0.0.1:8080/, or on the next free
# port, until Ctrl-C. Loopback only: the page needs nothing from elsewhere.
set -euo pipefail
dir=${1:-build/wasm/web}
if [ ! -f "$dir/index.html" ]; then
  echo "serve-web: no page in $dir (build it: cmake --preset wasm && cmake --build --preset wasm)" >&2
  exit 1
fi
exec python3 - "$dir" <<'PY'
import functools, http.server, sys

FIRST_PORT = 8080
PORTS_TRIED = 20  # 8080 to 8099: one of them is free on any ordinary machine

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

handler = functools.partial(Handler, directory=sys.argv[1])
for port in range(FIRST_PORT, FIRST_PORT + PORTS_TRIED):
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        break
    except OSError:
        continue
else:
    sys.exit(f"serve-web: no free port from {FIRST_PORT} to {FIRST_PORT + PORTS_TRIED - 1}")
print(f"Fennick's web page: http://127.0.0.1:{port}/  (Ctrl-C stops it)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    print()
PY
