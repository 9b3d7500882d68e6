/*
 * Holds the four help pages as compile-time string literals, one per tab, and exports them through
 * helpTexts. HelpOverlay::selectTab indexes that array by tab number and converts the entry with
 * juce::String::fromUTF8. Each page is one literal built from adjacent pieces that the compiler
 * joins. "\n" marks only paragraph breaks, because the overlay's text editor wraps long lines
 * itself. The one value not fixed in the text is the JUCE version, which a macro splices in at
 * compile time.
 */
#include "ui/help/HelpTexts.h"

#include <juce_core/juce_core.h>

namespace quorelle::ui
{
namespace
{
// Taken from JUCE's own version macros, so the text names the JUCE this build
// was really compiled against.
#define QUORELLE_JUCE_VERSION_TEXT                                                                                     \
    JUCE_STRINGIFY (JUCE_MAJOR_VERSION) "." JUCE_STRINGIFY (JUCE_MINOR_VERSION) "." JUCE_STRINGIFY (JUCE_BUILDNUMBER)

// The GUIDE page, tab 0. Its four numbered steps name controls such as CHOOSE FILES, GENERATE,
// ENSEMBLE and DRAG MIDI as plain text, so a renamed control leaves this page unchanged until it
// is edited too. The colours it gives for V1, V2 and V3 are words only; nothing here reads the
// palette.
const char* const guideText =
    "YOUR MUSIC IN. THE MISSING PARTS OUT.\n"
    "\n"
    "1   LOAD ANY AUDIO OR MIDI SOURCE\n"
    "Drop WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, M4A, AAC, MP4, WMA or MIDI files on the Source Deck, or click "
    "CHOOSE FILES. Quorelle analyses them off the audio thread, so your session keeps playing: harmonic-percussive "
    "source separation, key and mode estimation, multi-band onset and kick tracking, and a search for the free "
    "registers your parts can use. Up to 16 files line up as one source. The Play button on the waveform auditions "
    "the audio.\n"
    "\n"
    "2   CHOOSE ROLE, VOICES & ENSEMBLE LOGIC\n"
    "Pick the track role (Auto, Arp, Pad or Line), how many parts to write (1, 2 or 3) and how they relate:\n"
    "- Interlock: Hocket / Kotekan rhythmic complementarity where V2 fills V1's spaces and V3 adds polyrhythmic "
    "accents.\n"
    "- Counterpoint: Independent rhythmic motion with contrary-motion voice leading and suspensions.\n"
    "- Call & Response: Antiphonal phrasing where V1 asks a tension phrase and V2 answers & resolves.\n"
    "- Layer: Vertically separated harmonic stacking and rich voice-led chords.\n"
    "Then press GENERATE.\n"
    "\n"
    "3   SHAPE MOOD, TENSION & GROOVE\n"
    "The mood palette picks a colour and Mood Blend sets how far the parts move from your source towards it. "
    "Rhythm feel and scale guide the writing. The Groove, Density, Tension, Deviation and Motion controls set how "
    "tightly the parts sit in the source's pocket, how many notes they play, how rich the harmony gets, how far "
    "VARIATE may wander and how much the phrases swing and swell.\n"
    "\n"
    "4   AUDITION & DRAG TO YOUR DAW\n"
    "The ensemble overview shows every part in its colour: V1 orange, V2 blue, V3 purple. Quorelle's three-timbre "
    "preview plays the result, and a MIDI keyboard routed to Quorelle plays the same voices live. ENSEMBLE plays the "
    "mix; the play icon on a role card plays that part alone. With Host sync on, playback follows your host's "
    "transport while it "
    "runs; with the transport stopped it runs free at the source tempo. The circular arrow on a card varies that "
    "unlocked part while the others stay. SOURCES / IDEAS brings back earlier versions. Drag a lane or DRAG MIDI onto "
    "a host track, or export a Standard MIDI File (type 1).";

// The CONTROLS page, tab 1. The limits it quotes (30 seconds of capture, 256 MiB per file, 8-192
// kHz, 1-8 channels, 360 seconds, 16 sources) are literal numbers and are not computed from any
// constant. A limit changed in code must therefore be changed in this string by hand.
const char* const controlsText =
    "INSTRUMENT & CAPTURE\n"
    "Quorelle loads as an instrument with a stereo output, a MIDI input and an optional sidechain audio input. "
    "CAPTURE records up to 30 seconds of the audio routed to the sidechain, or of the MIDI input (CAPTURE ROUTING in "
    "ADVANCED), and makes the take your source; press it again to stop early. Stopping the host's transport during a "
    "take ends it too. A MIDI keyboard plays the preview "
    "voices at any time, except while a MIDI capture records.\n"
    "\n"
    "SUPPORTED AUDIO & MIDI FORMATS\n"
    "Audio: WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, M4A, AAC, MP4 and WMA. MIDI: Standard MIDI Files type 0 and 1. "
    "Each file up to 256 MiB; audio at 8-192 kHz with 1-8 channels and at most 360 seconds; up to 16 aligned sources "
    "in one session.\n"
    "\n"
    "MACRO KNOBS & OPTIONS\n"
    "- Groove: How tightly onsets respect the source groove and kick pocket.\n"
    "- Density: Event budget and rhythmic breathing space.\n"
    "- Tension: Controls harmonic extensions (triads/5ths -> 7ths/9ths/11ths/suspensions).\n"
    "- Deviation: Reach of Variate within the current idea.\n"
    "- Motion (Advanced/Fader): Phrase velocity arcs, swing microtiming, and expressive CC1/11/74 sweeps.\n"
    "- Mood Blend: Balances strict source DNA against the selected Mood Palette.\n"
    "\n"
    "Hold SHIFT or ALT over any control for instant inline explanations.";

// The RECIPES page, tab 2. Each recipe is a capitalised heading followed by one paragraph, with
// blank lines between recipes. The options, such as Polyrhythm 3:4, Hypnotic and CC74 -
// Brightness, are named as fixed text.
const char* const recipesText =
    "INTERLOCKING 2-TRACK GROOVE (HOCKET)\n"
    "Load a drum or bass loop. Choose Arp, 2 voices, Interlock and the Euclidean feel. V1 holds the pocket and V2 "
    "plays in V1's gaps. Press the circular arrow on V2 to try other answers while V1 stays as it is.\n"
    "\n"
    "3-TRACK CALL & RESPONSE ARRANGEMENT\n"
    "Load a synth or vocal stem. Choose Line, 3 voices and Call & Response. V1 opens each phrase, V2 answers with an "
    "inverted contour and V3 bridges the turnarounds.\n"
    "\n"
    "LUSH VOICE-LED PAD STACK\n"
    "Choose Pad, 3 voices and Layer, and raise Tension to 60-75 %. V1 holds root and fifth low, V2 plays voice-led "
    "dyads and V3 adds ninths and elevenths on top.\n"
    "\n"
    "POLYRHYTHMIC HYPNOTIC BUILD\n"
    "Choose Arp, 3 voices, Interlock, the rhythm feel Polyrhythm 3:4 and the mood Hypnotic. Before you generate, turn "
    "on CC74 - Brightness under OPTIONS in SOURCES / IDEAS for filter sweeps that follow the phrases.";

// The ABOUT page, tab 3, which the overlay shows below the about and support actions. In the BUILT
// WITH line the macro expands to three stringified numbers joined by dots, and adjacent literals
// merge. The page therefore names the JUCE this build was compiled against, matching what
// supportProductLine reports from the same macros.
const char* const aboutText =
    "Quorelle listens to the music you already have and writes the parts it is missing, on your own machine.\n"
    "\n"
    "ANALYSIS & COMPOSITION\n"
    "Everything runs locally inside the plug-in: no network, no account, no upload. It is deterministic: the same "
    "sources, settings and seed always give the same notes. The analysis uses harmonic-percussive separation, "
    "tuning-aware chroma, key and mode detection and multi-band onset and kick tracking; the composer finds "
    "Euclidean and polyrhythmic patterns by optimising all parts together.\n"
    "\n"
    "PRIVACY & STATE\n"
    "Your host project keeps the session: the paths and SHA-256 hashes of the sources, the analysis features and "
    "the generated MIDI, but no raw audio. Captured takes are saved as files in your data folder "
    "(~/.local/share/MIRAVOLTEKS/Quorelle/Captures unless XDG_DATA_HOME says otherwise). A source that is missing "
    "or has changed keeps its MIDI, and relinking accepts only a file with the same content hash.\n"
    "\n"
    "BUILT WITH\n"
    "JUCE " QUORELLE_JUCE_VERSION_TEXT " and Steinberg's VST3 SDK. Audio is read by JUCE's own WAV, AIFF and MP3 "
    "readers, libFLAC, libvorbis with libogg, libopusfile, and FFmpeg (libavformat, libavcodec) for M4A, AAC, MP4 and "
    "Windows Media.";

#undef QUORELLE_JUCE_VERSION_TEXT
} // namespace

// The order is the tab order, index 0 GUIDE through 3 ABOUT, matching HelpOverlay's tab names.
// selectTab clamps the tab to 0..tabCount-1 before indexing, so this array's size must stay equal
// to HelpOverlay::tabCount (4); a larger tabCount would read past the end.
const std::array<const char*, 4> helpTexts { guideText, controlsText, recipesText, aboutText };

} // namespace quorelle::ui
