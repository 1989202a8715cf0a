-- Ardour 7 headless round trip, run by ardour_round_trip.sh: phase "create" makes a session with one stereo track,
-- adds Velora Reverb (VST3 or LV2, optionally with a host preset), rolls the transport with the Dummy backend feeding a
-- sine, sets four parameters, rolls and saves; phase "reload" reopens the session in a new process, prints the values,
-- rolls, saves it again as "reloaded", removes the plug-in and closes.
-- usage: ardour7-lua ardour_round_trip.lua  (env: VR_TYPE=VST3|LV2, VR_DIR=session folder, VR_PHASE=create|reload,
--        VR_PRESET=a host preset name to add the plug-in with, e.g. "Cathedral")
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
  ARDOUR.LuaAPI.usleep(seconds * 1000000)
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
end

local function meter(route)
  local pm = route:peak_meter()
  return pm:meter_level(0, ARDOUR.MeterType.MeterPeak), pm:meter_level(1, ARDOUR.MeterType.MeterPeak)
end

local function params(proc, wanted)
  local plug = proc:to_insert():plugin(0)
  local out, n = {}, 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_input(j) and plug:parameter_is_control(j) then
      n = n + 1
    end
  end
  local ctl = 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_input(j) and plug:parameter_is_control(j) then
      local label = plug:parameter_label(j)
      if wanted == nil or wanted[label] then
        out[label] = { idx = ctl, value = ARDOUR.LuaAPI.get_processor_param(proc, ctl, true) }
      end
      ctl = ctl + 1
    end
  end
  return out, n
end

local s
if phase == "create" then
  s = create_session(dir, "vr", 48000)
  assert(s, "create_session failed")
  local tl = s:new_audio_track(2, 2, nil, 1, "Vocal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local t = tl:front()
  t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  roll(1, s)
  print(string.format("METER before plug-in (dB): %.1f %.1f", meter(t)))
  local p = ARDOUR.LuaAPI.new_plugin(s, pname, ptype, os.getenv("VR_PRESET") or "")
  assert(not p:isnil(), "new_plugin failed")
  assert(t:add_processor_by_index(p, 0, nil, true) == 0, "add_processor failed")
  local ps, n = params(p, nil)
  print("PARAMS exposed", n)
  local shown = 0
  for k, v in pairs(ps) do if shown < 6 then print("  param", k, v.idx, v.value) shown = shown + 1 end end
  roll(2, s)
  print(string.format("METER after plug-in, defaults (dB): %.1f %.1f", meter(t)))
  -- set three parameters by label when exposed
  local want = { ["Decay"] = true, ["Dry Level"] = true, ["Algorithm"] = true, ["Reverb Level"] = true }
  local sel = params(p, want)
  local setv = { ["Decay"] = 0.8, ["Dry Level"] = 0.25, ["Algorithm"] = 0.5, ["Reverb Level"] = 0.9 }
  for k, v in pairs(sel) do
    ARDOUR.LuaAPI.set_processor_param(p, v.idx, setv[k])
  end
  roll(2, s)
  print(string.format("METER after plug-in, set (dB): %.1f %.1f", meter(t)))
  for k, v in pairs(params(p, want)) do print("SET", k, v.value) end
  s:save_state("", false, false, false, false, false)
  print("SAVED")
  close_session()
  print("CLOSED")
else
  s = load_session(dir, "vr")
  assert(s, "load_session failed")
  local t = s:route_by_name("Vocal")
  assert(not t:isnil(), "no track")
  local p = t:nth_plugin(0)
  assert(not p:isnil(), "plug-in missing after reload")
  print("RELOADED plug-in", p:display_name())
  local want = { ["Decay"] = true, ["Dry Level"] = true, ["Algorithm"] = true, ["Reverb Level"] = true }
  for k, v in pairs(params(p, want)) do print("RESTORED", k, v.value) end
  roll(2, s)
  print(string.format("METER after reload (dB): %.1f %.1f", meter(t)))
  s:save_state("reloaded", false, false, false, false, false)
  print("SAVED snapshot reloaded")
  t:remove_processor(p, nil, true)
  p = nil
  roll(1, s)
  print(string.format("METER after removing plug-in (dB): %.1f %.1f", meter(t)))
  s:save_state("removed", false, false, false, false, false)
  close_session()
  print("CLOSED")
end
