-- Second process: open the saved session, give the plug-in time to restore the
-- state it was handed, and save again.
local folder = os.getenv ("QUORELLE_SESSION_FOLDER")
ARDOUR.config ():set_hide_dummy_backend (false)
assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")
assert (load_session (folder, "round-trip"), "cannot open the session")
local found = false
for route in Session:get_routes ():iter () do
  local processor = route:nth_plugin (0)
  if not processor:isnil () and processor:display_name () == "Quorelle" then found = true end
end
assert (found, "the reopened session has no Quorelle")
sleep (3)
Session:save_state ("", false, false, false, false, false)
close_session ()
print ("reopened")
