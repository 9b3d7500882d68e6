#!/usr/bin/env bash
# Regenerates the small compressed audio files in tests/fixtures/audio, which
# the tests decode to check each reader (WAV, AIFF and FLAC fixtures are written
# by the tests themselves). Needs the ffmpeg command-line tool (Debian package
# ffmpeg); the build and the tests do not. Every file holds 1 s of a 440 Hz
# sine at 1/16 of full scale (ffmpeg's sine source at half volume), mono:
# 44.1 kHz, except Opus (always 48 kHz) and the MP3 files below.
# damaged-intensity-stereo.mp3 is not made here: a fuzzer found it, and it is
# kept as it was found.
set -euo pipefail
cd "$(dirname "$0")/../tests/fixtures/audio"

tone=(-f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" -af volume=0.5)
opus_tone=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -af volume=0.5)
run=(ffmpeg -v error -y -bitexact)

"${run[@]}" "${tone[@]}" -c:a libvorbis -q:a 0 tone.ogg
"${run[@]}" "${opus_tone[@]}" -c:a libopus -b:a 24k tone.opus
"${run[@]}" "${tone[@]}" -c:a libmp3lame -b:a 32k tone.mp3
# 30.02 s at 22.05 kHz (MPEG-2, 576 frames per MP3 frame) and 8 kbit/s: JUCE's
# MP3 reader buffers 8 KiB of it, eight seconds, ahead of its decoding.
"${run[@]}" -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=30.02" -af volume=0.5 \
    -c:a libmp3lame -b:a 8k tone-22k-30s.mp3
# Two seconds at each MPEG version's rates, from which the tests build longer
# files by repeating the MP3 frames: constant bit rates at a 440 Hz tone, and
# variable ones at a tone that swells and fades over bursts of noise, so that
# the first frame's size says little about the others'. Each starts with an
# Info header (named Xing at a variable rate), which the tests can take out.
for rate in 44100:32k 22050:8k 16000:8k 11025:8k 8000:8k; do
    "${run[@]}" -f lavfi -i "sine=frequency=440:sample_rate=${rate%:*}:duration=2" -af volume=0.5 \
        -c:a libmp3lame -b:a "${rate#*:}" "tone-$((${rate%:*} / 1000))k-cbr.mp3"
done
varied="0.3*sin(2*PI*440*t)*(0.5+0.5*sin(2*PI*0.7*t))+0.2*random(0)*gt(sin(2*PI*1.9*t)\,0.5)"
for rate in 44100 22050 8000; do
    "${run[@]}" -f lavfi -i "aevalsrc=${varied}:s=${rate}:d=2" -c:a libmp3lame -q:a 9 "varied-$((rate / 1000))k-vbr.mp3"
done
"${run[@]}" "${tone[@]}" -c:a aac -b:a 32k tone.m4a
"${run[@]}" "${tone[@]}" -c:a aac -b:a 32k -f adts tone.aac
"${run[@]}" "${tone[@]}" -c:a wmav2 -b:a 32k tone.wma
# An MP4 with a video stream first: the reader must pick the audio stream.
"${run[@]}" -f lavfi -i "color=c=black:s=16x16:r=5:d=1" "${tone[@]}" -c:v mpeg4 -c:a aac -b:a 32k -shortest tone-video.mp4
