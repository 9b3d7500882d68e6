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

track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
Session:request_transport_speed (1.0, ARDOUR.TransportRequestSource.TRS_UI)
local parser = ARDOUR.RawMidiParser ()
-- The track's output peak in dBFS while each note sounds through the preview.
local loudest = -math.huge
for _, note in ipairs ({ 60, 64, 67, 72 }) do
  for _, byte in ipairs ({ 0x90, note, 100 }) do
    if parser:process_byte (byte) then
      midiTrack:write_immediate_event (Evoral.EventType.MIDI_EVENT, parser:buffer_size (), parser:midi_buffer ())
    end
  end
  sleep (0.1)
  loudest = math.max (loudest, track:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak))
  for _, byte in ipairs ({ 0x80, note, 0 }) do
    if parser:process_byte (byte) then
      midiTrack:write_immediate_event (Evoral.EventType.MIDI_EVENT, parser:buffer_size (), parser:midi_buffer ())
    end
  end
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
print ("loudest output " .. loudest .. " dBFS")
assert (loudest > -60, "the notes played made no sound")
sleep (0.2)

Session:save_state ("", false, false, false, false, false)
close_session ()
print ("created")
