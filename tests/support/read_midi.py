#!/usr/bin/python3
"""Reads a Standard MIDI File with mido, a reader independent of the writer
under test, and prints what it holds as JSON: the file type and division, and
per track its name (decoded as UTF-8), its notes, controllers, tempo and
time-signature events and the tick of its end-of-track, all on absolute ticks
with channels counted from 1."""

import json
import sys

import mido


def read_track(track):
    tick = 0
    name = None
    sounding = {}
    notes, controls, tempos, meters, others = [], [], [], [], []
    end = None
    for message in track:
        tick += message.time
        if end is not None:
            others.append([tick, "after end of track: " + message.type])
            continue
        if message.type == "track_name":
            name = message.name
        elif message.type == "note_on" and message.velocity > 0:
            sounding.setdefault((message.channel, message.note), []).append((tick, message.velocity))
        elif message.type in ("note_off", "note_on"):
            started = sounding.get((message.channel, message.note))
            if not started:
                others.append([tick, "unmatched note off"])
                continue
            start, velocity = started.pop(0)
            notes.append([start, tick, message.note, velocity, message.channel + 1])
        elif message.type == "control_change":
            controls.append([tick, message.channel + 1, message.control, message.value])
        elif message.type == "set_tempo":
            tempos.append([tick, message.tempo])
        elif message.type == "time_signature":
            meters.append([tick, message.numerator, message.denominator])
        elif message.type == "end_of_track":
            end = tick
        else:
            others.append([tick, message.type])
    for (channel, pitch), started in sounding.items():
        for start, _ in started:
            others.append([start, "note without an end"])
    return {"name": name, "notes": notes, "controls": controls, "tempos": tempos, "meters": meters,
            "end": end, "others": others}


def main():
    midi = mido.MidiFile(sys.argv[1], charset="utf-8")
    print(json.dumps({"type": midi.type, "ticksPerBeat": midi.ticks_per_beat,
                      "tracks": [read_track(track) for track in midi.tracks]}))


if __name__ == "__main__":
    main()
