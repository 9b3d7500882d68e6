-- First process: a new session with one MIDI track playing Quorelle, a few
-- notes sent to it while the transport rolls, then saved.
local folder = os.getenv ("QUORELLE_SESSION_FOLDER")
ARDOUR.config ():set_hide_dummy_backend (false)
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")
assert (create_session (folder, "round-trip", 48000), "cannot create the session")

local plugin = nil
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
  if info.name == "Quorelle" and info.type == ARDOUR.PluginType.VST3 then plugin = info end
end
assert (plugin, "Quorelle is not in the plug-in list")

local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
  ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, plugin, nil, nil, 1, "Quorelle",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert (tracks:size () == 1, "no track")
local track = tracks:front ():to_track ()
local midiTrack = track:to_midi_track ()
assert (not midiTrack:isnil (), "not a MIDI track")
assert (not track:nth_plugin (0):isnil (), "the track has no plug-in")

-- Polls `done` every 50 ms for at most 10 s (the engine runs on its own
-- threads meanwhile); answers whether it came true.
local function waitFor (done)
  for _ = 1, 200 do
    if done () then return true end
    sleep (0.05)
  end
  return done ()
end

track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
local startSample = Session:transport_sample ()
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
assert (waitFor (function () return Session:transport_rolling () and Session:transport_sample () > startSample end),
  "the transport does not roll: rolling " .. tostring (Session:transport_rolling ()) .. " at sample "
  .. Session:transport_sample ())
local rollingAt = Session:transport_sample ()
print ("rolling from sample " .. startSample .. " at " .. rollingAt)

local parser = ARDOUR.RawMidiParser ()
local function send (bytes)
  for _, byte in ipairs (bytes) do
    if parser:process_byte (byte) then
      midiTrack:write_immediate_event (Evoral.EventType.MIDI_EVENT, parser:buffer_size (), parser:midi_buffer ())
    end
  end
end
-- The track's audio output peak in dBFS. A MIDI track's meter lists its MIDI
-- channels first (their level is the notes' velocity, not sound).
local meter = track:peak_meter ()
local function outputPeak ()
  local midiChannels = meter:input_streams ():n_midi ()
  local peak = -math.huge
  for channel = 0, meter:input_streams ():n_audio () - 1 do
    peak = math.max (peak, meter:meter_level (midiChannels + channel, ARDOUR.MeterType.MeterPeak))
  end
  return peak
end
local audible = -60
assert (meter:input_streams ():n_audio () == 2, "the track's meter shows no stereo output")
assert (outputPeak () <= audible, "the track sounds before any note: " .. outputPeak () .. " dBFS")

-- Each note is held until the meter shows it sounding through the preview, or
-- for the wait's limit.
local loudest = -math.huge
for _, note in ipairs ({ 60, 64, 67, 72 }) do
  send ({ 0x90, note, 100 })
  waitFor (function ()
    loudest = math.max (loudest, outputPeak ())
    return loudest > audible
  end)
  send ({ 0x80, note, 0 })
end
local rolledTo = Session:transport_sample ()
assert (Session:transport_rolling (), "the transport stopped while the notes played")
assert (rolledTo > rollingAt, "the transport did not move on while the notes played")
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
print ("loudest output " .. loudest .. " dBFS, the transport rolled to sample " .. rolledTo)
assert (loudest > audible, "the notes played made no sound")
assert (waitFor (function () return not Session:transport_rolling () end), "the transport does not stop")

Session:save_state ("", false, false, false, false, false)
close_session ()
print ("created")
