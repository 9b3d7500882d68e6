#!/usr/bin/python3
"""Ardour 7 as a real host: a first ardour7-lua process loads Quorelle from a
VST3 path, plays notes and saves; the plug-in state in the saved session is
replaced by one holding a real session; a second process reopens it and saves
again; the plug-in's session must come back."""

import argparse
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile


def run(command, env, what):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        sys.exit(f"{what} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result.stdout


def component_of(preset):
    """The component state inside a VST3 preset blob (header, data, chunk list)."""
    assert preset[:4] == b"VST3", "not a VST3 preset"
    list_offset = struct.unpack_from("<q", preset, 40)[0]
    assert preset[list_offset:list_offset + 4] == b"List", "no chunk list"
    count = struct.unpack_from("<i", preset, list_offset + 4)[0]
    chunks = {}
    for i in range(count):
        at = list_offset + 8 + i * 20
        chunk_id = preset[at:at + 4]
        offset, size = struct.unpack_from("<qq", preset, at + 4)
        chunks[chunk_id] = preset[offset:offset + size]
    return chunks


def preset_with(preset, component):
    """The same preset with its component state replaced."""
    chunks = component_of(preset)
    chunks[b"Comp"] = component
    body = bytearray(preset[:48])
    entries = []
    for chunk_id, data in chunks.items():
        entries.append((chunk_id, len(body), len(data)))
        body += data
    list_offset = len(body)
    body += b"List" + struct.pack("<i", len(entries))
    for chunk_id, offset, size in entries:
        body += chunk_id + struct.pack("<qq", offset, size)
    struct.pack_into("<q", body, 40, list_offset)
    return bytes(body)


CHUNK = re.compile(r"(<chunk>)([^<]*)(</chunk>)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lua", required=True)
    parser.add_argument("--scripts", required=True)
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--tool", required=True)
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="quorelle-ardour-")
    try:
        home = os.path.join(scratch, "home")
        vst3 = os.path.join(home, ".vst3")
        os.makedirs(vst3)
        shutil.copytree(args.bundle, os.path.join(vst3, "Quorelle.vst3"))
        env = dict(os.environ, HOME=home, QUORELLE_SESSION_FOLDER=os.path.join(scratch, "session"))
        env.pop("DISPLAY", None)
        scanner_env = dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7")
        run(["/usr/lib/ardour7/ardour-vst3-scanner", "-f", os.path.join(vst3, "Quorelle.vst3")], scanner_env,
            "the VST3 scan")

        print(run([args.lua, os.path.join(args.scripts, "ardour_create.lua")], env, "creating the session"))
        session_file = os.path.join(scratch, "session", "round-trip.ardour")
        with open(session_file, encoding="utf-8") as f:
            text = f.read()
        match = CHUNK.search(text)
        assert match, "the saved session holds no plug-in state"

        made = os.path.join(scratch, "made")
        os.makedirs(made)
        run([args.tool, "make", made], env, "making the state")
        with open(os.path.join(made, "state.bin"), "rb") as f:
            state = f.read()
        preset = preset_with(base64.b64decode(match.group(2)), state)
        text = text[:match.start(2)] + base64.b64encode(preset).decode() + text[match.end(2):]
        with open(session_file, "w", encoding="utf-8") as f:
            f.write(text)

        run([args.lua, os.path.join(args.scripts, "ardour_reopen.lua")], env, "reopening the session")
        with open(session_file, encoding="utf-8") as f:
            match = CHUNK.search(f.read())
        assert match, "the re-saved session holds no plug-in state"
        saved = component_of(base64.b64decode(match.group(2)))[b"Comp"]
        saved_file = os.path.join(scratch, "saved.bin")
        with open(saved_file, "wb") as f:
            f.write(saved)
        print(run([args.tool, "check", saved_file, os.path.join(made, "state.bin")], env, "checking the state"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
