#!/usr/bin/env python3
"""Serves a folder over HTTPS, for the Windows tests that run in a network
namespace of their own (the update server the installed program asks).

Usage: https_folder.py FOLDER PORT CERTIFICATE KEY
Each request is logged on standard error with its path and status.
"""
import functools
import http.server
import ssl
import sys


def main():
    folder, port, certificate, key = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("0.0.0.0", port), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"serving {folder} on port {port}", file=sys.stderr, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
