-- Ardour 7 as a user works it, run by ardour_cases.sh: phase "create" makes a session with one stereo track fed a
-- sine by the Dummy backend, adds Velora Reverb (VST3 or LV2, with a host preset when VR_PRESET names one), runs the
-- steps of VR_STEPS and saves; phase "reload" reopens the session in a new process, rolls and saves it again as
-- "reloaded". Every step prints a line when it is done, so a step that never returns shows in the log.
-- Steps, separated by ";":
--   roll S            roll the transport for S seconds
--   program NAME      load the plug-in's host preset NAME, as the preset menu does
--   set LABEL=VALUE   set the control LABEL to VALUE (Ardour's own value: the normalised one for a VST3)
-- usage: ardour7-lua ardour_cases.lua  (env: VR_TYPE=VST3|LV2, VR_DIR=session folder, VR_PHASE=create|reload,
--        VR_PRESET=host preset to add the plug-in with, VR_STEPS=steps of phase "create")
io.stdout:setvbuf("no")
local typ = os.getenv("VR_TYPE") or "VST3"
local dir = os.getenv("VR_DIR")
local phase = os.getenv("VR_PHASE") or "create"
local ptype = (typ == "LV2") and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local pname = (typ == "LV2") and "http://veloraaudio.com/plugins/velora-reverb" or "Velora Reverb"

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Sine Wave")
backend:set_sample_rate(48000)
backend:set_buffer_size(512)

local function roll(seconds, s)
  s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
end

-- The control index Ardour uses for a parameter label.
local function control(proc, wanted)
  local plug = proc:to_insert():plugin(0)
  local ctl = 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_input(j) and plug:parameter_is_control(j) then
      if plug:parameter_label(j) == wanted then return ctl end
      ctl = ctl + 1
    end
  end
  return nil
end

local function run_step(step, s, p)
  local verb, rest = step:match("^%s*(%S+)%s*(.-)%s*$")
  if verb == "roll" then
    roll(tonumber(rest), s)
  elseif verb == "program" then
    local plug = p:to_insert():plugin(0)
    local preset = plug:preset_by_label(rest)
    assert(preset, "no host preset " .. rest)
    assert(plug:load_preset(preset), "load_preset " .. rest .. " failed")
  elseif verb == "set" then
    local label, value = rest:match("^(.-)=(.*)$")
    local ctl = control(p, label)
    assert(ctl, "no control " .. tostring(label))
    ARDOUR.LuaAPI.set_processor_param(p, ctl, tonumber(value))
  else
    error("unknown step " .. step)
  end
  print("STEP done: " .. step)
end

local s
if phase == "create" then
  s = create_session(dir, "vr", 48000)
  assert(s, "create_session failed")
  local tl = s:new_audio_track(2, 2, nil, 1, "Vocal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local t = tl:front()
  t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  local p = ARDOUR.LuaAPI.new_plugin(s, pname, ptype, os.getenv("VR_PRESET") or "")
  assert(not p:isnil(), "new_plugin failed")
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "add_processor failed")
  print("STEP done: add " .. (os.getenv("VR_PRESET") or ""))
  for step in string.gmatch(os.getenv("VR_STEPS") or "", "[^;]+") do
    run_step(step, s, p)
  end
  s:save_state("", false, false, false, false, false)
  print("SAVED")
  close_session()
  print("CLOSED")
else
  s = load_session(dir, "vr")
  assert(s, "load_session failed")
  local t = s:route_by_name("Vocal")
  assert(not t:isnil(), "no track")
  assert(not t:nth_plugin(0):isnil(), "plug-in missing after reload")
  roll(1, s)
  s:save_state("reloaded", false, false, false, false, false)
  print("SAVED reloaded")
  close_session()
  print("CLOSED")
end
